#include "cli/name_completion.hpp"

#include "cli/run_setup.hpp"
#include "command/argument_scan.hpp"
#include "core/file_descriptor.hpp"
#include "rpc/admin_api.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

namespace admin_cli {
namespace {

// A shell waits for the names while the operator waits for the shell.
constexpr Duration kPatience{1, 0};

// One completion is one line: a name holding a line break or another control character could
// not be offered as typed, so it is left out.
bool offerable(std::string_view name) {
    return !name.empty() && std::none_of(name.begin(), name.end(),
                                         [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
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

extern "C" void give_up(int) {
    _exit(1);
}

}  // namespace

std::string complete_names(const std::vector<std::string>& arguments, boost::asio::io_context& io) {
    if (arguments.empty() || !is_known_list(arguments.front())) return {};
    try {
        // The words are the line after the program name, the list word standing in its place.
        const std::string config_path = root_option_value(scan_arguments(arguments), "config");
        Run run = build_run(config_path, io, {.key_access = KeyAccess::ExistingOnly, .timeout_cap = kPatience});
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
    // The request has its own time-out; this also bounds reading the files and resolving names.
    std::signal(SIGALRM, give_up);
    ::alarm(static_cast<unsigned>(kPatience.seconds));
    const std::string names = complete_names(arguments, io);
    return write_all(STDOUT_FILENO, names) == 0 ? 0 : 1;
}

}  // namespace admin_cli
