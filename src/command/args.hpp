#pragma once
// The parsed command line: one plain record that the rest of the program reads.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace admin_cli {

inline constexpr const char* kDefaultConfigPath = "/etc/holvane/client.toml";

struct TestCommand {
    friend bool operator==(const TestCommand&, const TestCommand&) = default;
};
struct VersionCommand {
    friend bool operator==(const VersionCommand&, const VersionCommand&) = default;
};
struct ListAppsCommand {
    friend bool operator==(const ListAppsCommand&, const ListAppsCommand&) = default;
};
struct ListGroupsCommand {
    friend bool operator==(const ListGroupsCommand&, const ListGroupsCommand&) = default;
};
struct ListUsersCommand {
    friend bool operator==(const ListUsersCommand&, const ListUsersCommand&) = default;
};

struct CreateGroupCommand {
    std::string group;
    friend bool operator==(const CreateGroupCommand&, const CreateGroupCommand&) = default;
};
struct DeleteGroupCommand {
    std::string group;
    friend bool operator==(const DeleteGroupCommand&, const DeleteGroupCommand&) = default;
};
struct AddUserToGroupCommand {
    std::string group;
    std::string user;
    friend bool operator==(const AddUserToGroupCommand&, const AddUserToGroupCommand&) = default;
};
struct RemoveUserFromGroupCommand {
    std::string group;
    std::string user;
    friend bool operator==(const RemoveUserFromGroupCommand&, const RemoveUserFromGroupCommand&) = default;
};
struct CreateUserCommand {
    std::string user;
    bool service = false;
    bool password_stdin = false;
    friend bool operator==(const CreateUserCommand&, const CreateUserCommand&) = default;
};
struct DeleteUserCommand {
    std::string user;
    friend bool operator==(const DeleteUserCommand&, const DeleteUserCommand&) = default;
};
struct SetPasswordCommand {
    std::string user;
    bool password_stdin = false;
    friend bool operator==(const SetPasswordCommand&, const SetPasswordCommand&) = default;
};
struct InvalidateCommand {
    std::string user;
    friend bool operator==(const InvalidateCommand&, const InvalidateCommand&) = default;
};
struct IssueAppTokenCommand {
    std::string user;
    std::vector<std::string> apps;     // command-line order, possibly empty
    std::optional<std::uint64_t> exp;  // days
    friend bool operator==(const IssueAppTokenCommand&, const IssueAppTokenCommand&) = default;
};

struct CheckConfigCommand {
    friend bool operator==(const CheckConfigCommand&, const CheckConfigCommand&) = default;
};
struct DoctorCommand {
    friend bool operator==(const DoctorCommand&, const DoctorCommand&) = default;
};

// The groups, their members and the service users kept in a file.
struct ExportCommand {
    friend bool operator==(const ExportCommand&, const ExportCommand&) = default;
};
// What plan and apply share: which guards are lifted, which objects to plan, what to show.
struct PlanScopeOptions {
    std::vector<std::string> allow;    // guard words, each lifting one guard
    std::vector<std::string> targets;  // globs of groups and service users; empty: all
    bool skip_missing = false;
    bool show_kept = false;
    friend bool operator==(const PlanScopeOptions&, const PlanScopeOptions&) = default;
};
struct PlanCommand {
    std::string file;
    bool prune = false;
    bool detailed_exitcode = false;  // status 3 when there are changes, 5 when a guard stops them
    std::optional<std::string> out;  // where to save the plan
    PlanScopeOptions scope;
    friend bool operator==(const PlanCommand&, const PlanCommand&) = default;
};
// Either `file` or `plan` is set, never both.
struct ApplyCommand {
    std::optional<std::string> file;
    std::optional<std::string> plan;  // a saved plan, run as it is
    bool prune = false;
    bool yes = false;
    bool force = false;
    PlanScopeOptions scope;
    friend bool operator==(const ApplyCommand&, const ApplyCommand&) = default;
};

using Command =
    std::variant<TestCommand, VersionCommand, ListAppsCommand, ListGroupsCommand, CreateGroupCommand,
                 DeleteGroupCommand, AddUserToGroupCommand, RemoveUserFromGroupCommand, ListUsersCommand,
                 CreateUserCommand, DeleteUserCommand, SetPasswordCommand, InvalidateCommand, IssueAppTokenCommand,
                 CheckConfigCommand, DoctorCommand, ExportCommand, PlanCommand, ApplyCommand>;

struct Args {
    std::string config = kDefaultConfigPath;
    bool silent = false;
    bool json = false;
    Command command;
    friend bool operator==(const Args&, const Args&) = default;
};

}  // namespace admin_cli
