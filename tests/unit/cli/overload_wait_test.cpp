/*
 * Checks how long a call refused by an overloaded gateway waits before it is sent again, and how a
 * list of actions is cut into phases. A wait comes from the gateway's own field if that can be
 * read, otherwise from a growing back-off, and a wait beyond the run's limit becomes an error. The
 * current time is passed in as kNow, so date fields have fixed answers.
 */
#include "cli/action_lanes.hpp"
#include "cli/overload_wait.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace admin_cli {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// 2026-12-18 08:00:00 UTC.
const std::chrono::system_clock::time_point kNow{seconds{1797580800}};

TEST(RetryAfter, SecondsOrADateCountedFromNow) {
    // nullopt means that the field cannot be used, which is not the same as a wait of zero. Long
    // waits are cut to 86,400,000 ms, one day. 18446744073709551615 still fits in 64 bits, but its
    // milliseconds would not, so the cut has to come before the conversion.
    const struct {
        const char* field;
        std::optional<milliseconds> delay;
    } cases[] = {
        {"", std::nullopt},
        {"0", milliseconds{0}},
        {"7", milliseconds{7000}},
        {"120", milliseconds{120'000}},
        {"99999999999999999999999", milliseconds{86'400'000}},  // beyond 64 bits: as long as any
        {"18446744073709551615", milliseconds{86'400'000}},
        {"Fri, 18 Dec 2026 08:00:30 GMT", milliseconds{30'000}},
        {"Fri, 18 Dec 2026 07:59:00 GMT", milliseconds{0}},  // already past
        {"+5", std::nullopt},
        {"-5", std::nullopt},
        {"5 s", std::nullopt},
        {"soon", std::nullopt},
        {"Friday, 18-Dec-26 08:00:30 GMT", std::nullopt},  // only the IMF form is read
    };
    for (const auto& c : cases) EXPECT_EQ(retry_after_delay(c.field, kNow), c.delay) << c.field;
}

// The ceiling starts at 500 ms and doubles with each failed try up to 8000 ms; the second argument
// picks a point between half of it and all of it. Try 4 has the ceiling 500 * 8 = 4000, so it
// waits 2000 to 4000 ms.
TEST(RetryAfter, BackOffDoublesUpToItsCapWithHalfOfItRandom) {
    const struct {
        int failed_tries;
        long long least;
        long long most;
    } cases[] = {{1, 250, 500}, {2, 500, 1000}, {3, 1000, 2000}, {4, 2000, 4000}, {5, 4000, 8000}, {9, 4000, 8000}};
    for (const auto& c : cases) {
        EXPECT_EQ(backoff_delay(c.failed_tries, 0.0).count(), c.least) << c.failed_tries;
        EXPECT_EQ(backoff_delay(c.failed_tries, 1.0).count(), c.most) << c.failed_tries;
    }
}

TEST(RetryAfter, AWaitLongerThanARunWaitsFailsNamingIt) {
    const auto refusal = [](std::string field) {
        return GatewayOverloaded(CoreError::failed("Unexpected response status: 429 Too Many Requests"),
                                 "admin.group.create", std::move(field));
    };
    // Exactly 60 s is still waited for: the limit itself is allowed.
    EXPECT_EQ(overload_delay(refusal("60"), 1, kNow), milliseconds{60'000});
    // An empty field gives no delay, so the back-off of the first try applies. Its random share is
    // not under the test's control, hence a range.
    const auto backoff = overload_delay(refusal(""), 1, kNow);
    EXPECT_TRUE(backoff >= milliseconds{250} && backoff <= milliseconds{500});
    try {
        overload_delay(refusal("Fri, 18 Dec 2026 09:00:00 GMT"), 1, kNow);
        FAIL() << "an hour was waited for";
    } catch (const CoreError& error) {
        EXPECT_EQ(error.report(),
                  "Failed(\"the gateway is overloaded and asks to wait 3600 s before admin.group.create is sent "
                  "again, longer than the 60 s a run waits; run it again later\")");
    }
}

TEST(ActionPhases, AreMaximalRunsOfOneKind) {
    const auto kinds = [](std::vector<ActionKind> list) {
        std::vector<Action> actions;
        for (ActionKind kind : list) actions.push_back(Action{kind, "g", "u"});
        return actions;
    };
    using enum ActionKind;
    using Phases = std::vector<std::pair<std::size_t, std::size_t>>;
    // Phases are half-open index pairs: {0, 2} covers actions 0 and 1, and the next phase starts
    // at 2.
    EXPECT_EQ(action_phases(kinds({})), Phases{});
    EXPECT_EQ(action_phases(kinds({CreateGroup})), (Phases{{0, 1}}));
    EXPECT_EQ(action_phases(kinds({CreateGroup, CreateGroup, AddMember, RemoveMember, RemoveMember, DeleteGroup})),
              (Phases{{0, 2}, {2, 3}, {3, 5}, {5, 6}}));
    // A kind that comes back after another is a phase of its own: the order is the caller's.
    EXPECT_EQ(action_phases(kinds({AddMember, RemoveMember, AddMember})), (Phases{{0, 1}, {1, 2}, {2, 3}}));
}

}  // namespace
}  // namespace admin_cli
