#pragma once
// The words for what went wrong in an exchange: which step, with what peer, and the system's or
// OpenSSL's reason. The report line of a run never carries them; the log and the doctor do.

#include "core/duration.hpp"
#include "http/transport_trace.hpp"

#include <openssl/types.h>

#include <string>
#include <string_view>

namespace admin_cli {

// "resolving gw.example", "connecting to 127.0.0.1:8443", "waiting for the reply from ...".
std::string describe_step(TransportStep step, std::string_view subject);

// "1 s", "2.5 s": a time-out as an operator wrote it.
std::string seconds_text(Duration span);

// OpenSSL's verdict on the peer's certificate, or empty when it was accepted or never checked.
std::string certificate_verdict(const SSL* ssl);

// Subject, issuer and end of validity of `certificate`.
PeerCertificate describe_certificate(X509* certificate);

// Completes `trace` for a failure at its step: the reason and the sentence for the log.
void record_failure(TransportTrace& trace, TransportStep step, std::string_view subject, std::string reason,
                    bool timed_out);

}  // namespace admin_cli
