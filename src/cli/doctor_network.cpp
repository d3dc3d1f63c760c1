#include "cli/doctor_network.hpp"

#include "admin/http_date.hpp"
#include "cli/doctor_text.hpp"
#include "core/file_system.hpp"
#include "core/ip_network.hpp"
#include "http/http_transport.hpp"
#include "http/redirect_rule.hpp"
#include "http/status_reason.hpp"
#include "http/transport_failure.hpp"
#include "tls/peer_certificate.hpp"
#include "tls/tls_trust.hpp"

#include <cstdlib>
#include <system_error>
#include <variant>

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
    if (status == 407)
        return proxy_named(facts) + " asks for credentials (407): give them in its URL, http://user:password@host:port";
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

CheckRow tls_row(const NetworkFacts& facts) {
    const TransportTrace& trace = facts.trace;
    if (!facts.https) return {kChecks[2], CheckStatus::Skip, "not used: the url is http", {}};
    if (!reached(facts, TransportStep::Handshake) || trace.connected_to.empty())
        return {kChecks[2], CheckStatus::Skip, "needs the connection", {}};
    const TrustSource trust = trust_source();
    const std::string trust_text = "; trusted authorities from " + trust.description();
    if (failed_at(facts, TransportStep::Handshake))
        return {kChecks[2], CheckStatus::Fail, trace.reason + certificate_text(trace) + trust_text,
                handshake_hint(facts, trust)};
    if (!trace.tls) return {kChecks[2], CheckStatus::Skip, "not reached", {}};
    CheckRow row{kChecks[2],
                 CheckStatus::Ok,
                 trace.tls->version + ", " + trace.tls->cipher + " in " + ms(trace.handshake_time) +
                     certificate_text(trace) + trust_text,
                 {}};
    if (const auto missing = missing_trust_paths(trust); !missing.empty()) {
        row.status = CheckStatus::Warn;
        row.hint = joined(missing) + ", which does not exist: correct or unset it before it is needed";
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

CheckRow refused_row(const NetworkFacts& facts) {
    const TransportTrace& trace = facts.trace;
    const std::string status = status_line(trace.status);
    std::string hint =
        "the gateway verifies with the key file named in its [admin] section and admits only addresses in its "
        "allow list";
    if (const auto& admin = facts.configuration.gateway_admin) {
        hint += "; its file names " + facts.configuration.config.key_file.value_or(admin->key_file) + ", and " +
                allow_text(*admin, trace.local_address);
    }
    return {kChecks[3], CheckStatus::Fail,
            "the gateway refused key " + facts.key_id + " or the address " + trace.local_address + ": " + status +
                peer_said(trace),
            std::move(hint)};
}

// A redirect, judged by the rule a run follows it by.
CheckRow redirect_row(const NetworkFacts& facts, const std::string& elapsed) {
    const TransportTrace& trace = facts.trace;
    const std::string status = status_line(trace.status);
    const auto verdict = judge_redirect(facts.endpoint, trace.status, "POST", trace.location);
    if (const auto* refusal = std::get_if<RedirectRefusal>(&verdict))
        return {kChecks[3], CheckStatus::Fail,
                "admin.test" + elapsed + ": " + status + "; a run fails: " + refusal->cause,
                "set url to where the gateway's admin listener answers itself"};
    const Url& next = std::get<Url>(verdict);
    return {kChecks[3], CheckStatus::Warn,
            "admin.test" + elapsed + ": " + status + " to " + next.target + " on the same origin, which a run follows",
            "the doctor sends one request and did not follow it: `admin-cli test` checks the call there"};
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
        return {kChecks[3], CheckStatus::Fail, "admin.test: " + trace.reason + peer_said(trace), std::move(hint)};
    }
    if (trace.failed_step) return {kChecks[3], CheckStatus::Skip, "needs the connection", {}};
    const std::string elapsed = " in " + ms(trace.reply_time);
    // A run follows a redirect only when it names where to (see the transport).
    if (is_redirect(trace.status) && !trace.location.empty()) return redirect_row(facts, elapsed);
    // Through a proxy, a plain http call's status may be the proxy's own.
    if (trace.proxy && !facts.https && trace.status != 200)
        return {kChecks[3], CheckStatus::Fail,
                "admin.test" + elapsed + ": " + status_line(trace.status) + peer_said(trace),
                "the reply came through " + proxy_named(facts) + ", which may have sent " + status_line(trace.status) +
                    " itself: if so, check its rules, or exempt the gateway in NO_PROXY"};
    if (trace.status == 401 || trace.status == 403) return refused_row(facts);
    if (facts.rpc_error_reply)
        return {kChecks[3], CheckStatus::Fail, "admin.test" + elapsed + ": " + peer_words(facts.error->text()),
                "the gateway itself refused the call with this code and message: its log tells why"};
    if (facts.error) {
        return {kChecks[3], CheckStatus::Fail,
                "admin.test" + elapsed + ": " + facts.error->text() + (trace.status != 200 ? peer_said(trace) : ""),
                "is url the gateway's admin listener? `HOLVANE_LOG=debug admin-cli test` shows the exchange"};
    }
    return {kChecks[3], CheckStatus::Ok, "admin.test answered 200 OK" + elapsed, {}};
}

CheckRow clock_row(const NetworkFacts& facts) {
    const TransportTrace& trace = facts.trace;
    if (trace.status == 0) return {kChecks[4], CheckStatus::Skip, "needs a reply from the gateway", {}};
    if (trace.date.empty()) return {kChecks[4], CheckStatus::Skip, "the reply carries no Date", {}};
    const auto date = parse_http_date(trace.date);
    if (!date)
        return {kChecks[4], CheckStatus::Warn, "the reply's Date is not an HTTP date: " + peer_words(trace.date),
                "the gateway's replies should carry its clock's time"};
    using std::chrono::seconds;
    const long long offset = std::chrono::duration_cast<seconds>(*date - trace.received_at).count();
    const auto& admin = facts.configuration.gateway_admin;
    const std::uint64_t allowed = (admin ? admin->max_time_diff : kDefaultMaxTimeDiff).seconds;
    const std::string difference =
        offset == 0 ? "agrees with" : std::to_string(std::llabs(offset)) + " s " + (offset < 0 ? "behind" : "ahead of");
    const std::string detail = "the gateway's clock " + std::string{offset == 0 ? "" : "is "} + difference +
                               " this host's (" + trace.date + "); it accepts " + std::to_string(allowed) + " s";
    if (static_cast<std::uint64_t>(std::llabs(offset)) > allowed)
        return {kChecks[4], CheckStatus::Warn, detail,
                "set both clocks right (NTP): the gateway refuses signatures dated further off than it accepts"};
    return {kChecks[4], CheckStatus::Ok, detail, {}};
}

struct StepTime {
    const char* name;
    std::chrono::milliseconds time;
};

// The steps an exchange that ended well went through, with their times.
std::vector<StepTime> step_times(const NetworkFacts& facts) {
    const TransportTrace& trace = facts.trace;
    std::vector<StepTime> steps;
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
    const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::seconds(timeout.seconds) + std::chrono::nanoseconds(timeout.nanoseconds));
    std::string parts;
    std::string slow;
    for (const StepTime& step : steps) {
        const std::string part = std::string{step.name} + " " + ms(step.time);
        parts += (parts.empty() ? "" : ", ") + part;
        if (step.time.count() > 0 && step.time * 4 >= total) slow += (slow.empty() ? "" : " and ") + part;
    }
    CheckRow& last = rows[facts.call_made ? 3 : facts.https ? 2 : 1];
    const bool over = total > limit;
    last.detail += "; " + ms(total) + " in all (" + parts + "), " + (over ? "over" : "within") + " the time-out of " +
                   seconds_text(timeout);
    if (!over) return;
    const std::string hint = "a run gives up after " + seconds_text(timeout) + "; the slow steps: " + slow +
                             "; raise timeout, or find what slows them";
    last.hint = last.status == CheckStatus::Fail ? last.hint + "; " + hint : hint;
    last.status = CheckStatus::Fail;
}

}  // namespace

std::vector<CheckRow> network_rows(const NetworkFacts& facts) {
    std::vector<CheckRow> rows{resolution_row(facts), connection_row(facts), tls_row(facts), call_row(facts),
                               clock_row(facts)};
    judge_total_time(facts, rows);
    return rows;
}

void append_skipped_network_rows(std::vector<CheckRow>& rows, std::string_view reason) {
    append_skipped(rows, {kChecks[0], kChecks[1], kChecks[2], kChecks[3], kChecks[4]}, reason);
}

}  // namespace admin_cli
