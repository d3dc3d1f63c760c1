// The certificate as the doctor's rows describe it: its names, addresses and validity.

#include "tls/peer_certificate.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <string>
#include <vector>

namespace admin_cli {
namespace {

using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;

// A self-signed certificate for `names` (a subjectAltName value such as "DNS:a, IP:127.0.0.1"),
// valid from 2024-01-02 03:04:05 UTC until 2025-06-07 08:09:10 UTC.
Certificate certificate_for(const char* names) {
    Certificate certificate{X509_new(), &X509_free};
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{EVP_EC_gen("P-256"), &EVP_PKEY_free};
    X509_NAME* subject = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("gw"), -1, -1, 0);
    X509_set_issuer_name(certificate.get(), subject);
    ASN1_TIME_set_string(X509_getm_notBefore(certificate.get()), "20240102030405Z");
    ASN1_TIME_set_string(X509_getm_notAfter(certificate.get()), "20250607080910Z");
    X509_set_pubkey(certificate.get(), key.get());
    if (names != nullptr) {
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, certificate.get(), certificate.get(), nullptr, nullptr, 0);
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, names);
        X509_add_ext(certificate.get(), extension, -1);
        X509_EXTENSION_free(extension);
    }
    X509_sign(certificate.get(), key.get(), EVP_sha256());
    return certificate;
}

TEST(PeerCertificate, NamesItsHostsAndAddressesAndBothEndsOfValidity) {
    const Certificate certificate =
        certificate_for("DNS:gw.example, IP:127.0.0.1, email:ops@example.test, IP:::1, DNS:*.gw.example");
    const PeerCertificate described = describe_certificate(certificate.get());
    EXPECT_EQ(described.subject, "CN=gw");
    EXPECT_EQ(described.not_before, "Jan  2 03:04:05 2024 GMT");
    EXPECT_EQ(described.not_after, "Jun  7 08:09:10 2025 GMT");
    // Only what a host name can match: the mail address is left out.
    EXPECT_EQ(described.names, (std::vector<std::string>{"gw.example", "127.0.0.1", "::1", "*.gw.example"}));
    EXPECT_EQ(describe_certificate(certificate_for(nullptr).get()).names, std::vector<std::string>{});
}

}  // namespace
}  // namespace admin_cli
