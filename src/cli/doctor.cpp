/*
 * Walks through what a run needs, in order, and reports each check as a row with a status, a
 * detail and a hint. run_doctor loads the configuration, works out the endpoint and proxy, checks
 * the key file, then makes one admin test call, or only opens a connection when no key could be
 * loaded. Each step feeds the next: without a configuration the rest is listed as skipped, and
 * without an endpoint the network rows are. The network step fills a trace that network_rows turns
 * into rows, and finish derives the verdict from all of them.
 */
#include "cli/doctor.hpp"

#include "admin/request_signer.hpp"
#include "cli/doctor_network.hpp"
#include "cli/doctor_text.hpp"
#include "cli/run_setup.hpp"
#include "config/config_shape.hpp"
#include "config/config_warnings.hpp"
#include "config/duration_value.hpp"
#include "config/load.hpp"
#include "core/error.hpp"
#include "core/file_descriptor.hpp"
#include "rpc/admin_api.hpp"
#include "http/http_transport.hpp"
#include "http/proxy.hpp"
#include "http/transport_failure.hpp"
#include "rpc/rpc_client.hpp"
#include "rpc/rpc_envelope.hpp"
#include "url/url.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

namespace admin_cli {
namespace {

CheckRow fail(std::string check, std::string detail, std::string hint) {
    return {std::move(check), CheckStatus::Fail, std::move(detail), std::move(hint)};
}

// The run's own error text, naming the file where the text alone does not.
std::string failure_text(const CoreError& error) {
    // The cause comes first, then the text, and the kind's name is the last resort, so that a row
    // says something even for an error that carries neither.
    if (!error.cause().empty()) return error.cause();
    return error.text().empty() ? std::string{kind_name(error.kind())} : error.text();
}

// Why a configuration could not be used; for a file of neither shape, what each shape's
// reader found wrong and where, as `config check` says it.
CheckRow configuration_failure(const CoreError& error, const PasteContext& paste) {
    // The error's dynamic type separates a missing file from a bad one, and the two need different
    // hints: create a file, or correct the one that is there. The error therefore has to arrive by
    // reference, since a copy as CoreError would lose its type.
    const bool not_found = dynamic_cast<const ConfigNotFound*>(&error) != nullptr;
    std::string detail = failure_text(error);
    if (const auto* shape_error = dynamic_cast<const ConfigShapeError*>(&error)) {
        for (const ConfigReason& reason : shape_error->reasons()) detail += "; " + reason_text(reason);
    }
    return fail("configuration", std::move(detail),
                not_found
                    ? "create a client file with url and key_file, or name one with -c"
                    : "correct the file; " + pasteable_command(paste, "config check") + " reads it as a run does");
}

// The directory part is cut off as text and then resolved, links included: "a.toml" gives ".",
// "/a.toml" gives "/", and "/etc/a.toml" gives "/etc". realpath allocates its result with malloc,
// hence the free deleter. Where it fails, the unresolved directory is returned.
std::string resolved_directory(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::unique_ptr<char, decltype(&std::free)> resolved{::realpath(directory.c_str(), nullptr), &std::free};
    return resolved ? std::string{resolved.get()} : directory;
}

// What `config check` warns about, but a relative key file only where it does not lie next to
// the file read: with the gateway's file read in place of the one given, or through a link.
std::vector<ConfigWarning> surprising_warnings(const LoadedConfiguration& loaded) {
    std::vector<ConfigWarning> warnings = config_warnings(loaded);
    // The relative key file's warning comes first whenever it is given.
    const bool relative = loaded.written_key && !loaded.written_key->starts_with('/');
    // Dropping the first element relies on that order. The directories are compared as text, so
    // the warning goes only if loaded.directory is already in the resolved form that
    // resolved_directory returns.
    if (relative && !warnings.empty() && loaded.directory == resolved_directory(loaded.file))
        warnings.erase(warnings.begin());
    return warnings;
}

CheckRow configuration_row(const Args& args, const LoadedConfiguration& loaded) {
    // "Given" means different from the default path, so it is also true for a path that a context
    // brought along, and false when -c names the default path itself. That is why the fallback
    // hint below looks at the context before it blames -c.
    const bool given = args.config != kDefaultConfigPath;
    const bool fallback = loaded.file != args.config;
    std::string why = fallback ? "the gateway's file, since nothing exists at '" + args.config + "'"
                      : !args.target.context.empty() ? "context '" + args.target.context + "'"
                      : given                        ? "given with -c"
                                                     : "the default path";
    CheckRow row{"configuration",
                 CheckStatus::Ok,
                 loaded.file + " (" + why + "), " + std::string{shape_name(loaded.shape)} + " file",
                 {}};
    // Falling back from the default path stays Ok; only a path somebody chose and that was not
    // read earns a warning.
    if (given && fallback) {
        row.status = CheckStatus::Warn;
        row.hint = args.target.context.empty() ? "check the path given with -c: a run reads the gateway's file instead"
                                               : "check the context's config path in " + args.target.settings_file +
                                                     ": a run reads the gateway's file instead";
    }
    // What `config check` warns about: a run goes on, but it is probably a mistake.
    const std::vector<ConfigWarning> warnings = surprising_warnings(loaded);
    for (const ConfigWarning& warning : warnings) row.detail += "; " + warning.key_path + ": " + warning.text;
    // The warnings are added to the detail in every case, but the hint is set only on a row that
    // is still Ok, so that the fallback's hint above is not overwritten.
    if (!warnings.empty() && row.status == CheckStatus::Ok) {
        row.status = CheckStatus::Warn;
        row.hint = "the file reads well, but this is probably a mistake: correct it in " + loaded.file;
    }
    row.values = {{"file", loaded.file}, {"shape", std::string{shape_name(loaded.shape)}}};
    return row;
}

// An empty `url` means that the address or the proxy setting could not be used; run_doctor then
// skips the network steps. The other fields go on to the network rows.
struct Endpoint {
    CheckRow row;
    std::optional<Url> url;
    std::string proxy_variable;
    bool proxy_credentials = false;
};

// The NO_PROXY entry that keeps `url` from the proxy it would otherwise take, or empty.
std::string exempting_entry(const ProxyEnvironment& proxies, const Url& url) {
    // The choice is first made as if NO_PROXY were empty. If no proxy would be taken even then, or
    // the proxy setting is in error, no entry is responsible and the result is empty.
    ProxyEnvironment without = proxies;
    without.no_proxy.clear();
    try {
        if (!select_proxy(without, url)) return {};
    } catch (const CoreError&) {
        return {};
    }
    std::string_view rest = proxies.no_proxy;
    while (!rest.empty()) {
        // With "localhost, example.org" the first comma is at 9, so the entry is "localhost" and
        // 10 characters are removed; the next entry loses its leading space. When no comma is
        // left, the minimum turns npos into the remaining size, the entry is the whole rest, and
        // the loop ends.
        const std::size_t comma = std::min(rest.find(','), rest.size());
        std::string_view entry = rest.substr(0, comma);
        while (!entry.empty() && (entry.front() == ' ' || entry.front() == '\t')) entry.remove_prefix(1);
        while (!entry.empty() && (entry.back() == ' ' || entry.back() == '\t')) entry.remove_suffix(1);
        if (bypasses_proxy(entry, url.host)) return std::string{entry};
        rest.remove_prefix(std::min(comma + 1, rest.size()));
    }
    return {};
}

Endpoint endpoint_row(const LoadedConfiguration& loaded, const ProxyEnvironment& proxies) {
    const ClientConfig& config = loaded.config;
    // The gateway's file has no url: it is made from its first listener.
    const std::string origin = loaded.shape == ConfigShape::Gateway
                                   ? " (made from the bind of the first [[listener]] in " + loaded.file + ")"
                                   : std::string{};
    Url url;
    try {
        url = parse_url(endpoint_url(config.url, "admin.test"));
    } catch (const CoreError& error) {
        // The URL did not parse, so the configured text itself is shown, with any user information
        // taken out first.
        return {fail("endpoint", "url \"" + without_user_info(config.url) + "\"" + origin + ": " + error.text(),
                     loaded.shape == ConfigShape::Gateway
                         ? "correct that listener's bind, or write a client file with url and name it with -c"
                         : "set url to the gateway's base URL, such as https://127.0.0.1:8443"),
                std::nullopt,
                {},
                false};
    }
    try {
        const std::optional<Proxy> proxy = select_proxy(proxies, url);
        std::string route = proxy ? "through the proxy " + proxy->address.text() + " from " + proxy->variable
                                  : std::string{"direct connection"};
        if (const std::string entry = exempting_entry(proxies, url); !entry.empty())
            route += " (NO_PROXY's entry \"" + entry + "\" exempts the host)";
        // Of the proxy's credentials only their presence is recorded; the authorization value
        // itself is not put into the endpoint.
        Endpoint endpoint{{"endpoint", CheckStatus::Ok, url.text() + origin + ", " + route, {}},
                          url,
                          proxy ? proxy->variable : std::string{},
                          proxy && !proxy->authorization.empty()};
        // Both entries go into the row for a direct connection too, just without a value, so that
        // the row has the same names either way.
        CheckValue proxy_used{"proxy", {}};
        CheckValue proxy_variable{"proxy_variable", {}};
        if (proxy) {
            proxy_used.value = proxy->address.text();
            proxy_variable.value = proxy->variable;
        }
        endpoint.row.values = {{"url", url.text()}, std::move(proxy_used), std::move(proxy_variable)};
        return endpoint;
    } catch (const CoreError& error) {
        // The URL itself was good, but it is withheld here because a run could not choose its
        // route; this makes run_doctor skip the network steps.
        return {fail("endpoint", url.text() + origin + ", proxy: " + error.text(),
                     "correct or unset that variable; only http:// proxies are supported"),
                std::nullopt,
                {},
                false};
    }
}

std::string owner_name(uid_t uid) {
    // The entry lies in storage that a later getpwuid call may overwrite, so the name is copied
    // out at once. A user without an entry is shown by number.
    if (const passwd* entry = ::getpwuid(uid)) return entry->pw_name;
    return std::to_string(uid);
}

std::string mode_text(mode_t mode) {
    char text[8];
    // The mask drops the file type and keeps the permission, set-id and sticky bits: a regular
    // file's 0100600 becomes "0600". Four octal digits and the terminator fit the buffer.
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// The signer is present only if the key was loaded; without it run_doctor opens a connection but
// makes no admin call.
struct KeyCheck {
    CheckRow row;
    std::optional<RequestSigner> signer;
};

// Unlike resolved_directory this leaves links alone, so the hints show the path as configured. The
// root needs its own case, since cutting "/key.pem" at position 0 would leave an empty string.
std::string directory_of(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string{"/"} : path.substr(0, slash);
}

std::string current_user() {
    return owner_name(::geteuid());
}

// A run creates a missing key in its directory, and fails (Io) where it cannot.
KeyCheck missing_key(const std::string& path) {
    const std::string directory = directory_of(path);
    // Creating a file takes both write and search permission on its directory. errno is saved
    // right after the call, before building the message can change it.
    if (::access(directory.c_str(), W_OK | X_OK) != 0) {
        const int error = errno;
        return {fail("key file",
                     path + " does not exist, and its directory " + directory + " cannot be written (" +
                         system_error_text(error) + "): a run fails creating it",
                     "create " + directory + " and let " + current_user() + " write it (chown " + current_user() + " " +
                         directory + "), or set key_file to a place it can write"),
                std::nullopt};
    }
    // This is a warning and not a failure, because finish counts only Fail rows and a run would
    // get past this point by creating the key.
    return {{"key file", CheckStatus::Warn, path + " does not exist",
             "a run creates it (mode 600); the gateway must then verify with that key"},
            std::nullopt};
}

// Why a key file that exists does not load, and what fixes it without losing the key the
// gateway verifies with.
std::string unusable_key_hint(const std::string& path, const struct stat& status, const CoreError& error) {
    // The directory case is tested before the error's kind, because advice about permissions would
    // not help there.
    if (S_ISDIR(status.st_mode)) return "key_file must name the key file itself, not a directory";
    if (error.kind() == ErrorKind::Io) {
        const std::string user = current_user();
        std::string hint = user + " cannot read it: chmod 600 " + path;
        // A mode of 600 lets only the owner read the file, so chmod is enough for the owner, while
        // another user also needs the file handed over.
        if (status.st_uid != ::geteuid()) hint += " and chown " + user + " " + path + ", or run as its owner";
        return hint;
    }
    return "the file must hold the PKCS#8 PEM P-256 key that the gateway's [admin] key_file verifies with: restore "
           "that key here";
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
        // Only ENOENT counts as a missing key. Other errors, such as EACCES on a parent directory,
        // leave open whether the file exists, so they fail with a hint about reaching the
        // directory.
        if (error == ENOENT) return missing_key(path);
        return {fail("key file", path + ": " + system_error_text(error),
                     "let " + current_user() + " reach " + directory_of(path) + " (chmod or chown it)"),
                std::nullopt};
    }
    // This is put together before the key is loaded, so that a key that fails to load is also
    // reported with its mode and owner.
    std::string detail = path + ", mode " + mode_text(status.st_mode) + ", owner " + owner_name(status.st_uid);
    KeyCheck check{{"key file", CheckStatus::Ok, {}, {}}, std::nullopt};
    try {
        check.signer = load_run_key(config, KeyAccess::ExistingOnly);
    } catch (const CoreError& error) {
        check.row = fail("key file", detail + ": " + error.text(), unusable_key_hint(path, status, error));
        return check;
    }
    if (!check.signer) return missing_key(path);  // removed since it was looked at
    check.row.detail = detail + ", P-256 key, keyid " + check.signer->key_id();
    // Only the read bits of group and others matter here: 0640 & 044 is 040 and warns, while 0600
    // & 044 is 0. The signer is kept either way, so the admin call is still tried.
    if ((status.st_mode & 044) != 0) {
        check.row.status = CheckStatus::Warn;
        check.row.hint = "group or others may read the private key: chmod 600 " + path;
    }
    return check;
}

DoctorReport finish(const std::vector<CheckRow>& rows, const Args& args) {
    DoctorReport report;
    for (const auto& row : rows) report.failed = report.failed || row.status == CheckStatus::Fail;
    const auto call =
        std::find_if(rows.begin(), rows.end(), [](const CheckRow& row) { return row.check == "admin call"; });
    // A single failed row decides for Fails. Otherwise Works needs an "admin call" row with status
    // Ok, so the name compared above has to match the one network_rows gives that row. With no
    // failure and no successful call the outcome is NotTried.
    const RunOutlook outlook = report.failed                                           ? RunOutlook::Fails
                               : call != rows.end() && call->status == CheckStatus::Ok ? RunOutlook::Works
                                                                                       : RunOutlook::NotTried;
    // `silent` leaves only the text empty; `failed` is set regardless, so the caller can still act
    // on it.
    if (!args.silent) report.text = present_checks(rows, outlook, args.json);
    return report;
}

using Clock = std::chrono::steady_clock;

std::chrono::milliseconds since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// The variables a run reads that change where and how it connects, as the doctor was given them.
PasteContext paste_context(const Args& args) {
    PasteContext context;
    // A context's own trust store and key come with its name, not with its file alone.
    if (!args.target.context.empty()) {
        // A context and a configuration path exclude each other here: the context's name is enough
        // to find its file again, provided that HOLVANE_SETTINGS goes along. The default path is
        // left out, being what a run takes anyway.
        context.context = args.target.context;
        if (const char* settings = std::getenv("HOLVANE_SETTINGS"); settings != nullptr && *settings != '\0')
            context.environment.emplace_back("HOLVANE_SETTINGS", settings);
    } else if (args.config != kDefaultConfigPath) {
        context.config_path = args.config;
    }
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                             "no_proxy", "NO_PROXY", "SSL_CERT_FILE", "SSL_CERT_DIR"}) {
        if (const char* value = std::getenv(name); value != nullptr && *value != '\0')
            context.environment.emplace_back(name, value);
    }
    return context;
}

// The bound of the whole walk: as given, or twice the configured time-out.
Duration walk_bound(const DoctorCommand& command, const ClientConfig& config) {
    if (command.max_time) {
        // A bare number is seconds, as in the configuration's time-out.
        const std::string& text = *command.max_time;
        // Text made only of digits and dots is taken as seconds, so "30" is 30 s and "1.5" is 1.5
        // s; text with any other character goes to parse_duration_text.
        const bool number = !text.empty() && text.find_first_not_of("0123456789.") == std::string::npos;
        return number ? duration_from_seconds(std::strtod(text.c_str(), nullptr)) : parse_duration_text(text);
    }
    // The nanoseconds are doubled apart and their carry goes to the seconds: 1.6 s is 1 s and
    // 600,000,000 ns, which doubles to 1,200,000,000 ns, so the result is 2 + 1 = 3 s and
    // 200,000,000 ns.
    const std::uint64_t nanoseconds = std::uint64_t{config.timeout.nanoseconds} * 2;
    return {config.timeout.seconds * 2 + nanoseconds / 1'000'000'000,
            static_cast<std::uint32_t>(nanoseconds % 1'000'000'000)};
}

Clock::duration as_clock_span(Duration span) {
    constexpr std::uint64_t century = 100ull * 365 * 24 * 3600;
    // Longer spans are cut to 100 years of 365 days, because a huge number of seconds would
    // overflow a clock that counts nanoseconds in 64 bits. 100 years are about 3.2e18 ns, below
    // the limit of about 9.2e18.
    if (span.seconds >= century) return std::chrono::hours(24 * 365 * 100);
    return std::chrono::seconds(span.seconds) + std::chrono::nanoseconds(span.nanoseconds);
}

}  // namespace

DoctorReport run_doctor(const Args& args, const DoctorCommand& command, boost::asio::io_context& io) {
    const Clock::time_point started = Clock::now();
    const PasteContext paste = paste_context(args);
    std::vector<CheckRow> rows;
    // First, so that a report on one of several gateways says which one it is about.
    if (!args.target.context.empty())
        rows.push_back({"context", CheckStatus::Ok, args.target.context + " (" + args.target.settings_file + ")", {}});
    LoadedConfiguration loaded;
    try {
        loaded = load_run_configuration(args);
    } catch (const CoreError& error) {
        rows.push_back(configuration_failure(error, paste));
        rows.back().time = since(started);
        // The remaining checks still get rows, in the order of a full walk, each with the reason
        // it was not made.
        append_skipped(rows, {"endpoint", "key file"}, "needs the configuration");
        append_skipped_network_rows(rows, "needs the configuration");
        return finish(rows, args);
    }
    // This stands outside the try blocks, so an error thrown while reading the given bound reaches
    // the caller instead of becoming a row.
    const Duration bound = walk_bound(command, loaded.config);
    // The deadline counts from the start of the walk, so the time spent loading the configuration
    // is part of the bound.
    const Clock::time_point walk_deadline = started + as_clock_span(bound);
    rows.push_back(configuration_row(args, loaded));
    rows.back().time = since(started);

    Clock::time_point step_started = Clock::now();
    const ProxyEnvironment proxies = read_proxy_environment();
    Endpoint endpoint = endpoint_row(loaded, proxies);
    rows.push_back(endpoint.row);
    rows.back().time = since(step_started);
    step_started = Clock::now();
    KeyCheck key = key_file_row(loaded.config);
    rows.push_back(key.row);
    rows.back().time = since(step_started);
    // The key file needs no endpoint, so it has been checked by now and its problems are reported
    // even when the URL is bad.
    if (!endpoint.url) {
        append_skipped_network_rows(rows, "needs the endpoint");
        return finish(rows, args);
    }

    // Declared outside the try block because the transport is given its address and the trace is
    // read again after the call, whether that succeeded or threw.
    TransportTrace trace;
    // Each step gets the whole time-out, so that a slow one is measured rather than cut short; the
    // rows then judge the steps together against the time-out, as a run would. The walk as a
    // whole ends at its own bound.
    trace.timeout_per_step = true;
    trace.walk_deadline = walk_deadline;
    // Whether there is a signer, and below its key id, is read before the signer is moved into the
    // client.
    NetworkFacts facts{trace,         endpoint.url->is_https(), key.signer.has_value(), std::nullopt, {}, loaded,
                       *endpoint.url, endpoint.proxy_variable};
    facts.paste = paste;
    facts.proxy_credentials = endpoint.proxy_credentials;
    facts.max_time_text = seconds_text(bound);
    step_started = Clock::now();
    try {
        if (key.signer) {
            facts.key_id = key.signer->key_id();
            const TransportOptions traced{
                .timeout_cap = std::nullopt, .trace = &trace, .proxies = proxies, .ca_file = args.target.ca_file};
            RpcClient client =
                make_run_client(loaded.config, make_run_transport(io, loaded.config, traced), std::move(key.signer));
            AdminApi{client}.test();
        } else {
            std::optional<TrustSource> trust;
            // The context's CA file is applied here as well, so that both ways of connecting are
            // given the same trust setting.
            if (args.target.ca_file) trust = context_trust_source(*args.target.ca_file);
            open_connection_only(io, loaded.config.timeout, proxies, endpoint.url->text(), trace, std::move(trust));
        }
    } catch (const RpcErrorReply& error) {
        // Caught apart from the other errors to set the extra flag for an RPC error reply. Neither
        // handler ends the walk: the error is kept in the facts and network_rows still runs.
        facts.error = error;
        facts.rpc_error_reply = true;
    } catch (const CoreError& error) {
        facts.error = error;
    }
    facts.call_time = since(step_started);
    // Both conditions are needed: a step may run into its own time-out before the walk's deadline,
    // and a deadline that has passed without a time-out has cut nothing short.
    facts.cut_short = trace.timed_out && Clock::now() >= walk_deadline;
    // This is wall-clock time, unlike the steady clock that measures the steps and the deadline.
    facts.now = std::chrono::system_clock::now();
    for (auto& row : network_rows(facts)) rows.push_back(std::move(row));
    return finish(rows, args);
}

}  // namespace admin_cli
