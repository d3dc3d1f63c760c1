#include "cli/doctor_network.hpp"

#include "admin/http_date.hpp"
#include "cli/doctor_text.hpp"
#include "core/file_system.hpp"
#include "core/ip_network.hpp"
#include "http/http_transport.hpp"
#include "http/redirect_rule.hpp"
#include "url/url.hpp"
#include "http/status_reason.hpp"
#include "http/transport_failure.hpp"
#include "tls/peer_certificate.hpp"
#include "tls/tls_trust.hpp"

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <system_error>

namespace admin_cli {
namespace {

constexpr const char* kChecks[] = {"name resolution", "connection", "TLS", "admin call", "clock"};

bool failed_at(const NetworkFacts& facts, TransportStep step) {
    return facts.trace.failed_step == step;
}

// Steps run in this order; a step is reached when no earlier one failed.
bool reached(const NetworkFacts& facts, TransportStep step) {
    return !facts.trace.failed_step || *facts.trace.failed_step >= step;
}

std::string via(const NetworkFacts& facts) {
    return facts.trace.proxy ? " (the proxy " + *facts.trace.proxy + ")" : std::string{};
}

// "the proxy http://p:3128/ from HTTPS_PROXY", for hints that send the operator to it.
std::string proxy_named(const NetworkFacts& facts) {
    std::string text = "the proxy " + facts.trace.proxy.value_or(std::string{});
    return facts.proxy_variable.empty() ? text : text + " from " + facts.proxy_variable;
}

std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (const auto& item : items) text += (text.empty() ? "" : ", ") + item;
    return text;
}

std::string ms(std::chrono::milliseconds time) {
    return std::to_string(time.count()) + " ms";
}

// The peer's own words, bounded, for the end of a detail: `, "SSH-2.0-OpenSSH_9.2"`.
std::string peer_said(const TransportTrace& trace) {
    return trace.peer_excerpt.empty() ? std::string{} : ", \"" + peer_words(trace.peer_excerpt) + "\"";
}

// "2026-12-17T22:05:55Z", for machines.
std::string iso_time(std::int64_t seconds) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    char text[32];
    if (::gmtime_r(&time, &parts) == nullptr || std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts) == 0)
        return std::to_string(seconds);
    return text;
}

CheckValue number(std::string name, std::int64_t value) {
    return {std::move(name), value};
}

CheckValue text_or_null(std::string name, const std::string& value) {
    CheckValue result{std::move(name), {}};
    if (!value.empty()) result.value = value;
    return result;
}

// The proxy's address, for a hint that sends the operator to the variable that names it.
std::string proxy_variable_name(const NetworkFacts& facts) {
    return facts.proxy_variable.empty() ? std::string{"the proxy variable"} : facts.proxy_variable;
}

// A 407: the proxy wants credentials, or refused those its URL carried (never shown).
std::string credentials_hint(const NetworkFacts& facts) {
    if (facts.proxy_credentials)
        return proxy_named(facts) +
               " refused the credentials given in its URL (407; they are not shown): correct "
               "the user and password in " +
               proxy_variable_name(facts);
    return proxy_named(facts) + " asks for credentials (407): give them in its URL in " + proxy_variable_name(facts) +
           ", as http://USER:PASSWORD@HOST:PORT";
}

bool is_gateway_unreachable(unsigned status) {
    return status == 502 || status == 504;
}

// A 502 or 504 from the proxy: it was asked for the gateway and could not reach it.
std::string unreachable_hint(const NetworkFacts& facts, unsigned status) {
    return proxy_named(facts) + " could not reach " + facts.endpoint.host_and_port() + " (" + status_line(status) +
           "): is the gateway running and listening there, and may the proxy reach it? Or exempt the gateway in "
           "NO_PROXY";
}

CheckRow resolution_row(const NetworkFacts& facts) {
    const TransportTrace& trace = facts.trace;
    const std::string host = trace.peer_host + via(facts);
    if (failed_at(facts, TransportStep::Resolve))
        return {kChecks[0], CheckStatus::Fail, host + ": " + trace.reason,
                "check the host name in url (or in the proxy variable) and the resolver's settings "
                "(/etc/hosts, /etc/resolv.conf)"};
    if (trace.peer_host.empty()) return {kChecks[0], CheckStatus::Skip, "not reached", {}};
    if (trace.host_is_address) return {kChecks[0], CheckStatus::Ok, host + " is an address: nothing to resolve", {}};
    return {kChecks[0], CheckStatus::Ok, host + ": " + joined(trace.addresses), {}};
}

std::string connect_hint(const NetworkFacts& facts) {
    const TransportTrace& trace = facts.trace;
    if (trace.proxy && (trace.timed_out || trace.error == std::errc::connection_refused))
        return "nothing answers at " + proxy_named(facts) + ": start it, correct " +
               (facts.proxy_variable.empty() ? std::string{"the proxy variable"} : facts.proxy_variable) +
               ", or exempt the gateway in NO_PROXY";
    if (trace.timed_out) return "nothing answered in time: a firewall may drop the packets, or the host is down";
    if (trace.error == std::errc::connection_refused)
        return "nothing listens there: is the gateway running, and is the port in url its listener's?";
    return "check the address in url and the route to it";
}

std::string tunnel_hint(const NetworkFacts& facts) {
    const unsigned status = facts.trace.proxy_status;
    if (status == 407) return credentials_hint(facts);
    if (is_gateway_unreachable(status)) return unreachable_hint(facts, status);
    if (status != 0)
        return proxy_named(facts) + " refused the tunnel to " + facts.endpoint.host_and_port() + " with " +
               status_line(status) + ": its access rules must allow it, or exempt the gateway in NO_PROXY";
    return "the proxy refused the tunnel: check its access rules, or exempt the gateway in NO_PROXY";
}

CheckRow connection_row(const NetworkFacts& facts) {
    const TransportTrace& trace = facts.trace;
    if (!reached(facts, TransportStep::Connect) || trace.peer_host.empty())
        return {kChecks[1], CheckStatus::Skip, "needs name resolution", {}};
    if (failed_at(facts, TransportStep::Connect))
        return {kChecks[1], CheckStatus::Fail, trace.connected_to + via(facts) + ": " + trace.reason,
                connect_hint(facts)};
    std::string detail = trace.connected_to + via(facts) + " in " + ms(trace.connect_time);
    const std::string answered =
        trace.proxy_status != 0 ? " (it answered " + status_line(trace.proxy_status) + ")" : std::string{};
    if (failed_at(facts, TransportStep::Tunnel))
        return {kChecks[1], CheckStatus::Fail,
                detail + "; CONNECT through it failed: " + trace.reason + answered + peer_said(trace),
                tunnel_hint(facts)};
    if (trace.proxy && facts.https) detail += "; the proxy opened a tunnel" + answered + " in " + ms(trace.tunnel_time);
    return {kChecks[1], CheckStatus::Ok, detail, {}};
}

std::string certificate_text(const TransportTrace& trace) {
    if (!trace.certificate) return {};
    const PeerCertificate& certificate = *trace.certificate;
    std::string text = "; certificate subject " + certificate.subject + ", issuer " + certificate.issuer;
    if (!certificate.names.empty()) text += ", for " + joined(certificate.names);
    if (!certificate.not_before.empty()) text += ", valid from " + certificate.not_before;
    return text + " until " + certificate.not_after;
}

// The trust paths named in the environment that do not exist: "SSL_CERT_FILE /x/ca.pem".
std::vector<std::string> missing_trust_paths(const TrustSource& trust) {
    std::vector<std::string> missing;
    if (!trust.from_environment) return missing;
    if (!trust.file.empty() && !path_exists(trust.file)) missing.push_back("SSL_CERT_FILE names " + trust.file);
    if (!trust.directory.empty() && !path_exists(trust.directory))
        missing.push_back("SSL_CERT_DIR names " + trust.directory);
    return missing;
}

std::string names_hint(const NetworkFacts& facts) {
    const TransportTrace& trace = facts.trace;
    const std::string names = trace.certificate && !trace.certificate->names.empty()
                                  ? " (it names " + joined(trace.certificate->names) + ")"
                                  : std::string{};
    if (facts.configuration.shape == ConfigShape::Gateway)
        return "the url comes from the bind of the first [[listener]] in " + facts.configuration.file + ", " +
               facts.endpoint.host + ", which the certificate does not name" + names +
               ": bind that listener to a name it carries, or name the gateway that way in a client file's url "
               "(-c)";
    return "the certificate does not name the host in url" + names + ": use a name it carries, or reissue it";
}

std::string handshake_hint(const NetworkFacts& facts, const TrustSource& trust) {
    const TransportTrace& trace = facts.trace;
    const std::vector<std::string> missing = missing_trust_paths(trust);
    if (!missing.empty())
        return joined(missing) +
               ", which does not exist: name the CA's certificate there, or unset it to trust "
               "the system store";
    if (trace.timed_out)
        return "the peer accepted the connection but did not complete a TLS handshake in time: is the port in url "
               "the gateway's TLS listener, and does nothing in between hold the connection?";
    if (!trace.verify_failed()) {
        const std::string began =
            trace.peer_excerpt.empty() ? std::string{} : " (it began with \"" + peer_words(trace.peer_excerpt) + "\")";
        return "the peer may not speak TLS there" + began +
               ": if it serves plain HTTP, the url must begin with http://";
    }
    const std::string not_before = trace.certificate ? trace.certificate->not_before : std::string{};
    const std::string not_after = trace.certificate ? trace.certificate->not_after : std::string{};
    if (is_expired(trace.verify_result))
        return "the certificate expired " + not_after +
               ": renew it on the gateway, or if that date is still to "
               "come, correct this machine's clock";
    if (is_not_yet_valid(trace.verify_result))
        return "the certificate is valid only from " + not_before +
               ": correct this machine's clock if it is behind, or reissue the certificate on the gateway";
    if (names_other_host(trace.verify_result)) return names_hint(facts);
    if (trust.from_environment)
        return "the authorities from " + trust.description() +
               " do not vouch for this certificate: name there the CA that issued it";
    return "if the gateway's certificate comes from a private CA, name the CA's certificate in SSL_CERT_FILE (or a "
           "hashed directory in SSL_CERT_DIR)";
}

// Whole days from now to the certificate's end, rounded down; negative once past it.
std::optional<std::int64_t> days_left(const NetworkFacts& facts) {
    if (!facts.trace.certificate || !facts.trace.certificate->not_after_seconds) return std::nullopt;
    const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(facts.now.time_since_epoch()).count();
    const std::int64_t left = *facts.trace.certificate->not_after_seconds - now;
    return left >= 0 ? left / 86400 : -((-left + 86399) / 86400);
}

std::vector<CheckValue> certificate_values(const NetworkFacts& facts) {
    std::vector<CheckValue> values;
    if (!facts.trace.certificate) return values;
    const PeerCertificate& certificate = *facts.trace.certificate;
    values.push_back(text_or_null("subject", certificate.subject));
    values.push_back(text_or_null("issuer", certificate.issuer));
    values.push_back(text_or_null(
        "not_before", certificate.not_before_seconds ? iso_time(*certificate.not_before_seconds) : std::string{}));
    values.push_back(text_or_null(
        "not_after", certificate.not_after_seconds ? iso_time(*certificate.not_after_seconds) : std::string{}));
    if (const auto left = days_left(facts)) values.push_back(number("days_left", *left));
    return values;
}

CheckRow tls_row(const NetworkFacts& facts) {
    const TransportTrace& trace = facts.trace;
    if (!facts.https) return {kChecks[2], CheckStatus::Skip, "not used: the url is http", {}};
    if (!reached(facts, TransportStep::Handshake) || trace.connected_to.empty())
        return {kChecks[2], CheckStatus::Skip, "needs the connection", {}};
    const TrustSource trust = trust_source();
    const std::string trust_text = "; trusted authorities from " + trust.description();
    if (failed_at(facts, TransportStep::Handshake)) {
        CheckRow row{kChecks[2], CheckStatus::Fail, trace.reason + certificate_text(trace) + trust_text,
                     handshake_hint(facts, trust)};
        row.values = certificate_values(facts);
        return row;
    }
    if (!trace.tls) return {kChecks[2], CheckStatus::Skip, "not reached", {}};
    CheckRow row{kChecks[2],
                 CheckStatus::Ok,
                 trace.tls->version + ", " + trace.tls->cipher + " in " + ms(trace.handshake_time) +
                     certificate_text(trace) + trust_text,
                 {}};
    row.values = certificate_values(facts);
    if (const auto missing = missing_trust_paths(trust); !missing.empty()) {
        row.status = CheckStatus::Warn;
        row.hint = joined(missing) + ", which does not exist: correct or unset it before it is needed";
    }
    if (const auto left = days_left(facts); left && *left < kExpiryWarningDays) {
        const std::string days = std::to_string(*left) + (*left == 1 ? " day" : " days");
        row.detail += "; it ends in " + days;
        row.status = CheckStatus::Warn;
        row.hint = (row.hint.empty() ? "" : row.hint + "; ") + "the certificate ends " + trace.certificate->not_after +
                   ", in " + days + ": renew it on the gateway before then";
    }
    return row;
}

// Whether this end's address is in the gateway's allow list, as far as the gateway file says.
std::string allow_text(const AdminConfig& admin, const std::string& local_address) {
    const auto address = parse_ip_address(local_address);
    bool allowed = false;
    for (const IpNetwork& network : admin.allow) allowed = allowed || (address && network.contains(*address));
    return local_address + (allowed ? " is in its allow list" : " is not in its allow list");
}

std::uint64_t accepted_difference(const NetworkFacts& facts) {
    const auto& admin = facts.configuration.gateway_admin;
    return (admin ? admin->max_time_diff : kDefaultMaxTimeDiff).seconds;
}

// The gateway's clock less this host's when the reply arrived, in seconds, when the reply says.
std::optional<long long> clock_offset(const TransportTrace& trace) {
    if (trace.status == 0 || trace.date.empty()) return std::nullopt;
    const auto date = parse_http_date(trace.date);
    if (!date) return std::nullopt;
    return std::chrono::duration_cast<std::chrono::seconds>(*date - trace.received_at).count();
}

bool clock_too_far(const NetworkFacts& facts) {
    const auto offset = clock_offset(facts.trace);
    return offset && static_cast<std::uint64_t>(std::llabs(*offset)) > accepted_difference(facts);
}

// The peer's words name the date ("date too far from now"), as a gateway says of a signature
// dated outside its window.
bool names_the_date(std::string_view words) {
    for (std::size_t at = words.find_first_of("dD"); at != std::string_view::npos;
         at = words.find_first_of("dD", at + 1)) {
        if (at + 4 > words.size()) break;
        std::string word{words.substr(at, 4)};
        for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const bool starts = at == 0 || !std::isalpha(static_cast<unsigned char>(words[at - 1]));
        const bool ends = at + 4 == words.size() || !std::isalpha(static_cast<unsigned char>(words[at + 4]));
        if (word == "date" && starts && ends) return true;
    }
    return false;
}

constexpr const char* kClockHint =
    "set both clocks right (NTP): the gateway refuses signatures dated further off than it accepts";

std::string refused_hint(const NetworkFacts& facts) {
    const TransportTrace& trace = facts.trace;
    std::string hint =
        "the gateway verifies with the key file named in its [admin] section and admits only addresses in its "
        "allow list";
    if (const auto& admin = facts.configuration.gateway_admin) {
        hint += "; its file names " + facts.configuration.config.key_file.value_or(admin->key_file) + ", and " +
                allow_text(*admin, trace.local_address);
    }
    // A signature dated outside the gateway's window is refused like an unknown key.
    if (trace.status == 401 && (names_the_date(trace.peer_excerpt) || clock_too_far(facts)))
        hint = std::string{kClockHint} + " (see the clock row); else: " + hint;
    return hint;
}

CheckRow refused_row(const NetworkFacts& facts, const std::string& relayed) {
    const TransportTrace& trace = facts.trace;
    const std::string status = status_line(trace.status);
    return {kChecks[3], CheckStatus::Fail,
            "the gateway refused key " + facts.key_id + " or the address " + trace.local_address + ": " + status +
                relayed + peer_said(trace),
            refused_hint(facts)};
}

// The redirects followed before the final reply: " after 1 redirect (307 to https://...)".
std::string redirects_text(const TransportTrace& trace) {
    if (trace.redirects.empty()) return {};
    const std::size_t count = trace.redirects.size();
    const FollowedRedirect& last = trace.redirects.back();
    return " after " + std::to_string(count) + (count == 1 ? " redirect (" : " redirects (the last ") +
           std::to_string(last.status) + " to " + last.url + ")";
}

std::chrono::milliseconds redirect_time(const TransportTrace& trace) {
    std::chrono::milliseconds total{};
    for (const FollowedRedirect& hop : trace.redirects) total += hop.time;
    return total;
}

// The final reply was a redirect that a run does not follow: the transport refused it.
bool redirect_refused(const NetworkFacts& facts) {
    return is_redirect(facts.trace.status) && !facts.trace.location.empty() && facts.error &&
           !facts.trace.failed_step && !facts.rpc_error_reply;
}

// The status of a plain http call through a forward proxy, told apart by who sent it.
std::optional<CheckRow> proxy_answer_row(const NetworkFacts& facts, const std::string& elapsed) {
    const TransportTrace& trace = facts.trace;
    const unsigned status = trace.status;
    const std::string detail = "admin.test" + elapsed + ": " + status_line(status);
    if (status == 407)
        return CheckRow{kChecks[3], CheckStatus::Fail, detail + " from the proxy" + peer_said(trace),
                        credentials_hint(facts)};
    if (is_gateway_unreachable(status))
        return CheckRow{kChecks[3], CheckStatus::Fail,
                        detail + " from the proxy, asked for " + facts.endpoint.host_and_port() + peer_said(trace),
                        unreachable_hint(facts, status)};
    // A proxy asks for credentials with 407: a 401 is the gateway's, relayed.
    if (status == 401) return refused_row(facts, " (relayed by the proxy)");
    if (status == 403) {
        CheckRow row = refused_row(facts, " (from the proxy or the gateway)");
        row.hint = "if " + proxy_named(facts) + " sent it, its access rules must allow " +
                   facts.endpoint.host_and_port() +
                   " (or exempt the gateway in NO_PROXY); if the gateway did: " + row.hint;
        return row;
    }
    return std::nullopt;
}

CheckRow call_row(const NetworkFacts& facts) {
    const TransportTrace& trace = facts.trace;
    if (!facts.call_made) return {kChecks[3], CheckStatus::Skip, "needs a key file that loads", {}};
    if (failed_at(facts, TransportStep::Send) || failed_at(facts, TransportStep::Receive)) {
        std::string hint;
        if (trace.timed_out)
            hint =
                "the peer took the connection but did not answer in time: is it the gateway, and is timeout long "
                "enough?";
        else if (!trace.peer_excerpt.empty())
            hint = "the peer is not an HTTP server: it began with \"" + peer_words(trace.peer_excerpt) +
                   "\"; is the port in url the gateway's?";
        else
            hint =
                "the peer ended the exchange without an HTTP reply: if it speaks TLS, the url must begin with "
                "https://";
        return {kChecks[3], CheckStatus::Fail,
                "admin.test" + redirects_text(trace) + ": " + trace.reason + peer_said(trace), std::move(hint)};
    }
    if (trace.failed_step) return {kChecks[3], CheckStatus::Skip, "needs the connection", {}};
    const std::string elapsed = redirects_text(trace) + " in " + ms(trace.reply_time);
    if (redirect_refused(facts))
        return {kChecks[3], CheckStatus::Fail,
                "admin.test" + elapsed + ": " + status_line(trace.status) +
                    "; a run fails: " + (facts.error->cause().empty() ? facts.error->text() : facts.error->cause()),
                "set url to where the gateway's admin listener answers itself"};
    // Through a forward proxy, a plain http call's status may be the proxy's own.
    if (trace.proxy && !facts.https && trace.status != 200)
        if (auto row = proxy_answer_row(facts, elapsed)) return std::move(*row);
    if (trace.status == 401 || trace.status == 403) return refused_row(facts, {});
    if (facts.rpc_error_reply)
        return {kChecks[3], CheckStatus::Fail, "admin.test" + elapsed + ": " + peer_words(facts.error->text()),
                "the gateway itself refused the call with this code and message: its log tells why"};
    if (facts.error) {
        return {kChecks[3], CheckStatus::Fail,
                "admin.test" + elapsed + ": " + facts.error->text() + (trace.status != 200 ? peer_said(trace) : ""),
                "is url the gateway's admin listener? " + pasteable_command(facts.paste, "test", "debug") +
                    " shows the exchange"};
    }
    return {kChecks[3], CheckStatus::Ok, "admin.test answered 200 OK" + elapsed, {}};
}

CheckRow clock_row(const NetworkFacts& facts) {
    const TransportTrace& trace = facts.trace;
    if (trace.status == 0) return {kChecks[4], CheckStatus::Skip, "needs a reply from the gateway", {}};
    if (trace.date.empty()) return {kChecks[4], CheckStatus::Skip, "the reply carries no Date", {}};
    const auto offset = clock_offset(trace);
    if (!offset)
        return {kChecks[4], CheckStatus::Warn, "the reply's Date is not an HTTP date: " + peer_words(trace.date),
                "the gateway's replies should carry its clock's time"};
    const std::uint64_t allowed = accepted_difference(facts);
    const std::string difference =
        *offset == 0 ? "agrees with"
                     : std::to_string(std::llabs(*offset)) + " s " + (*offset < 0 ? "behind" : "ahead of");
    const std::string here = format_http_date(trace.received_at);
    const std::string detail = "the gateway's clock (its Date: " + trace.date + ") " +
                               std::string{*offset == 0 ? "" : "is "} + difference + " this host's (" + here +
                               "); it accepts " + std::to_string(allowed) + " s";
    CheckRow row{kChecks[4], CheckStatus::Ok, detail, {}};
    row.values = {number("difference_seconds", *offset),
                  number("accepted_seconds", static_cast<std::int64_t>(allowed))};
    if (static_cast<std::uint64_t>(std::llabs(*offset)) > allowed) {
        row.status = CheckStatus::Warn;
        row.hint = kClockHint;
    }
    return row;
}

struct StepTime {
    const char* name;
    std::chrono::milliseconds time;
};

// The steps an exchange that ended well went through, with their times.
std::vector<StepTime> step_times(const NetworkFacts& facts) {
    const TransportTrace& trace = facts.trace;
    std::vector<StepTime> steps;
    if (!trace.redirects.empty()) steps.push_back({"redirects", redirect_time(trace)});
    if (!trace.host_is_address) steps.push_back({"name resolution", trace.resolve_time});
    steps.push_back({"connection", trace.connect_time});
    if (trace.proxy && facts.https) steps.push_back({"tunnel", trace.tunnel_time});
    if (facts.https) steps.push_back({"TLS handshake", trace.handshake_time});
    if (facts.call_made) steps.push_back({"reply", trace.reply_time});
    return steps;
}

// The exchange got as far as it was meant to: a reply, or a ready connection without a key.
bool completed(const NetworkFacts& facts) {
    return !facts.trace.failed_step && (facts.call_made ? facts.trace.status != 0 : !facts.trace.connected_to.empty());
}

// A run bounds the whole exchange by the time-out, while the doctor gives each step its own:
// the row of the last step says whether the steps together stay within it.
void judge_total_time(const NetworkFacts& facts, std::vector<CheckRow>& rows) {
    if (!completed(facts)) return;
    const std::vector<StepTime> steps = step_times(facts);
    std::chrono::milliseconds total{};
    for (const StepTime& step : steps) total += step.time;
    const Duration timeout = facts.configuration.config.timeout;
    std::string parts;
    std::string slow;
    for (const StepTime& step : steps) {
        const std::string part = std::string{step.name} + " " + ms(step.time);
        parts += (parts.empty() ? "" : ", ") + part;
        if (step.time.count() > 0 && step.time * 4 >= total) slow += (slow.empty() ? "" : " and ") + part;
    }
    CheckRow& last = rows[facts.call_made ? 3 : facts.https ? 2 : 1];
    const bool over = !within_time_out(total, timeout);
    last.detail += "; " + ms(total) + " in all (" + parts + "), " + (over ? "over" : "within") + " the time-out of " +
                   seconds_text(timeout);
    if (!over) return;
    const std::string hint = "a run gives up after " + seconds_text(timeout) + "; the slow steps: " + slow +
                             "; raise timeout, or find what slows them";
    last.hint = last.status == CheckStatus::Fail ? last.hint + "; " + hint : hint;
    last.status = CheckStatus::Fail;
}

// Each check's time: the trace's for the steps that ended, and for the one that failed what is
// left of the whole exchange.
void note_times(const NetworkFacts& facts, std::vector<CheckRow>& rows) {
    const TransportTrace& trace = facts.trace;
    const std::chrono::milliseconds step[] = {trace.resolve_time, trace.connect_time + trace.tunnel_time,
                                              trace.handshake_time, trace.reply_time + redirect_time(trace),
                                              std::chrono::milliseconds{}};
    std::chrono::milliseconds before{};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].status == CheckStatus::Skip) continue;
        if (rows[i].status == CheckStatus::Fail && !completed(facts) && i != 4) {
            rows[i].time = std::max(facts.call_time - before, std::chrono::milliseconds{});
            continue;
        }
        rows[i].time = step[i];
        before += step[i];
    }
}

// The doctor's own bound ended the exchange: the check it cut short says so, not that the
// gateway was slow.
void note_cut_short(const NetworkFacts& facts, std::vector<CheckRow>& rows) {
    if (!facts.cut_short) return;
    for (CheckRow& row : rows) {
        if (row.status != CheckStatus::Fail) continue;
        row.detail = "cut short by the doctor's --max-time of " + facts.max_time_text + " after " +
                     ms(row.time.value_or(std::chrono::milliseconds{})) + " (" + row.detail + ")";
        row.hint = "the doctor's whole walk may take at most " + facts.max_time_text +
                   ": give it more with --max-time to see this step to its end";
        return;
    }
}

void add_values(const NetworkFacts& facts, std::vector<CheckRow>& rows) {
    const TransportTrace& trace = facts.trace;
    if (rows[0].status != CheckStatus::Skip)
        rows[0].values = {text_or_null("host", trace.peer_host), text_or_null("addresses", joined(trace.addresses))};
    if (rows[1].status != CheckStatus::Skip) {
        rows[1].values = {text_or_null("address", trace.connected_to), text_or_null("proxy", trace.proxy.value_or(""))};
        if (trace.proxy_status != 0) rows[1].values.push_back(number("proxy_status", trace.proxy_status));
    }
    if (rows[3].status != CheckStatus::Skip && trace.status != 0)
        rows[3].values = {number("http_status", trace.status),
                          number("redirects", static_cast<std::int64_t>(trace.redirects.size())),
                          text_or_null("proxy", trace.proxy.value_or(""))};
}

}  // namespace

bool within_time_out(std::chrono::milliseconds total, Duration timeout) {
    const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::seconds(timeout.seconds) + std::chrono::nanoseconds(timeout.nanoseconds));
    return total <= limit;
}

std::vector<CheckRow> network_rows(const NetworkFacts& facts) {
    std::vector<CheckRow> rows{resolution_row(facts), connection_row(facts), tls_row(facts), call_row(facts),
                               clock_row(facts)};
    judge_total_time(facts, rows);
    note_times(facts, rows);
    note_cut_short(facts, rows);
    add_values(facts, rows);
    return rows;
}

void append_skipped_network_rows(std::vector<CheckRow>& rows, std::string_view reason) {
    append_skipped(rows, {kChecks[0], kChecks[1], kChecks[2], kChecks[3], kChecks[4]}, reason);
}

}  // namespace admin_cli
