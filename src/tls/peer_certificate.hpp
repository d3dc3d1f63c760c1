#pragma once
// The peer's certificate in the words of a report, and OpenSSL's verdict on it: a value for
// callers to decide on, and apart from it the words for people.

#include <openssl/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace admin_cli {

struct PeerCertificate {
    std::string subject;             // one line, as OpenSSL writes names (RFC 2253)
    std::string issuer;              // the same
    std::string not_after;           // "Dec 16 21:00:00 2026 GMT"
    std::string not_before;          // the same form
    std::vector<std::string> names;  // the host names and addresses it is for (subjectAltName)
    // The same two dates as seconds since 1970-01-01T00:00:00Z, to reckon with.
    std::optional<std::int64_t> not_after_seconds;
    std::optional<std::int64_t> not_before_seconds;
};

// Subject, issuer, validity and host names of `certificate`.
PeerCertificate describe_certificate(X509* certificate);

// X509_V_OK, so that holders of a verification result need not include OpenSSL's verification
// header (peer_certificate.cpp checks that the two agree).
inline constexpr long kCertificateAccepted = 0;

// OpenSSL's result of verifying the peer's certificate on `ssl` (an X509_V_ERR_* value), or
// kCertificateAccepted when it was accepted or never checked.
long certificate_verify_result(const SSL* ssl);

// OpenSSL's words for a result other than kCertificateAccepted: "certificate has expired".
std::string certificate_verdict(long verify_result);

// Whether the certificate was refused because this machine's clock lies after its end of
// validity, or before its start.
bool is_expired(long verify_result);
bool is_not_yet_valid(long verify_result);

// Whether the certificate was refused because it names other hosts (or addresses) than the one
// asked for.
bool names_other_host(long verify_result);

}  // namespace admin_cli
