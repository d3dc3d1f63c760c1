#include "cli/context_confirm.hpp"

#include "cli/state_confirm.hpp"
#include "core/error.hpp"
#include "core/terminal_text.hpp"

#include <type_traits>
#include <variant>

namespace admin_cli {

bool changes_gateway(const Command& command) {
    return std::visit(
        [](const auto& c) {
            using C = std::decay_t<decltype(c)>;
            return std::is_same_v<C, CreateGroupCommand> || std::is_same_v<C, DeleteGroupCommand> ||
                   std::is_same_v<C, AddUserToGroupCommand> || std::is_same_v<C, RemoveUserFromGroupCommand> ||
                   std::is_same_v<C, CreateUserCommand> || std::is_same_v<C, DeleteUserCommand> ||
                   std::is_same_v<C, SetPasswordCommand> || std::is_same_v<C, InvalidateCommand> ||
                   std::is_same_v<C, IssueAppTokenCommand> || std::is_same_v<C, ApplyCommand>;
        },
        command);
}

void confirm_context_change(const Args& args, const std::string& url) {
    const RunTarget& target = args.target;
    if (!target.confirm || args.yes || !changes_gateway(args.command)) return;
    const std::string name = terminal_safe_text(target.context);
    const std::string shown =
        "Context '" + name + "' asks for confirmation: this changes the gateway at " + terminal_safe_text(url) + "\n";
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
