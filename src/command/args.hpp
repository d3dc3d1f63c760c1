#pragma once
// The parsed command line: one plain record that the rest of the program reads.

#include "core/duration.hpp"
#include "core/output_format.hpp"

#include <cstddef>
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
// What a list command shows of its records, as typed; the field names are checked against the
// records after the parse.
struct ListOptions {
    std::optional<std::string> columns;  // "FIELD,FIELD,..."
    bool no_headers = false;
    std::vector<std::string> sort_by;  // "FIELD" or "-FIELD", the first deciding first
    std::vector<std::string> where;    // conditions that must all hold
    bool raw_cells = false;            // no spreadsheet-safety prefix in csv and tsv
    friend bool operator==(const ListOptions&, const ListOptions&) = default;
};

struct ListAppsCommand {
    ListOptions list;
    friend bool operator==(const ListAppsCommand&, const ListAppsCommand&) = default;
};
struct ListGroupsCommand {
    ListOptions list;
    friend bool operator==(const ListGroupsCommand&, const ListGroupsCommand&) = default;
};
struct ListUsersCommand {
    ListOptions list;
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

// Changes of a phase in flight at once when the operator names no number, and the most allowed.
inline constexpr std::size_t kDefaultParallelism = 4;
inline constexpr std::size_t kMaxParallelism = 64;

// Takes people's access away in one run: the users, and whether their accounts stay, locked.
struct OffboardCommand {
    std::vector<std::string> users;  // as given, at least one
    bool keep = false;
    bool yes = false;
    std::size_t parallelism = kDefaultParallelism;  // steps of a kind in flight at once
    friend bool operator==(const OffboardCommand&, const OffboardCommand&) = default;
};

// The journal's changes, narrowed; every filter left out takes all.
struct HistoryCommand {
    std::optional<std::string> since;  // a duration text: changes this recent
    std::optional<std::string> user;
    std::optional<std::string> group;
    std::optional<std::string> run;
    ListOptions list;
    friend bool operator==(const HistoryCommand&, const HistoryCommand&) = default;
};

struct CheckConfigCommand {
    friend bool operator==(const CheckConfigCommand&, const CheckConfigCommand&) = default;
};
struct DoctorCommand {
    std::optional<std::string> max_time;  // the bound of the whole walk, as a duration text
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
    std::size_t parallelism = kDefaultParallelism;  // changes of a phase in flight at once
    friend bool operator==(const ApplyCommand&, const ApplyCommand&) = default;
};

// Access review reports. `html` names where the page goes ("-": standard output, as -o html);
// `list` chooses their rows and fields as it does a list's.
struct ReportAccessCommand {
    std::vector<std::string> users;  // glob patterns
    std::vector<std::string> apps;
    std::vector<std::string> groups;
    bool by_app = false;
    bool all_users = false;
    std::optional<std::string> html;
    ListOptions list;
    friend bool operator==(const ReportAccessCommand&, const ReportAccessCommand&) = default;
};
struct ReportHygieneCommand {
    std::string inactive;              // a duration text
    std::vector<std::string> fail_on;  // finding kind identifiers
    std::optional<std::string> html;
    ListOptions list;
    friend bool operator==(const ReportHygieneCommand&, const ReportHygieneCommand&) = default;
};
struct ReportDiffCommand {
    std::string old_file;
    std::optional<std::string> new_file;  // none: the live gateway
    ListOptions list;
    friend bool operator==(const ReportDiffCommand&, const ReportDiffCommand&) = default;
};

using Command =
    std::variant<TestCommand, VersionCommand, ListAppsCommand, ListGroupsCommand, CreateGroupCommand,
                 DeleteGroupCommand, AddUserToGroupCommand, RemoveUserFromGroupCommand, ListUsersCommand,
                 CreateUserCommand, DeleteUserCommand, SetPasswordCommand, InvalidateCommand, IssueAppTokenCommand,
                 CheckConfigCommand, DoctorCommand, ExportCommand, PlanCommand, ApplyCommand, ReportAccessCommand,
                 ReportHygieneCommand, ReportDiffCommand, OffboardCommand, HistoryCommand>;

// The gateway a run talks to when it comes from a named context rather than from -c. The parser
// leaves it empty; the run fills it in once it has chosen the context.
struct RunTarget {
    std::string context;  // empty: no context, the configuration is found as -c says
    // An inline context's settings; absent: the configuration file at Args::config is read.
    std::optional<std::string> url;
    std::optional<std::string> key_file;
    std::optional<Duration> timeout;
    std::string settings_file;           // where the context is defined
    std::optional<std::string> ca_file;  // trusted instead of the environment's authorities
    bool confirm = false;                // changes are confirmed by typing the context's name
    friend bool operator==(const RunTarget&, const RunTarget&) = default;
};

struct Args {
    std::string config = kDefaultConfigPath;
    bool silent = false;
    bool json = false;  // -j, or -o json
    Command command;
    bool config_given = false;           // -c was on the command line: an explicit target, contexts ignored
    std::optional<std::string> context;  // --context as given: a name or a comma-separated list
    bool all_contexts = false;
    bool yes = false;  // the command's --yes: change without asking
    RunTarget target;
    // Any other -o format; JSON is carried by `json` alone, so this stays Table with it.
    OutputFormat output = OutputFormat::Table;
    friend bool operator==(const Args&, const Args&) = default;
};

// The format the result is written in.
inline OutputFormat output_format(const Args& args) {
    return args.json ? OutputFormat::Json : args.output;
}

}  // namespace admin_cli
