/*
 * Builds the wording of a failed exchange from its step, peer and reason, and stores it in the
 * trace. The small text helpers feed failure_sentence, and record_failure keeps both the bare
 * reason and the full sentence.
 */
#include "http/transport_failure.hpp"

namespace admin_cli {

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
        return "negotiating TLS with " + peer;
    case TransportStep::Send:
        return "sending the request to " + peer;
    case TransportStep::Receive:
        return "waiting for the reply from " + peer;
    }
    // Reached only by a value outside the enumerators; a new step needs its own case above, or its
    // text is the bare peer name.
    return peer;
}

std::string seconds_text(Duration span) {
    return decimal_seconds(span) + " s";
}

std::string timeout_reason(Duration timeout) {
    return "timed out after " + seconds_text(timeout);
}

std::string verify_failure_reason(long verify_result) {
    return "certificate verify failed: " + certificate_verdict(verify_result);
}

std::string failure_sentence(TransportStep step, std::string_view subject, std::string_view reason, bool timed_out) {
    // A time-out puts the reason first, "timed out after 1 s while connecting to ..."; other
    // failures put the step first.
    const std::string reason_text{reason};
    return timed_out ? reason_text + " while " + describe_step(step, subject)
                     : describe_step(step, subject) + ": " + reason_text;
}

void record_failure(TransportTrace& trace, TransportStep step, std::string_view subject, std::string reason,
                    bool timed_out) {
    trace.failed_step = step;
    trace.timed_out = timed_out;
    // Must precede the move of the reason below, which would leave the sentence without its cause.
    trace.failure = failure_sentence(step, subject, reason, timed_out);
    trace.reason = std::move(reason);
}

}  // namespace admin_cli
