// A state file through everything a run does with one: the reader, a plan against a small live
// state (with and without --prune, which then runs the globs), both plan outputs, and the export
// round trip: a live state made from the file, exported, read back and planned must change
// nothing.
#include "core/error.hpp"
#include "output/plan_report.hpp"
#include "state/export_text.hpp"
#include "state/plan.hpp"
#include "state/state_file.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_set>

namespace {

using namespace admin_cli;

[[noreturn]] void mismatch(const char* what) {
    std::fprintf(stderr, "mismatch: %s\n", what);
    std::abort();
}

UserInfo user(std::string login, UserKind kind) {
    return {std::move(login), 1, kind, {}, {}, {}};
}

// Names a hand-written file is likely to meet: case and normalization look-alikes, a member
// that is not a user, an app's group.
LiveState small_live_state() {
    LiveState live;
    live.users = {user("alice", UserKind::Reg),       user("Bob", UserKind::Reg),
                  user("caf\xc3\xa9", UserKind::Reg), user("ci-runner", UserKind::Svc),
                  user("deploy-bot", UserKind::Svc),  user("", UserKind::Svc)};
    live.groups = {{"ops", {"alice", "deploy-bot", "ghost"}},
                   {"team-a", {"Bob", "ci-runner"}},
                   {"cafe\xcc\x81", {}},
                   {"", {"alice"}}};
    live.apps = {{"wiki", "Wiki", false, false, "https://w", {}, {"ops"}, false}};
    return live;
}

void plan_and_print(const LiveState& live, const DesiredState& desired, PlanOptions options) {
    try {
        const Plan plan = compute_plan(live, desired, options);
        (void)plan_text(plan);
        (void)plan_json(plan);
    } catch (const CoreError&) {
        // Refusals (missing members, lists naming a name twice) are answers too.
    }
}

// The live state the file describes: its service users, every other member a regular user, and
// its groups with their members.
LiveState live_state_of(const DesiredState& desired) {
    LiveState live;
    std::unordered_set<std::string_view> logins;
    for (const auto& name : desired.service_users) {
        if (logins.insert(name).second) live.users.push_back(user(name, UserKind::Svc));
    }
    for (const auto& group : desired.groups) {
        for (const auto& member : group.members) {
            if (logins.insert(member).second) live.users.push_back(user(member, UserKind::Reg));
        }
        live.groups.push_back({group.name, group.members});
    }
    return live;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const LiveState live = small_live_state();
    const std::string_view text{reinterpret_cast<const char*>(data), size};
    DesiredState desired;
    try {
        desired = read_state_text(text);
    } catch (const CoreError&) {
        return 0;
    }
    plan_and_print(live, desired, {false, false});
    plan_and_print(live, desired, {true, false});

    const LiveState described = live_state_of(desired);
    const std::string exported = export_state_text(described, "https://gw", {});
    DesiredState again;
    try {
        again = read_state_text(exported);
    } catch (const CoreError& error) {
        std::fprintf(stderr, "%s\n", error.report().c_str());
        mismatch("the export does not read back");
    }
    const Plan plan = compute_plan(described, again, {});
    if (!plan.actions.empty()) mismatch("the export plans changes against its own state");
    return 0;
}
