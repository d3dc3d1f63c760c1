#include "http/transport_failure.hpp"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <memory>

namespace admin_cli {
namespace {

std::string name_text(const X509_NAME* name) {
    if (name == nullptr) return {};
    const std::unique_ptr<BIO, decltype(&BIO_free)> out{BIO_new(BIO_s_mem()), &BIO_free};
    if (!out || X509_NAME_print_ex(out.get(), name, 0, XN_FLAG_RFC2253) < 0) return {};
    char* data = nullptr;
    const long size = BIO_get_mem_data(out.get(), &data);
    return size > 0 ? std::string(data, static_cast<std::size_t>(size)) : std::string{};
}

std::string time_text(const ASN1_TIME* time) {
    if (time == nullptr) return {};
    const std::unique_ptr<BIO, decltype(&BIO_free)> out{BIO_new(BIO_s_mem()), &BIO_free};
    if (!out || ASN1_TIME_print(out.get(), time) != 1) return {};
    char* data = nullptr;
    const long size = BIO_get_mem_data(out.get(), &data);
    return size > 0 ? std::string(data, static_cast<std::size_t>(size)) : std::string{};
}

}  // namespace

std::string describe_step(TransportStep step, std::string_view subject) {
    const std::string peer{subject};
    switch (step) {
    case TransportStep::Resolve:
        return "resolving " + peer;
    case TransportStep::Connect:
        return "connecting to " + peer;
    case TransportStep::Tunnel:
        return "opening a tunnel through the proxy " + peer;
    case TransportStep::Handshake:
        return "TLS handshake with " + peer;
    case TransportStep::Send:
        return "sending the request to " + peer;
    case TransportStep::Receive:
        return "waiting for the reply from " + peer;
    }
    return peer;
}

std::string seconds_text(Duration span) {
    return decimal_seconds(span) + " s";
}

std::string certificate_verdict(const SSL* ssl) {
    if (ssl == nullptr) return {};
    const long result = SSL_get_verify_result(ssl);
    if (result == X509_V_OK) return {};
    return X509_verify_cert_error_string(result);
}

PeerCertificate describe_certificate(X509* certificate) {
    return {name_text(X509_get_subject_name(certificate)), name_text(X509_get_issuer_name(certificate)),
            time_text(X509_get0_notAfter(certificate))};
}

void record_failure(TransportTrace& trace, TransportStep step, std::string_view subject, std::string reason,
                    bool timed_out) {
    trace.failed_step = step;
    trace.timed_out = timed_out;
    trace.failure =
        timed_out ? reason + " while " + describe_step(step, subject) : describe_step(step, subject) + ": " + reason;
    trace.reason = std::move(reason);
}

}  // namespace admin_cli
