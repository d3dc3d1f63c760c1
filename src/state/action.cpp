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
    }
    return "unknown";
}

std::optional<ActionKind> action_kind_named(std::string_view name) {
    for (const auto kind : {ActionKind::CreateGroup, ActionKind::CreateServiceUser, ActionKind::AddMember,
                            ActionKind::RemoveMember, ActionKind::DeleteServiceUser, ActionKind::DeleteGroup}) {
        if (action_kind_name(kind) == name) return kind;
    }
    return std::nullopt;
}

bool action_takes_group(ActionKind kind) {
    return kind != ActionKind::CreateServiceUser && kind != ActionKind::DeleteServiceUser;
}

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
