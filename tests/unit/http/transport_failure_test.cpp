// The sentence a time-out leaves in the log: the time-out as the operator wrote it, neither a
// fraction's leading zeros lost nor trailing ones added, then the step it cut short.
#include "http/transport_failure.hpp"

#include <gtest/gtest.h>

namespace admin_cli {
namespace {

TEST(TransportFailure, WritesATimeOutAsItWasWritten) {
    struct Case {
        Duration timeout;
        TransportStep step;
        const char* sentence;
    };
    const Case cases[] = {
        {{1, 50'000'000}, TransportStep::Receive, "timed out after 1.05 s while waiting for the reply from gw:8443"},
        {{2, 500'000'000}, TransportStep::Handshake, "timed out after 2.5 s while negotiating TLS with gw:8443"},
        {{3, 0}, TransportStep::Connect, "timed out after 3 s while connecting to gw:8443"},
        {{0, 1}, TransportStep::Send, "timed out after 0.000000001 s while sending the request to gw:8443"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence);
        EXPECT_EQ(failure_sentence(c.step, "gw:8443", timeout_reason(c.timeout), true), c.sentence);
    }
}

}  // namespace
}  // namespace admin_cli
