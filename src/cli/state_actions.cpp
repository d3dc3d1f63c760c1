/*
 * Carries out a list of actions against the gateway, one request at a time and in list order.
 * run_actions hands each action to send_action, which picks the matching AdminApi call and reports
 * failure by throwing; the loop turns that into an outcome. One flag ends the sending for good,
 * after which the remaining actions are only recorded as not attempted.
 */
#include "cli/state_actions.hpp"

#include "core/random_secret.hpp"
#include "core/secret.hpp"
#include "http/http_transport.hpp"

namespace admin_cli {
namespace {

void send_action(AdminApi& api, const Action& action) {
    switch (action.kind) {
    case ActionKind::CreateGroup:
        api.create_group(action.group);
        return;
    case ActionKind::CreateServiceUser:
        // The empty password is what makes the account a service user.
        api.create_user(action.user, SecretString{});
        return;
    case ActionKind::AddMember:
        api.add_user_to_group(action.group, action.user);
        return;
    case ActionKind::RemoveMember:
        api.remove_user_from_group(action.group, action.user);
        return;
    case ActionKind::DeleteServiceUser:
        api.delete_user(action.user);
        return;
    case ActionKind::DeleteGroup:
        api.delete_group(action.group);
        return;
    case ActionKind::LockUser: {
        // Made here and wiped on return: the password is in no action, no line and no journal.
        const SecretString password = random_password();
        api.set_password(action.user, password);
        return;
    }
    case ActionKind::InvalidateUser:
        api.invalidate(action.user);
        return;
    case ActionKind::DeleteUser:
        api.delete_user(action.user);
        return;
    }
}

}  // namespace

// Yields one result per action, so positions match `actions`. If the second of three fails, the
// outcomes are Done, Failed, NotAttempted, and `finished` is called for positions 0 and 1 only.
std::vector<ActionResult> run_actions(AdminApi& api, const std::vector<Action>& actions, const ActionWatch& watch) {
    std::vector<ActionResult> results;
    results.reserve(actions.size());
    bool stopped = false;
    for (const Action& action : actions) {
        ActionResult result{action, ActionOutcome::NotAttempted, {}};
        // Once stopped, the callback is not asked again. An empty std::function would throw when
        // called, hence the test before it.
        if (!stopped && watch.stop_requested && watch.stop_requested()) stopped = true;
        if (!stopped) {
            try {
                send_action(api, action);
                result.outcome = ActionOutcome::Done;
            } catch (const RequestOutcomeUnknown& error) {
                // Kept apart from Failed because the change may have taken effect;
                // may_have_changed counts it.
                result.outcome = ActionOutcome::OutcomeUnknown;
                result.detail = error.report();
                stopped = true;
            } catch (const CoreError& error) {
                result.outcome = ActionOutcome::Failed;
                result.detail = error.report();
                stopped = true;
            }
            // Must precede the push_back: size() is still this action's position, and `result` is
            // not yet moved from.
            if (watch.finished) watch.finished(result, results.size());
        }
        results.push_back(std::move(result));
    }
    return results;
}

bool may_have_changed(const ActionResult& result) {
    return result.outcome == ActionOutcome::Done || result.outcome == ActionOutcome::OutcomeUnknown;
}

}  // namespace admin_cli
