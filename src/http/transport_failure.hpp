#pragma once
// The words for what went wrong in an exchange: which step, with what peer, and the system's or
// OpenSSL's reason. The report line of a run never carries them; the log and the doctor do.

#include "core/duration.hpp"
#include "http/transport_trace.hpp"

#include <string>
#include <string_view>

namespace admin_cli {

// "resolving gw.example", "connecting to 127.0.0.1:8443", "waiting for the reply from ...".
std::string describe_step(TransportStep step, std::string_view subject);

// "1 s", "2.5 s": a time-out as an operator wrote it.
std::string seconds_text(Duration span);

// "timed out after 2.5 s".
std::string timeout_reason(Duration timeout);

// "certificate verify failed: certificate has expired", for a refused certificate.
std::string verify_failure_reason(long verify_result);

// The sentence for the log: "connecting to 127.0.0.1:8443: Connection refused", or for a
// time-out "timed out after 1 s while connecting to 127.0.0.1:8443".
std::string failure_sentence(TransportStep step, std::string_view subject, std::string_view reason, bool timed_out);

// Completes `trace` for a failure at `step`: the step, the reason and the sentence for the log.
// The values of the cause (error, verify_result) are the caller's to set.
void record_failure(TransportTrace& trace, TransportStep step, std::string_view subject, std::string reason,
                    bool timed_out);

}  // namespace admin_cli
