/*
 * Carries out one planned action and turns whatever happens into an ActionResult. attempt_action
 * is the entry point; it calls send_through_overload, which loops around send_action, where the
 * action's kind picks the single AdminApi call to make. Errors travel upwards as exceptions: an
 * overload refusal may be absorbed by the loop, and attempt_action maps what is left to an
 * outcome.
 */
#include "cli/action_send.hpp"

#include "cli/overload_wait.hpp"
#include "core/log.hpp"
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
    // Since each try calls this function afresh, a lock sent again after an overload carries a
    // newly made password, not the refused one.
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

// The one case of sending again: the gateway said it did not act, and how long to wait.
void send_through_overload(AdminApi& api, const Action& action, const OverloadHandling& overload) {
    for (int tries = 1;; ++tries) {
        try {
            send_action(api, action);
            return;
        } catch (const GatewayOverloaded& refusal) {
            // Checked before the delay, so the last refusal is passed on at once. With a limit of
            // 3 there would be two waits, and the third refusal would be thrown.
            if (tries == kOverloadTries) throw;
            const auto delay = overload_delay(refusal, tries, std::chrono::system_clock::now());
            log_record(LogLevel::Info, "holvane::apply", "Gateway overloaded; sending the request again",
                       {{"method", refusal.method()},
                        {"delay_ms", std::to_string(delay.count())},
                        {"try", std::to_string(tries + 1)}});
            // Either callback may be empty; without `wait` the next try follows immediately.
            if (overload.overloaded) overload.overloaded();
            if (overload.wait && !overload.wait(delay)) throw;
        }
    }
}

}  // namespace

ActionResult attempt_action(AdminApi& api, const Action& action, const OverloadHandling& overload) {
    ActionResult result{action, ActionOutcome::Done, {}};
    try {
        send_through_overload(api, action, overload);
    } catch (const RequestOutcomeUnknown& error) {
        // Kept apart from a failure because the change may have taken effect on the gateway.
        result.outcome = ActionOutcome::OutcomeUnknown;
        result.detail = error.report();
    } catch (const CoreError& error) {
        result.outcome = ActionOutcome::Failed;
        result.detail = error.report();
    }
    return result;
}

}  // namespace admin_cli
