/*
 * Turns an X509 certificate into plain text and epoch seconds, and sorts OpenSSL's verification
 * result into the cases callers act on. The two halves share no state: the description reads the
 * certificate, while the verdict functions take the number that certificate_verify_result fetched
 * from the connection. A field that cannot be read is left empty and the others are still filled.
 */
#include "tls/peer_certificate.hpp"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <openssl/x509_vfy.h>

#include <arpa/inet.h>
#include <sys/socket.h>

#include <ctime>
#include <memory>
#include <optional>

namespace admin_cli {

static_assert(kCertificateAccepted == X509_V_OK);

namespace {

// What OpenSSL printed into `out`, or empty when printing failed.
std::string printed(BIO* out, bool ok) {
    if (!ok) return {};
    char* data = nullptr;
    // The bytes still belong to the BIO, so they are copied out before the caller's unique_ptr
    // frees it.
    const long size = BIO_get_mem_data(out, &data);
    return size > 0 ? std::string(data, static_cast<std::size_t>(size)) : std::string{};
}

std::string name_text(const X509_NAME* name) {
    if (name == nullptr) return {};
    const std::unique_ptr<BIO, decltype(&BIO_free)> out{BIO_new(BIO_s_mem()), &BIO_free};
    // With these flags only a negative result means failure, so 0 counts as printed;
    // ASN1_TIME_print must return exactly 1.
    return out ? printed(out.get(), X509_NAME_print_ex(out.get(), name, 0, XN_FLAG_RFC2253) >= 0) : std::string{};
}

std::string time_text(const ASN1_TIME* time) {
    if (time == nullptr) return {};
    const std::unique_ptr<BIO, decltype(&BIO_free)> out{BIO_new(BIO_s_mem()), &BIO_free};
    return out ? printed(out.get(), ASN1_TIME_print(out.get(), time) == 1) : std::string{};
}

std::optional<std::int64_t> epoch_seconds(const ASN1_TIME* time) {
    std::tm parts{};
    // OpenSSL takes a null time to mean the present, so without the first test a missing date
    // would come back as now.
    if (time == nullptr || ASN1_TIME_to_tm(time, &parts) != 1) return std::nullopt;
    // timegm reads the fields as UTC; mktime would apply the local time zone.
    return static_cast<std::int64_t>(::timegm(&parts));
}

// An IPv4 or IPv6 address as written, from the four or sixteen bytes a certificate holds.
std::optional<std::string> address_text(const ASN1_OCTET_STRING* address) {
    const int size = ASN1_STRING_length(address);
    const int family = size == 4 ? AF_INET : size == 16 ? AF_INET6 : AF_UNSPEC;
    char text[INET6_ADDRSTRLEN];
    if (family == AF_UNSPEC || ::inet_ntop(family, ASN1_STRING_get0_data(address), text, sizeof text) == nullptr)
        return std::nullopt;
    return std::string{text};
}

// The DNS names and IP addresses of the subjectAltName extension, in the certificate's order.
std::vector<std::string> host_names(X509* certificate) {
    std::vector<std::string> names;
    const std::unique_ptr<GENERAL_NAMES, decltype(&GENERAL_NAMES_free)> all{
        static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr)),
        &GENERAL_NAMES_free};
    // Null when the extension is absent or cannot be decoded; both give an empty list.
    if (!all) return names;
    for (int i = 0; i < sk_GENERAL_NAME_num(all.get()); ++i) {
        const GENERAL_NAME* name = sk_GENERAL_NAME_value(all.get(), i);
        if (name->type == GEN_DNS) {
            const ASN1_IA5STRING* dns = name->d.dNSName;
            names.emplace_back(reinterpret_cast<const char*>(ASN1_STRING_get0_data(dns)),
                               static_cast<std::size_t>(ASN1_STRING_length(dns)));
        } else if (name->type == GEN_IPADD) {
            if (auto text = address_text(name->d.iPAddress)) names.push_back(std::move(*text));
        }
    }
    return names;
}

}  // namespace

PeerCertificate describe_certificate(X509* certificate) {
    // The order is that of PeerCertificate's members, end of validity before start; two swapped
    // dates would still compile.
    return {name_text(X509_get_subject_name(certificate)),
            name_text(X509_get_issuer_name(certificate)),
            time_text(X509_get0_notAfter(certificate)),
            time_text(X509_get0_notBefore(certificate)),
            host_names(certificate),
            epoch_seconds(X509_get0_notAfter(certificate)),
            epoch_seconds(X509_get0_notBefore(certificate))};
}

long certificate_verify_result(const SSL* ssl) {
    return ssl != nullptr ? SSL_get_verify_result(ssl) : kCertificateAccepted;
}

std::string certificate_verdict(long verify_result) {
    return X509_verify_cert_error_string(verify_result);
}

bool is_expired(long verify_result) {
    return verify_result == X509_V_ERR_CERT_HAS_EXPIRED;
}

bool is_not_yet_valid(long verify_result) {
    return verify_result == X509_V_ERR_CERT_NOT_YET_VALID;
}

bool names_other_host(long verify_result) {
    // An IP address asked for as the host has its own mismatch code.
    return verify_result == X509_V_ERR_HOSTNAME_MISMATCH || verify_result == X509_V_ERR_IP_ADDRESS_MISMATCH;
}

}  // namespace admin_cli
