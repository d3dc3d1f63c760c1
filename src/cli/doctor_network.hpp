#pragma once
// The doctor's rows for the network part of a call, read from what the transport went through.

#include "cli/doctor_text.hpp"
#include "config/load.hpp"
#include "core/error.hpp"
#include "output/doctor_report.hpp"
#include "http/transport_trace.hpp"
#include "url/url.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace admin_cli {

struct NetworkFacts {
    const TransportTrace& trace;
    bool https = false;
    bool call_made = false;          // a signed admin.test was sent (else: connection only)
    std::optional<CoreError> error;  // how the call or the connection ended, when it failed
    std::string key_id;              // of the key that signed the call
    const LoadedConfiguration& configuration;
    Url endpoint{};                               // where admin.test went: a redirect is judged against it
    std::string proxy_variable;                   // the variable that named the proxy, if one carried the call
    bool rpc_error_reply = false;                 // the error was the gateway's own JSON-RPC error reply
    PasteContext paste{};                         // what a command in a hint must carry
    bool proxy_credentials = false;               // the proxy's URL carried credentials
    bool cut_short = false;                       // the doctor's own bound (--max-time) ended the exchange
    std::string max_time_text{};                  // that bound, as the operator gave it: "1 s"
    std::chrono::milliseconds call_time{};        // the whole exchange, as the doctor measured it
    std::chrono::system_clock::time_point now{};  // when the rows are made, for the certificate's end
};

// A certificate ending within this many days is a warning.
inline constexpr std::int64_t kExpiryWarningDays = 14;

// Whether steps that took `total` together stay within `timeout`, as a run's one deadline
// would: a total equal to the time-out is within it.
bool within_time_out(std::chrono::milliseconds total, Duration timeout);

// Name resolution, connection, TLS, admin call and clock, in that order.
std::vector<CheckRow> network_rows(const NetworkFacts& facts);

// The same five rows, all skipped for `reason`, appended to `rows`.
void append_skipped_network_rows(std::vector<CheckRow>& rows, std::string_view reason);

}  // namespace admin_cli
