#pragma once
// How long to wait before sending again a request that an overloaded gateway turned away
// without acting on it (429, or 503 with Retry-After), and when to give up.

#include "rpc/rpc_client.hpp"

#include <chrono>
#include <optional>
#include <string_view>

namespace admin_cli {

// Sends of one request in all, the first included; after the last, the refusal stands.
inline constexpr int kOverloadTries = 5;
// The longest wait honoured. A gateway asking for more is not waited for: the request fails at
// once, so that a run never hangs on a bad or hostile Retry-After.
inline constexpr std::chrono::seconds kLongestOverloadWait{60};

// The wait a Retry-After field asks for: whole seconds, or an HTTP date counted from `now` (a
// date already past is no wait). None when the field is absent or is neither.
std::optional<std::chrono::milliseconds> retry_after_delay(std::string_view field,
                                                           std::chrono::system_clock::time_point now);

// Exponential back-off after `failed_tries` refusals (1 or more): 0.5 s doubling up to 8 s, of
// which the second half is chosen at random by `random_share` (0 to 1), so that connections
// turned away together do not come back together.
std::chrono::milliseconds backoff_delay(int failed_tries, double random_share);

// The wait before try `failed_tries` + 1 of the refused request: the gateway's Retry-After, or
// the back-off. Throws Failed, naming the wait asked for, when that is beyond
// kLongestOverloadWait.
std::chrono::milliseconds overload_delay(const GatewayOverloaded& refusal, int failed_tries,
                                         std::chrono::system_clock::time_point now);

}  // namespace admin_cli
