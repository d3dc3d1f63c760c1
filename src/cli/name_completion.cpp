#include "cli/name_completion.hpp"

#include "cli/context_choice.hpp"
#include "cli/run_setup.hpp"
#include "command/argument_scan.hpp"
#include "core/file_descriptor.hpp"
#include "core/file_system.hpp"
#include "core/error.hpp"
#include "core/terminal_text.hpp"
#include "settings/settings.hpp"
#include "rpc/admin_api.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <utility>

namespace admin_cli {
namespace {

// A shell waits for the names while the operator waits for the shell: the request's time-out is
// capped at this, and nothing else is waited for.
constexpr Duration kPatience{1, 0};

// One completion is one line that the shell shows and inserts as it stands: a name holding a
// line break, another control character or a character that reorders or hides text could not be
// offered as typed, so it is left out.
bool offerable(std::string_view name) {
    return !name.empty() && is_terminal_safe(name);
}

// A FIFO or a device could keep a read waiting past any deadline; completion reads only regular
// files. A path that does not exist passes: the run finds it missing as usual.
bool readable_without_waiting(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return true;
    return S_ISREG(status.st_mode);
}

void add_line(std::string& out, std::string_view name) {
    if (!offerable(name)) return;
    out += name;
    out += '\n';
}

std::string names_from(AdminApi& api, std::string_view list) {
    std::string out;
    if (list == name_list_of(OperandKind::Group))
        for (const GroupInfo& group : api.list_groups()) add_line(out, group.name);
    else if (list == name_list_of(OperandKind::User))
        for (const UserInfo& user : api.list_users()) add_line(out, user.login);
    else if (list == name_list_of(OperandKind::AppHost))
        for (const AdminAppView& app : api.list_apps())
            for (const std::string& host : app.hosts) add_line(out, host);
    return out;
}

bool is_known_list(std::string_view list) {
    for (const OperandKind kind : {OperandKind::Group, OperandKind::User, OperandKind::AppHost})
        if (list == name_list_of(kind)) return true;
    return false;
}

bool settings_readable(const ChoiceEnvironment& environment) {
    const auto location =
        settings_location(environment.holvane_settings, environment.xdg_config_home, environment.home);
    return !location || readable_without_waiting(location->path);
}

// The context names come from the settings file alone: nothing is sent.
std::string context_names(const ChoiceEnvironment& environment) {
    if (!settings_readable(environment)) return {};
    std::string out;
    for (const std::string& name : defined_context_names(environment)) add_line(out, name);
    return out;
}

// The one gateway a run of the line so far would talk to: -c on the line, else the context it
// names or the environment's or the default one.
Args target_of_line(const ArgumentScan& scan) {
    Args line;
    line.config = root_option_value(scan, "config");
    line.config_given =
        std::ranges::any_of(scan.root_values, [](const auto& given) { return given.first == "config"; });
    if (const std::string context = root_option_value(scan, "context"); !context.empty()) line.context = context;
    const ChoiceEnvironment environment = process_choice_environment();
    if (!line.config_given && !settings_readable(environment)) throw CoreError::failed("settings file not regular");
    const ChosenTargets chosen = choose_targets(line, environment);
    if (chosen.fleet) throw CoreError::failed("several contexts");
    return chosen.runs.front();
}

}  // namespace

std::string complete_names(const std::vector<std::string>& arguments, boost::asio::io_context& io) {
    if (arguments.empty()) return {};
    try {
        if (arguments.front() == name_list_of(OperandKind::Context)) return context_names(process_choice_environment());
        if (!is_known_list(arguments.front())) return {};
        // The words are the line after the program name, the list word standing in its place.
        const Args target = target_of_line(scan_arguments(arguments));
        if (!target.target.url) {
            const std::string config_file =
                path_exists(target.config) ? target.config : std::string{kGatewayConfigPath};
            if (!readable_without_waiting(config_file)) return {};
        }
        LoadedConfiguration configuration = load_run_configuration(target);
        const std::optional<std::string>& key_file = configuration.config.key_file;
        if (key_file && !readable_without_waiting(*key_file)) return {};
        Run run = build_run(
            std::move(configuration), io,
            {.key_access = KeyAccess::ExistingOnly, .timeout_cap = kPatience, .ca_file = target.target.ca_file});
        // Without a key the gateway would only refuse the call; none is made.
        if (!run.signs) return {};
        AdminApi api{run.client};
        return names_from(api, arguments.front());
    } catch (...) {
        // Whatever went wrong, the shell offers nothing rather than a message in the line.
        return {};
    }
}

int run_name_completion(const std::vector<std::string>& arguments, boost::asio::io_context& io) {
    // Nothing may reach the operator's line but names: no log records, no report.
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, STDERR_FILENO);
        ::close(null);
    }
    // No signal bounds the wait (the inherited mask may block it): the files read are regular
    // ones, and the request's own deadline covers the rest.
    const std::string names = complete_names(arguments, io);
    return write_all(STDOUT_FILENO, names) == 0 ? 0 : 1;
}

}  // namespace admin_cli
