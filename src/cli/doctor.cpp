#include "cli/doctor.hpp"

#include "admin/request_signer.hpp"
#include "cli/doctor_network.hpp"
#include "cli/run_setup.hpp"
#include "config/config_shape.hpp"
#include "config/load.hpp"
#include "core/error.hpp"
#include "core/file_descriptor.hpp"
#include "rpc/admin_api.hpp"
#include "http/http_transport.hpp"
#include "http/proxy.hpp"
#include "rpc/rpc_client.hpp"
#include "url/url.hpp"

#include <pwd.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <optional>

namespace admin_cli {
namespace {

CheckRow fail(std::string check, std::string detail, std::string hint) {
    return {std::move(check), CheckStatus::Fail, std::move(detail), std::move(hint)};
}

// The run's own error text, naming the file where the text alone does not.
std::string failure_text(const CoreError& error) {
    if (!error.cause().empty()) return error.cause();
    return error.text().empty() ? std::string{kind_name(error.kind())} : error.text();
}

// Why a configuration could not be used; for a file of neither shape, what each shape's
// reader found wrong and where, as `config check` says it.
CheckRow configuration_failure(const CoreError& error) {
    const bool not_found = dynamic_cast<const ConfigNotFound*>(&error) != nullptr;
    std::string detail = failure_text(error);
    if (const auto* shape_error = dynamic_cast<const ConfigShapeError*>(&error)) {
        for (const ConfigReason& reason : shape_error->reasons()) detail += "; " + reason_text(reason);
    }
    return fail("configuration", std::move(detail),
                not_found ? "create a client file with url and key_file, or name one with -c"
                          : "correct the file; `admin-cli config check` reads it as a run does");
}

CheckRow configuration_row(const Args& args, const LoadedConfiguration& loaded) {
    const bool given = args.config != kDefaultConfigPath;
    const bool fallback = loaded.file != args.config;
    std::string why = fallback ? "the gateway's file, since nothing exists at '" + args.config + "'"
                      : given  ? "given with -c"
                               : "the default path";
    CheckRow row{"configuration",
                 CheckStatus::Ok,
                 loaded.file + " (" + why + "), " + std::string{shape_name(loaded.shape)} + " file",
                 {}};
    if (given && fallback) {
        row.status = CheckStatus::Warn;
        row.hint = "check the path given with -c: a run reads the gateway's file instead";
    }
    return row;
}

struct Endpoint {
    CheckRow row;
    std::optional<Url> url;
};

Endpoint endpoint_row(const ClientConfig& config, const ProxyEnvironment& proxies) {
    Url url;
    try {
        url = parse_url(endpoint_url(config.url, "admin.test"));
    } catch (const CoreError& error) {
        return {fail("endpoint", "url '" + config.url + "': " + error.text(),
                     "set url to the gateway's base URL, such as https://127.0.0.1:8443"),
                std::nullopt};
    }
    try {
        const std::optional<Proxy> proxy = select_proxy(proxies, url);
        std::string route = proxy ? "through the proxy " + proxy->address.text() + " from " + proxy->variable
                                  : std::string{"direct connection"};
        return {{"endpoint", CheckStatus::Ok, url.text() + ", " + route, {}}, url};
    } catch (const CoreError& error) {
        return {fail("endpoint", url.text() + ", proxy: " + error.text(),
                     "correct or unset the proxy variable; only http:// proxies are supported"),
                std::nullopt};
    }
}

std::string owner_name(uid_t uid) {
    if (const passwd* entry = ::getpwuid(uid)) return entry->pw_name;
    return std::to_string(uid);
}

std::string mode_text(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

struct KeyCheck {
    CheckRow row;
    std::optional<RequestSigner> signer;
};

KeyCheck missing_key(const std::string& path) {
    return {{"key file", CheckStatus::Warn, path + " does not exist",
             "a run creates it (mode 600); the gateway must then verify with that key"},
            std::nullopt};
}

KeyCheck key_file_row(const ClientConfig& config) {
    if (!config.key_file)
        return {fail("key file", "none configured: admin calls fail with 'Admin authentication is not configured'",
                     "set key_file in the client file, or name it in the gateway file's [admin] section"),
                std::nullopt};
    const std::string& path = *config.key_file;
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        const int error = errno;
        if (error == ENOENT) return missing_key(path);
        return {fail("key file", path + ": " + system_error_text(error), "make the file readable for this user"),
                std::nullopt};
    }
    std::string detail = path + ", mode " + mode_text(status.st_mode) + ", owner " + owner_name(status.st_uid);
    KeyCheck check{{"key file", CheckStatus::Ok, {}, {}}, std::nullopt};
    try {
        check.signer = load_run_key(config, KeyAccess::ExistingOnly);
    } catch (const CoreError& error) {
        check.row = fail("key file", detail + ": " + error.text(),
                         "the file must hold a PKCS#8 PEM P-256 key; move it aside and a run creates a new one, "
                         "which the gateway's [admin] key_file must then name");
        return check;
    }
    if (!check.signer) return missing_key(path);  // removed since it was looked at
    check.row.detail = detail + ", P-256 key, keyid " + check.signer->key_id();
    if ((status.st_mode & 044) != 0) {
        check.row.status = CheckStatus::Warn;
        check.row.hint = "group or others may read the private key: chmod 600 " + path;
    }
    return check;
}

DoctorReport finish(const std::vector<CheckRow>& rows, bool json) {
    DoctorReport report{present_checks(rows, json), false};
    for (const auto& row : rows) report.failed = report.failed || row.status == CheckStatus::Fail;
    return report;
}

}  // namespace

DoctorReport run_doctor(const Args& args, boost::asio::io_context& io) {
    std::vector<CheckRow> rows;
    LoadedConfiguration loaded;
    try {
        loaded = load_run_configuration(args.config);
    } catch (const CoreError& error) {
        rows.push_back(configuration_failure(error));
        append_skipped(rows, {"endpoint", "key file"}, "needs the configuration");
        append_skipped_network_rows(rows, "needs the configuration");
        return finish(rows, args.json);
    }
    rows.push_back(configuration_row(args, loaded));

    const ProxyEnvironment proxies = read_proxy_environment();
    Endpoint endpoint = endpoint_row(loaded.config, proxies);
    rows.push_back(endpoint.row);
    KeyCheck key = key_file_row(loaded.config);
    rows.push_back(key.row);
    if (!endpoint.url) {
        append_skipped_network_rows(rows, "needs the endpoint");
        return finish(rows, args.json);
    }

    TransportTrace trace;
    trace.timeout_per_step = true;
    trace.single_request = true;
    NetworkFacts facts{trace, endpoint.url->is_https(), key.signer.has_value(), std::nullopt, {}, loaded};
    try {
        if (key.signer) {
            facts.key_id = key.signer->key_id();
            const TransportOptions traced{.timeout_cap = std::nullopt, .trace = &trace, .proxies = proxies};
            RpcClient client =
                make_run_client(loaded.config, make_run_transport(io, loaded.config, traced), std::move(key.signer));
            AdminApi{client}.test();
        } else {
            open_connection_only(io, loaded.config.timeout, proxies, endpoint.url->text(), trace);
        }
    } catch (const CoreError& error) {
        facts.error = error;
    }
    for (auto& row : network_rows(facts)) rows.push_back(std::move(row));
    return finish(rows, args.json);
}

}  // namespace admin_cli
