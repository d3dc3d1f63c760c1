/*
 * Holds back a changing command against a context marked `confirm` until the context's name is
 * typed. confirm_context_change returns when nothing needs asking or the answer matches, and
 * throws otherwise, so it has to be called before the change is sent.
 */
#include "cli/context_confirm.hpp"

#include "cli/command_kind.hpp"
#include "cli/state_confirm.hpp"
#include "core/error.hpp"
#include "core/terminal_text.hpp"

namespace admin_cli {

// A command type left out of this list goes ahead without a question, so a new command that
// changes the gateway has to be added here.
bool changes_gateway(const Command& command) {
    return is_one_of<CreateGroupCommand, DeleteGroupCommand, AddUserToGroupCommand, RemoveUserFromGroupCommand,
                     CreateUserCommand, DeleteUserCommand, SetPasswordCommand, InvalidateCommand, IssueAppTokenCommand,
                     ApplyCommand, OffboardCommand>(command);
}

void confirm_context_change(const Args& args, const std::string& url) {
    const RunTarget& target = args.target;
    if (!target.confirm || args.yes || !changes_gateway(args.command)) return;
    const std::string name = terminal_safe_text(target.context);
    const std::string shown =
        "Context '" + name + "' asks for confirmation: this changes the gateway at " + terminal_safe_text(url) + "\n";
    // The texts show the terminal-safe form of the name, but the expected answer is the name as
    // the context holds it.
    switch (confirm_on_terminal(shown, "Type the context's name to go on: ", target.context)) {
    case Confirmation::Yes:
        return;
    case Confirmation::No:
        throw CoreError::failed("Not confirmed: the answer was not the context's name '" + name +
                                "'; nothing was changed");
    case Confirmation::NoTerminal:
        break;
    }
    throw CoreError::failed("Context '" + name +
                            "' asks for its name to be typed before a change, and there is no terminal to ask "
                            "on; give --yes to change without asking");
}

}  // namespace admin_cli
