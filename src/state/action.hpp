#pragma once
// One change a plan makes, in the order a plan runs the kinds, and how each one ended.

#include <optional>
#include <string>
#include <string_view>

namespace admin_cli {

// Declared in execution order: additions first, so access is never briefly lost.
enum class ActionKind {
    CreateGroup,        // group
    CreateServiceUser,  // user (created with the empty password)
    AddMember,          // group, user
    RemoveMember,       // group, user
    DeleteServiceUser,  // user
    DeleteGroup,        // group
    // Offboarding's own kinds, never in a plan or a saved plan. Offboarding runs them in this
    // order, then RemoveMember, then DeleteUser or DeleteServiceUser.
    LockUser,        // user (a regular one): a random password, made and wiped while it is sent
    InvalidateUser,  // user: its sessions end
    DeleteUser,      // user (a regular one)
};

struct Action {
    ActionKind kind = ActionKind::CreateGroup;
    std::string group;  // empty for the service-user kinds
    std::string user;   // empty for the group kinds
    friend bool operator==(const Action&, const Action&) = default;
};

// "create_group", "create_service_user", "add_member", "remove_member",
// "delete_service_user", "delete_group": the names a saved plan and -j use; and offboarding's
// "lock_user", "invalidate_user", "delete_user", which -j uses only.
std::string_view action_kind_name(ActionKind kind);
// The kind of a plan that a name above names; none for any other text, offboarding's names
// included, so that a saved plan can never carry them.
std::optional<ActionKind> action_kind_named(std::string_view name);
// True for the six kinds a plan makes.
bool action_kind_planned(ActionKind kind);

// Which names an action of `kind` carries.
bool action_takes_group(ActionKind kind);
bool action_takes_user(ActionKind kind);

enum class ActionOutcome {
    Done,
    Failed,
    NotAttempted,
    OutcomeUnknown,  // the request was written and no reply came
};

// "done", "failed", "not attempted", "outcome unknown".
std::string_view action_outcome_name(ActionOutcome outcome);

struct ActionResult {
    Action action;
    ActionOutcome outcome = ActionOutcome::NotAttempted;
    std::string detail;  // for Failed and OutcomeUnknown: the error's report form
};

}  // namespace admin_cli
