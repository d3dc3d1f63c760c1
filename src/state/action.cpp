/*
 * Maps action kinds and outcomes to fixed words, and tells which kinds a plan may hold and which
 * names each carries. Reading a name back compares against the function that writes it, so the two
 * cannot drift apart, but it searches only the planned kinds.
 */
#include "state/action.hpp"

namespace admin_cli {

std::string_view action_kind_name(ActionKind kind) {
    switch (kind) {
    case ActionKind::CreateGroup:
        return "create_group";
    case ActionKind::CreateServiceUser:
        return "create_service_user";
    case ActionKind::AddMember:
        return "add_member";
    case ActionKind::RemoveMember:
        return "remove_member";
    case ActionKind::DeleteServiceUser:
        return "delete_service_user";
    case ActionKind::DeleteGroup:
        return "delete_group";
    case ActionKind::LockUser:
        return "lock_user";
    case ActionKind::InvalidateUser:
        return "invalidate_user";
    case ActionKind::DeleteUser:
        return "delete_user";
    }
    return "unknown";
}

namespace {

// Both lookups below search this list, so a new kind of plan change must be added here or its name
// is not read back.
constexpr ActionKind kPlannedKinds[] = {ActionKind::CreateGroup,       ActionKind::CreateServiceUser,
                                        ActionKind::AddMember,         ActionKind::RemoveMember,
                                        ActionKind::DeleteServiceUser, ActionKind::DeleteGroup};

}  // namespace

// `lock_user` equals none of the planned names and gives nullopt, though action_kind_name knows
// it.
std::optional<ActionKind> action_kind_named(std::string_view name) {
    for (const auto kind : kPlannedKinds) {
        if (action_kind_name(kind) == name) return kind;
    }
    return std::nullopt;
}

bool action_kind_planned(ActionKind kind) {
    for (const auto planned : kPlannedKinds)
        if (planned == kind) return true;
    return false;
}

bool action_takes_group(ActionKind kind) {
    return kind == ActionKind::CreateGroup || kind == ActionKind::AddMember || kind == ActionKind::RemoveMember ||
           kind == ActionKind::DeleteGroup;
}

// Stated by exclusion: a kind added later takes a user unless named here. The two membership kinds
// pass both this test and the one above.
bool action_takes_user(ActionKind kind) {
    return kind != ActionKind::CreateGroup && kind != ActionKind::DeleteGroup;
}

std::string_view action_outcome_name(ActionOutcome outcome) {
    switch (outcome) {
    case ActionOutcome::Done:
        return "done";
    case ActionOutcome::Failed:
        return "failed";
    case ActionOutcome::NotAttempted:
        return "not attempted";
    case ActionOutcome::OutcomeUnknown:
        return "outcome unknown";
    }
    return "unknown";
}

}  // namespace admin_cli
