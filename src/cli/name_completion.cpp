#include "cli/name_completion.hpp"

#include "cli/run_setup.hpp"
#include "command/argument_scan.hpp"
#include "core/file_descriptor.hpp"
#include "core/file_system.hpp"
#include "core/terminal_text.hpp"
#include "rpc/admin_api.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace

std::string complete_names(const std::vector<std::string>& arguments, boost::asio::io_context& io) {
    if (arguments.empty() || !is_known_list(arguments.front())) return {};
    try {
        // The words are the line after the program name, the list word standing in its place.
        const std::string config_path = root_option_value(scan_arguments(arguments), "config");
        const std::string config_file = path_exists(config_path) ? config_path : std::string{kGatewayConfigPath};
        if (!readable_without_waiting(config_file)) return {};
        LoadedConfiguration configuration = load_run_configuration(config_path);
        const std::optional<std::string>& key_file = configuration.config.key_file;
        if (key_file && !readable_without_waiting(*key_file)) return {};
        Run run =
            build_run(std::move(configuration), io, {.key_access = KeyAccess::ExistingOnly, .timeout_cap = kPatience});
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
