#include "cli/execute.hpp"

#include "cli/config_check.hpp"
#include "cli/context_choice.hpp"
#include "cli/context_confirm.hpp"
#include "cli/doctor.hpp"
#include "cli/fleet_apply.hpp"
#include "cli/fleet_form.hpp"
#include "cli/fleet_run.hpp"
#include "cli/history.hpp"
#include "cli/journal_setup.hpp"
#include "cli/offboard.hpp"
#include "cli/password_prompt.hpp"
#include "cli/password_stdin.hpp"
#include "cli/report_commands.hpp"
#include "cli/run_setup.hpp"
#include "cli/state_commands.hpp"
#include "core/error.hpp"
#include "cli/list_selection.hpp"
#include "output/present.hpp"
#include "rpc/admin_api.hpp"

#include <unistd.h>

#include <variant>

namespace admin_cli {
namespace {

constexpr std::string_view kVersionLine = "holvane cli " ADMIN_CLI_VERSION "\n";

template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};

SecretString ask_password(const std::string& user, bool from_standard_input) {
    return from_standard_input ? read_password_input(STDIN_FILENO) : prompt_password(user);
}

std::string done(const Args& args) {
    return present_nothing(args.json, args.silent);
}

// Each admin command as its one call and the text it prints.
std::string call(AdminApi& api, const Args& args, const TestCommand&) {
    api.test();
    return done(args);
}
std::string call(AdminApi& api, const Args& args, const ListAppsCommand&) {
    return present_apps(api.list_apps(), list_presentation(args, "app list"));
}
std::string call(AdminApi& api, const Args& args, const ListGroupsCommand&) {
    return present_groups(api.list_groups(), list_presentation(args, "group list"));
}
std::string call(AdminApi& api, const Args& args, const CreateGroupCommand& c) {
    api.create_group(c.group);
    return done(args);
}
std::string call(AdminApi& api, const Args& args, const DeleteGroupCommand& c) {
    api.delete_group(c.group);
    return done(args);
}
std::string call(AdminApi& api, const Args& args, const AddUserToGroupCommand& c) {
    api.add_user_to_group(c.group, c.user);
    return done(args);
}
std::string call(AdminApi& api, const Args& args, const RemoveUserFromGroupCommand& c) {
    api.remove_user_from_group(c.group, c.user);
    return done(args);
}
std::string call(AdminApi& api, const Args& args, const ListUsersCommand&) {
    return present_users(api.list_users(), list_presentation(args, "user list"));
}
std::string call(AdminApi& api, const Args& args, const CreateUserCommand& c) {
    const SecretString password = c.service ? SecretString{} : ask_password(c.user, c.password_stdin);
    api.create_user(c.user, password);
    return done(args);
}
std::string call(AdminApi& api, const Args& args, const DeleteUserCommand& c) {
    api.delete_user(c.user);
    return done(args);
}
std::string call(AdminApi& api, const Args& args, const SetPasswordCommand& c) {
    const SecretString password = ask_password(c.user, c.password_stdin);
    api.set_password(c.user, password);
    return done(args);
}
std::string call(AdminApi& api, const Args& args, const InvalidateCommand& c) {
    api.invalidate(c.user);
    return done(args);
}
std::string call(AdminApi& api, const Args& args, const IssueAppTokenCommand& c) {
    if (c.apps.empty()) throw CoreError::failed("At least one app must be specified");
    return present_token(api.issue_app_token(c.user, c.apps, c.exp), output_format(args), cell_safety({}));
}

// The call is made once the configuration, the key and the client exist, so that their
// problems are reported before anyone is prompted.
template <class AdminCommand>
std::string call_gateway(const Args& args, const AdminCommand& command, boost::asio::io_context& io) {
    Run run = build_run(args, io);
    confirm_context_change(args, run.configuration.config.url);
    AdminApi api{run.client};
    // Only the commands that change something write to the journal.
    const auto journal = changes_gateway(args.command) ? open_journal(args, run) : nullptr;
    api.observe_changes(journal.get());
    return call(api, args, command);
}

// One command against the one gateway of `args.target`.
CommandOutcome execute_for_target(const Args& args, boost::asio::io_context& io) {
    return std::visit(Overloaded{
                          [](const VersionCommand&) { return CommandOutcome{std::string{kVersionLine}}; },
                          // The check stops after the configuration: no key is read or made.
                          [&](const CheckConfigCommand&) { return CommandOutcome{check_configuration(args)}; },
                          // The doctor reports failures as rows of its own; its status says whether any failed.
                          [&](const DoctorCommand& command) {
                              DoctorReport report = run_doctor(args, command, io);
                              return CommandOutcome{std::move(report.text), report.failed ? 1 : 0};
                          },
                          // These make several calls over one client and choose their own status.
                          [&](const ExportCommand&) { return run_export(args, io); },
                          [&](const PlanCommand& command) { return run_plan(args, command, io); },
                          [&](const ApplyCommand& command) {
                              confirm_context_change(args, load_run_configuration(args).config.url);
                              return run_apply(args, command, io);
                          },
                          // The journal is this host's, whatever gateway its lines name.
                          [&](const HistoryCommand& command) { return run_history(args, command); },
                          [&](const OffboardCommand& command) {
                              confirm_context_change(args, load_run_configuration(args).config.url);
                              return run_offboard(args, command, io);
                          },
                          [&](const ReportAccessCommand& c) { return run_report_access(args, c, io); },
                          [&](const ReportHygieneCommand& c) { return run_report_hygiene(args, c, io); },
                          [&](const ReportDiffCommand& c) { return run_report_diff(args, c, io); },
                          // Every other command is one admin call; one without a `call` does not compile.
                          [&](const auto& command) { return CommandOutcome{call_gateway(args, command, io)}; },
                      },
                      args.command);
}

}  // namespace

CommandOutcome execute_command(const Args& args, boost::asio::io_context& io) {
    // The version reads no file, the settings file included; the history reads only the journal.
    if (std::holds_alternative<VersionCommand>(args.command) || std::holds_alternative<HistoryCommand>(args.command))
        return execute_for_target(args, io);
    ChosenTargets chosen = choose_targets(args, process_choice_environment());
    if (!chosen.fleet) return execute_for_target(chosen.runs.front(), io);
    check_runs_across_contexts(args);
    if (const auto* apply = std::get_if<ApplyCommand>(&args.command)) return run_fleet_apply(chosen.runs, *apply, io);
    for (Args& run : chosen.runs) run = fleet_member_args(std::move(run));
    return combine_context_results(run_each_context(chosen.runs, execute_for_target), fleet_form(args));
}

}  // namespace admin_cli
