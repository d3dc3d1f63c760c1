#include "tls/peer_certificate.hpp"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <memory>

namespace admin_cli {

static_assert(kCertificateAccepted == X509_V_OK);

namespace {

// What OpenSSL printed into `out`, or empty when printing failed.
std::string printed(BIO* out, bool ok) {
    if (!ok) return {};
    char* data = nullptr;
    const long size = BIO_get_mem_data(out, &data);
    return size > 0 ? std::string(data, static_cast<std::size_t>(size)) : std::string{};
}

std::string name_text(const X509_NAME* name) {
    if (name == nullptr) return {};
    const std::unique_ptr<BIO, decltype(&BIO_free)> out{BIO_new(BIO_s_mem()), &BIO_free};
    return out ? printed(out.get(), X509_NAME_print_ex(out.get(), name, 0, XN_FLAG_RFC2253) >= 0) : std::string{};
}

std::string time_text(const ASN1_TIME* time) {
    if (time == nullptr) return {};
    const std::unique_ptr<BIO, decltype(&BIO_free)> out{BIO_new(BIO_s_mem()), &BIO_free};
    return out ? printed(out.get(), ASN1_TIME_print(out.get(), time) == 1) : std::string{};
}

}  // namespace

PeerCertificate describe_certificate(X509* certificate) {
    return {name_text(X509_get_subject_name(certificate)), name_text(X509_get_issuer_name(certificate)),
            time_text(X509_get0_notAfter(certificate))};
}

long certificate_verify_result(const SSL* ssl) {
    return ssl != nullptr ? SSL_get_verify_result(ssl) : kCertificateAccepted;
}

std::string certificate_verdict(long verify_result) {
    return X509_verify_cert_error_string(verify_result);
}

bool names_other_host(long verify_result) {
    return verify_result == X509_V_ERR_HOSTNAME_MISMATCH || verify_result == X509_V_ERR_IP_ADDRESS_MISMATCH;
}

}  // namespace admin_cli
