/*
 * Gives each subcommand a small struct with its own arguments and joins them in a variant, so that
 * the type held says which command was chosen. Settings that are not tied to one command sit
 * beside the variant in Args.
 */
#pragma once
// The parsed command line: one plain record that the rest of the program reads.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace admin_cli {

inline constexpr const char* kDefaultConfigPath = "/etc/holvane/client.toml";

struct TestCommand {};
struct VersionCommand {};
struct ListAppsCommand {};
struct ListGroupsCommand {};
struct ListUsersCommand {};

struct CreateGroupCommand { std::string group; };
struct DeleteGroupCommand { std::string group; };
struct AddUserToGroupCommand { std::string group; std::string user; };
struct RemoveUserFromGroupCommand { std::string group; std::string user; };
struct CreateUserCommand { std::string user; bool service = false; };
struct DeleteUserCommand { std::string user; };
struct SetPasswordCommand { std::string user; };
struct InvalidateCommand { std::string user; };
struct IssueAppTokenCommand {
    std::string user;
    std::vector<std::string> apps;    // command-line order, possibly empty
    // Unset when no expiry was given, which differs from 0, a value the command line accepts.
    std::optional<std::uint64_t> exp;  // days
};

using Command = std::variant<TestCommand, VersionCommand, ListAppsCommand, ListGroupsCommand,
                             CreateGroupCommand, DeleteGroupCommand, AddUserToGroupCommand,
                             RemoveUserFromGroupCommand, ListUsersCommand, CreateUserCommand,
                             DeleteUserCommand, SetPasswordCommand, InvalidateCommand,
                             IssueAppTokenCommand>;

struct Args {
    std::string config = kDefaultConfigPath;
    bool silent = false;
    bool json = false;
    // A default-made Args already holds TestCommand, the variant's first alternative, so the
    // parser must assign this before handing the record on.
    Command command;
};

}  // namespace admin_cli
