#include "cli/doctor_network.hpp"

#include "admin/http_date.hpp"
#include "core/ip_network.hpp"
#include "http/status_reason.hpp"
#include "tls/peer_certificate.hpp"
#include "tls/tls_trust.hpp"

#include <cstdlib>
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

std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (const auto& item : items) text += (text.empty() ? "" : ", ") + item;
    return text;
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

std::string connect_hint(const TransportTrace& trace) {
    if (trace.timed_out) return "nothing answered in time: a firewall may drop the packets, or the host is down";
    if (trace.error == std::errc::connection_refused)
        return "nothing listens there: is the gateway running, and is the port in url its listener's?";
    return "check the address in url and the route to it";
}

CheckRow connection_row(const NetworkFacts& facts) {
    const TransportTrace& trace = facts.trace;
    if (!reached(facts, TransportStep::Connect) || trace.peer_host.empty())
        return {kChecks[1], CheckStatus::Skip, "needs name resolution", {}};
    if (failed_at(facts, TransportStep::Connect))
        return {kChecks[1], CheckStatus::Fail, trace.connected_to + via(facts) + ": " + trace.reason,
                connect_hint(trace)};
    std::string detail = trace.connected_to + via(facts) + " in " + std::to_string(trace.connect_time.count()) + " ms";
    if (failed_at(facts, TransportStep::Tunnel))
        return {kChecks[1], CheckStatus::Fail, detail + "; CONNECT through it failed: " + trace.reason,
                "the proxy refused the tunnel: check its access rules, or exempt the gateway in NO_PROXY"};
    if (trace.proxy && facts.https) detail += "; the proxy opened a tunnel";
    return {kChecks[1], CheckStatus::Ok, detail, {}};
}

std::string certificate_text(const TransportTrace& trace) {
    if (!trace.certificate) return {};
    const PeerCertificate& certificate = *trace.certificate;
    return "; certificate subject " + certificate.subject + ", issuer " + certificate.issuer + ", valid until " +
           certificate.not_after;
}

std::string handshake_hint(const TransportTrace& trace) {
    if (!trace.verify_failed())
        return "the peer may not speak TLS there: if it serves plain HTTP, the url must begin with http://";
    if (names_other_host(trace.verify_result))
        return "the certificate does not name the host in url: use a name it carries, or reissue it";
    return "if the gateway's certificate comes from a private CA, name the CA's certificate in SSL_CERT_FILE (or a "
           "hashed directory in SSL_CERT_DIR)";
}

CheckRow tls_row(const NetworkFacts& facts) {
    const TransportTrace& trace = facts.trace;
    if (!facts.https) return {kChecks[2], CheckStatus::Skip, "not used: the url is http", {}};
    if (!reached(facts, TransportStep::Handshake) || trace.connected_to.empty())
        return {kChecks[2], CheckStatus::Skip, "needs the connection", {}};
    const std::string trust = "; trusted authorities from " + trust_source().description();
    if (failed_at(facts, TransportStep::Handshake))
        return {kChecks[2], CheckStatus::Fail, trace.reason + certificate_text(trace) + trust, handshake_hint(trace)};
    if (!trace.tls) return {kChecks[2], CheckStatus::Skip, "not reached", {}};
    return {kChecks[2],
            CheckStatus::Ok,
            trace.tls->version + ", " + trace.tls->cipher + certificate_text(trace) + trust,
            {}};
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
            "the gateway refused key " + facts.key_id + " or the address " + trace.local_address + ": " + status,
            std::move(hint)};
}

CheckRow call_row(const NetworkFacts& facts) {
    const TransportTrace& trace = facts.trace;
    if (!facts.call_made) return {kChecks[3], CheckStatus::Skip, "needs a key file that loads", {}};
    if (failed_at(facts, TransportStep::Send) || failed_at(facts, TransportStep::Receive)) {
        std::string hint = trace.timed_out
                               ? "the peer took the connection but did not answer in time: is it the gateway, "
                                 "and is timeout long enough?"
                               : "the peer ended the exchange without an HTTP reply: if it speaks TLS, the url must "
                                 "begin with https://";
        return {kChecks[3], CheckStatus::Fail, "admin.test: " + trace.reason, std::move(hint)};
    }
    if (trace.failed_step) return {kChecks[3], CheckStatus::Skip, "needs the connection", {}};
    const std::string elapsed = " in " + std::to_string(trace.reply_time.count()) + " ms";
    if (trace.status == 401 || trace.status == 403) return refused_row(facts);
    if (facts.error) {
        return {kChecks[3], CheckStatus::Fail, "admin.test" + elapsed + ": " + facts.error->text(),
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
        return {kChecks[4], CheckStatus::Warn, "the reply's Date is not an HTTP date: " + trace.date,
                "the gateway's replies should carry its clock's time"};
    using std::chrono::seconds;
    const long long offset = std::chrono::duration_cast<seconds>(*date - trace.received_at).count();
    const auto& admin = facts.configuration.gateway_admin;
    const std::uint64_t allowed = (admin ? admin->max_time_diff : kDefaultMaxTimeDiff).seconds;
    const std::string detail = "the gateway's clock is " + std::to_string(std::llabs(offset)) + " s " +
                               (offset < 0 ? "behind" : "ahead of") + " this host's (" + trace.date + "); it accepts " +
                               std::to_string(allowed) + " s";
    if (static_cast<std::uint64_t>(std::llabs(offset)) > allowed)
        return {kChecks[4], CheckStatus::Warn, detail,
                "set both clocks right (NTP): the gateway refuses signatures dated further off than it accepts"};
    return {kChecks[4], CheckStatus::Ok, detail, {}};
}

}  // namespace

std::vector<CheckRow> network_rows(const NetworkFacts& facts) {
    return {resolution_row(facts), connection_row(facts), tls_row(facts), call_row(facts), clock_row(facts)};
}

void append_skipped_network_rows(std::vector<CheckRow>& rows, std::string_view reason) {
    append_skipped(rows, {kChecks[0], kChecks[1], kChecks[2], kChecks[3], kChecks[4]}, reason);
}

}  // namespace admin_cli
