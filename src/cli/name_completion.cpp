#include "cli/name_completion.hpp"

#include "admin/admin_key.hpp"
#include "admin/request_signer.hpp"
#include "cli/execute.hpp"
#include "config/load.hpp"
#include "core/file_descriptor.hpp"
#include "rpc/admin_api.hpp"
#include "http/http_transport.hpp"
#include "rpc/rpc_client.hpp"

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

std::string config_path_of(const std::vector<std::string>& words) {
    std::string path = kDefaultConfigPath;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string_view word = words[i];
        const auto next = [&] { return i + 1 < words.size() ? words[++i] : std::string{}; };
        if (word == "--config") {
            path = next();
        } else if (word.starts_with("--config=")) {
            path = word.substr(9);
        } else if (word.size() > 1 && word[0] == '-' && word[1] != '-') {
            // A cluster of short options: switches, then perhaps `c` with its value.
            const auto c = word.find('c');
            if (c != std::string_view::npos) path = c + 1 < word.size() ? std::string{word.substr(c + 1)} : next();
        } else if (!word.starts_with("-")) {
            break;  // the command word: root options end here
        }
    }
    return path;
}

std::string complete_names(const std::vector<std::string>& arguments, boost::asio::io_context& io) {
    if (arguments.empty() || !is_known_list(arguments.front())) return {};
    try {
        const ClientConfig config =
            load_configuration(config_path_of(std::vector<std::string>(arguments.begin() + 1, arguments.end())));
        if (!config.key_file) return {};
        std::optional<AdminKey> key = load_existing_admin_key(*config.key_file);
        if (!key) return {};
        const Duration timeout =
            wide_nanoseconds(config.timeout) < wide_nanoseconds(kPatience) ? config.timeout : kPatience;
        RpcClient client{config.url, make_http_transport(io, timeout), signing_step(RequestSigner{std::move(*key)})};
        AdminApi api{client};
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
