// The doctor's network rows from hand-built traces: each row and hint is chosen on the trace's
// values (the system's error, OpenSSL's verdict, the reply's status and date), whatever words the
// reason carries.

#include "cli/doctor_network.hpp"

#include "core/ip_network.hpp"
#include "http/status_reason.hpp"

#include <gtest/gtest.h>
#include <openssl/x509_vfy.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace admin_cli {
namespace {

using namespace std::chrono_literals;

// The rows in the order network_rows returns them. The later tests pick single rows by these
// positions: 1 is the connection, 2 is TLS and 3 is the admin call.
constexpr const char* kChecks[] = {"name resolution", "connection", "TLS", "admin call", "clock"};
// Ends the detail of a TLS row and matches the SSL_CERT_FILE value that SetUp puts into the
// environment.
constexpr const char* kTrust = "; trusted authorities from SSL_CERT_FILE (/dev/null)";
// Spells out the certificate built in connected(); a change to its names or dates there must be
// made here too.
constexpr const char* kCertificateText =
    "; certificate subject CN=gateway.test, issuer CN=Test CA, for gateway.test, 192.0.2.10, valid from Dec 16 "
    "21:00:00 2025 GMT until Dec 16 21:00:00 2026 GMT";
// The steps of a call answered over TLS (see answered()), well within the default 10 s.
constexpr const char* kCallTimes =
    "; 15 ms in all (name resolution 0 ms, connection 3 ms, TLS handshake 0 ms, reply 12 ms), within the time-out "
    "of 10 s";
// 2023-11-14T22:13:20Z, when the reply's head arrived.
const std::chrono::system_clock::time_point kReceivedAt{1700000000s};

// The gateway's host resolved and connected to.
TransportTrace connected() {
    // The common starting point: one address, a connection made in 3 ms and a certificate seen. No
    // step has failed and there is no reply yet; the helpers below change just the values their
    // case needs.
    TransportTrace trace;
    trace.peer_host = "gateway.test";
    trace.addresses = {"192.0.2.10"};
    trace.connected_to = "192.0.2.10:8443";
    trace.local_address = "192.0.2.1";
    trace.connect_time = 3ms;
    trace.certificate = PeerCertificate{"CN=gateway.test",
                                        "CN=Test CA",
                                        "Dec 16 21:00:00 2026 GMT",
                                        "Dec 16 21:00:00 2025 GMT",
                                        {"gateway.test", "192.0.2.10"},
                                        std::nullopt,
                                        std::nullopt};
    return trace;
}

// Takes the trace by value and hands the altered copy back, so calls can be nested and the
// caller's own trace changes only if the result is assigned to it.
TransportTrace failed(TransportTrace trace, TransportStep step, std::string reason) {
    trace.failed_step = step;
    trace.reason = std::move(reason);
    return trace;
}

// A connection that was never made has no certificate and no local address, so both are removed.
// The address tried stays, because the connection row names it. Error code and words are separate
// arguments so that a case can make them disagree.
TransportTrace refused_connection(std::errc error, std::string reason) {
    TransportTrace trace = failed(connected(), TransportStep::Connect, std::move(reason));
    trace.certificate.reset();
    trace.local_address.clear();
    trace.error = std::make_error_code(error);
    return trace;
}

// A time-out has its own flag, which the hint about nothing answering in time goes with; the error
// code says only that the operation was cancelled.
TransportTrace timed_out_connecting() {
    TransportTrace trace = refused_connection(std::errc::operation_canceled, "timed out after 2 s");
    trace.timed_out = true;
    return trace;
}

// Pairs OpenSSL's verdict with OpenSSL's own words for it, as a failed handshake would. The
// certificate stays in the trace because the row describes it even when it is refused.
TransportTrace refused_certificate(long verify_result) {
    TransportTrace trace =
        failed(connected(), TransportStep::Handshake,
               std::string{"certificate verify failed: "} + X509_verify_cert_error_string(verify_result));
    trace.verify_result = verify_result;
    return trace;
}

// A reply came over TLS with `status`, dated `date`.
TransportTrace answered(unsigned status, std::string date) {
    // Builds on connected(), so the total is 3 ms for the connection plus 12 ms for the reply, the
    // 15 ms in kCallTimes. The arrival time is fixed, which lets the clock row compare the reply's
    // date without reading this machine's clock.
    TransportTrace trace = connected();
    trace.tls = TlsSession{"TLSv1.3", "TLS_AES_256_GCM_SHA384"};
    trace.status = status;
    trace.date = std::move(date);
    trace.received_at = kReceivedAt;
    trace.reply_time = 12ms;
    return trace;
}

// A configuration with only a url and a key file. It says nothing of the gateway's allow list or
// accepted time difference, so the rows fall back to the default of 300 s and give the general
// hint on a refused key.
LoadedConfiguration client_file() {
    LoadedConfiguration loaded;
    loaded.config.url = "https://gateway.test:8443";
    loaded.config.key_file = "/etc/holvane/admin.key";
    return loaded;
}

// The gateway's own file, read on the gateway's host: its admin section is known.
LoadedConfiguration gateway_file(const char* allow, Duration max_time_diff = kDefaultMaxTimeDiff) {
    // Adds to the client file what only the gateway's own file tells: the allowed network and the
    // accepted time difference. The expected rows then say whether the local address is in the
    // allow list and judge the clock by this limit.
    LoadedConfiguration loaded = client_file();
    loaded.shape = ConfigShape::Gateway;
    loaded.file = "/etc/holvane/config.toml";
    loaded.gateway_admin = AdminConfig{"admin.key", {parse_ip_network(allow)}, max_time_diff};
    return loaded;
}

// The url the calls go to; hints that speak of the gateway as a target take its host and port, as
// in gateway.test:8443.
Url kEndpoint() {
    return parse_url("https://gateway.test:8443/.holvane/rpc.admin");
}

// What one row must show. Status and detail are compared whole, while the hint needs only to
// contain the given words, so its surrounding text may change without touching the table.
struct Row {
    CheckStatus status;
    std::string detail;
    std::string hint;  // words the hint must hold; empty: no hint
};

// The rows for steps that went well in connected() and answered(), shared by the cases so that
// each one spells out just the row it is about.
const Row kResolved{CheckStatus::Ok, "gateway.test: 192.0.2.10", {}};
const Row kConnected{CheckStatus::Ok, "192.0.2.10:8443 in 3 ms", {}};
// The handshake takes 0 ms because the helpers set no time for it.
const Row kTlsOk{
    CheckStatus::Ok, std::string{"TLSv1.3, TLS_AES_256_GCM_SHA384 in 0 ms"} + kCertificateText + kTrust, {}};
// A failed step leaves the later ones skipped, not failed. TLS and the admin call give the same
// reason, and the call keeps it even when the connection stood and the handshake was what failed.
const Row kTlsSkipped{CheckStatus::Skip, "needs the connection", {}};
const Row kCallSkipped{CheckStatus::Skip, "needs the connection", {}};
// The clock can be judged only from the date in a reply, so this row is skipped in each case that
// ends before one arrives.
const Row kClockSkipped{CheckStatus::Skip, "needs a reply from the gateway", {}};
const Row kCallOk{CheckStatus::Ok, std::string{"admin.test answered 200 OK in 12 ms"} + kCallTimes, {}};

// Parts of hints that more than one case may need. They are long enough to tell one hint from
// another, which matters because the test searches for them inside the row's hint.
constexpr const char* kNothingListens = "nothing listens there";
constexpr const char* kCheckTheRoute = "check the address in url and the route to it";
constexpr const char* kNameTheHost = "the certificate does not name the host in url";
constexpr const char* kNameTheCa = "SSL_CERT_FILE (/dev/null) do not vouch for this certificate";
constexpr const char* kRefusedKey =
    "the gateway verifies with the key file named in its [admin] section and admits only addresses in its allow "
    "list";

// One trace with the configuration it is judged under and the five rows expected from it, in the
// order of kChecks.
struct Case {
    const char* name;
    TransportTrace trace;
    LoadedConfiguration configuration;
    std::array<Row, 5> rows;
};

// The trust source is read from the environment when the rows are made.
class DoctorNetworkRows : public ::testing::Test {
  protected:
    // Clears SSL_CERT_DIR as well, so that a value in the developer's or build machine's
    // environment does not alter the trust text. TearDown removes the file setting again for the
    // tests that run later in the same process.
    void SetUp() override {
        ::setenv("SSL_CERT_FILE", "/dev/null", 1);
        ::unsetenv("SSL_CERT_DIR");
    }
    void TearDown() override { ::unsetenv("SSL_CERT_FILE"); }
};

TEST_F(DoctorNetworkRows, ChooseOnTheTracesValues) {
    // Opens the admin call row for a 401 or 403. It names both the key and the local address,
    // because the status alone does not tell which of the two was refused.
    const std::string refused = "the gateway refused key KEYID or the address 192.0.2.1: ";
    // Opens the clock rows that report a difference. A date of 22:20:00 against an arrival at
    // 22:13:20 is 400 s ahead: a warning under the default 300 s, but fine where the gateway
    // accepts 600 s. The limit itself still passes, so 300 s is Ok and 301 s is a warning, whether
    // the gateway is ahead or behind.
    const std::string clock = "the gateway's clock ";
    // Several cases come in pairs that differ in one value, to show which value picks the hint.
    // The two refusals share their words but not their error code, and the mismatch verdicts share
    // a word although only the host name and address ones blame the url's host.
    const Case cases[] = {
        {"connection refused",
         refused_connection(std::errc::connection_refused, "Connection refused"),
         client_file(),
         {kResolved, Row{CheckStatus::Fail, "192.0.2.10:8443: Connection refused", kNothingListens}, kTlsSkipped,
          kCallSkipped, kClockSkipped}},
        // The hint follows the error, not words that look like it.
        {"other connection error worded like a refusal",
         refused_connection(std::errc::host_unreachable, "Connection refused"),
         client_file(),
         {kResolved, Row{CheckStatus::Fail, "192.0.2.10:8443: Connection refused", kCheckTheRoute}, kTlsSkipped,
          kCallSkipped, kClockSkipped}},
        {"timed out",
         timed_out_connecting(),
         client_file(),
         {kResolved, Row{CheckStatus::Fail, "192.0.2.10:8443: timed out after 2 s", "nothing answered in time"},
          kTlsSkipped, kCallSkipped, kClockSkipped}},
        {"host name mismatch",
         refused_certificate(X509_V_ERR_HOSTNAME_MISMATCH),
         client_file(),
         {kResolved, kConnected,
          Row{CheckStatus::Fail,
              std::string{"certificate verify failed: hostname mismatch"} + kCertificateText + kTrust, kNameTheHost},
          kCallSkipped, kClockSkipped}},
        {"address mismatch",
         refused_certificate(X509_V_ERR_IP_ADDRESS_MISMATCH),
         client_file(),
         {kResolved, kConnected,
          Row{CheckStatus::Fail,
              std::string{"certificate verify failed: IP address mismatch"} + kCertificateText + kTrust, kNameTheHost},
          kCallSkipped, kClockSkipped}},
        // OpenSSL's words hold "mismatch", but the certificate names the right host.
        {"key identifier mismatch",
         refused_certificate(X509_V_ERR_AKID_SKID_MISMATCH),
         client_file(),
         {kResolved, kConnected,
          Row{CheckStatus::Fail,
              std::string{"certificate verify failed: authority and subject key identifier mismatch"} +
                  kCertificateText + kTrust,
              kNameTheCa},
          kCallSkipped, kClockSkipped}},
        {"expired certificate",
         refused_certificate(X509_V_ERR_CERT_HAS_EXPIRED),
         client_file(),
         {kResolved, kConnected,
          Row{CheckStatus::Fail,
              std::string{"certificate verify failed: certificate has expired"} + kCertificateText + kTrust,
              "the certificate expired Dec 16 21:00:00 2026 GMT: renew it on the gateway, or if that date is still to "
              "come, correct this machine's clock"},
          kCallSkipped, kClockSkipped}},
        {"certificate not yet valid",
         refused_certificate(X509_V_ERR_CERT_NOT_YET_VALID),
         client_file(),
         {kResolved, kConnected,
          Row{CheckStatus::Fail,
              std::string{"certificate verify failed: certificate is not yet valid"} + kCertificateText + kTrust,
              "valid only from Dec 16 21:00:00 2025 GMT: correct this machine's clock"},
          kCallSkipped, kClockSkipped}},
        {"host name mismatch, url from the gateway's listener",
         refused_certificate(X509_V_ERR_HOSTNAME_MISMATCH),
         gateway_file("192.0.2.0/24"),
         {kResolved, kConnected,
          Row{CheckStatus::Fail,
              std::string{"certificate verify failed: hostname mismatch"} + kCertificateText + kTrust,
              "the url comes from the bind of the first [[listener]] in /etc/holvane/config.toml, gateway.test, "
              "which the certificate does not name (it names gateway.test, 192.0.2.10): bind that listener to a "
              "name it carries, or name the gateway that way in a client file's url (-c)"},
          kCallSkipped, kClockSkipped}},
        {"not TLS",
         [] {
             // A peer that speaks first in another protocol fails the handshake, and its opening
             // bytes are kept as the excerpt. The hint quotes them as they came, line ending
             // included. The lambda is called on the spot because the trace needs one field more
             // than the helpers set.
             TransportTrace trace = failed(connected(), TransportStep::Handshake, "wrong version number");
             trace.peer_excerpt = "SSH-2.0-OpenSSH_9.2\r\n";
             return trace;
         }(),
         client_file(),
         {kResolved, kConnected,
          Row{CheckStatus::Fail, std::string{"wrong version number"} + kCertificateText + kTrust,
              "the peer may not speak TLS there (it began with \"SSH-2.0-OpenSSH_9.2\r\n\")"},
          kCallSkipped, kClockSkipped}},
        {"not HTTP",
         [] {
             // Status 0 and an empty date stand for a reply that could not be read. TLS had
             // already succeeded, so that row stays Ok and the failure falls on the admin call;
             // without a date the clock row is skipped.
             TransportTrace trace = answered(0, "");
             trace = failed(trace, TransportStep::Receive, "bad version");
             trace.peer_excerpt = "SSH-2.0-OpenSSH_9.2\r\n";
             return trace;
         }(),
         client_file(),
         {kResolved, kConnected, kTlsOk,
          Row{CheckStatus::Fail, "admin.test: bad version, \"SSH-2.0-OpenSSH_9.2\r\n\"",
              "the peer is not an HTTP server: it began with \"SSH-2.0-OpenSSH_9.2\r\n\""},
          kClockSkipped}},
        {"proxy down",
         [] {
             // The same refusal as in the first case, but the address that refused belongs to the
             // proxy. The hint must therefore speak of the proxy and its variable and not of the
             // gateway's listener, and the first two rows name the proxy beside the address.
             TransportTrace trace = refused_connection(std::errc::connection_refused, "Connection refused");
             trace.proxy = "http://proxy.test:3128/";
             return trace;
         }(),
         client_file(),
         {Row{CheckStatus::Ok, "gateway.test (the proxy http://proxy.test:3128/): 192.0.2.10", {}},
          Row{CheckStatus::Fail, "192.0.2.10:8443 (the proxy http://proxy.test:3128/): Connection refused",
              "nothing answers at the proxy http://proxy.test:3128/ from HTTPS_PROXY: start it, correct HTTPS_PROXY, "
              "or exempt the gateway in NO_PROXY"},
          kTlsSkipped, kCallSkipped, kClockSkipped}},
        {"proxy asks for credentials",
         [] {
             // The proxy was reached, so the row still gives the 3 ms, but it fails because
             // CONNECT did. TLS needs the tunnel and is skipped. A 407 leads to the hint on
             // credentials.
             TransportTrace trace = failed(connected(), TransportStep::Tunnel, "the proxy did not open the tunnel");
             trace.proxy = "http://proxy.test:3128/";
             trace.proxy_status = 407;
             return trace;
         }(),
         client_file(),
         {Row{CheckStatus::Ok, "gateway.test (the proxy http://proxy.test:3128/): 192.0.2.10", {}},
          Row{CheckStatus::Fail,
              "192.0.2.10:8443 (the proxy http://proxy.test:3128/) in 3 ms; CONNECT through it failed: the proxy did "
              "not open the tunnel (it answered 407 Proxy Authentication Required)",
              "the proxy http://proxy.test:3128/ from HTTPS_PROXY asks for credentials (407)"},
          kTlsSkipped, kCallSkipped, kClockSkipped}},
        {"proxy refused the tunnel",
         [] {
             // The same step as the 407 case with another status: a 403 is a refusal of this
             // target, so the hint names the gateway's host and port. The proxy url has no
             // trailing slash here and is shown exactly as given.
             TransportTrace trace = failed(connected(), TransportStep::Tunnel, "the proxy did not open the tunnel");
             trace.proxy = "http://proxy.test:3128";
             trace.proxy_status = 403;
             return trace;
         }(),
         client_file(),
         {Row{CheckStatus::Ok, "gateway.test (the proxy http://proxy.test:3128): 192.0.2.10", {}},
          Row{CheckStatus::Fail,
              "192.0.2.10:8443 (the proxy http://proxy.test:3128) in 3 ms; CONNECT through it failed: the proxy did "
              "not open the tunnel (it answered 403 Forbidden)",
              "the proxy http://proxy.test:3128 from HTTPS_PROXY refused the tunnel to gateway.test:8443 with 403 "
              "Forbidden"},
          kTlsSkipped, kCallSkipped, kClockSkipped}},
        {"401, the gateway's file read, address allowed",
         [] {
             // The excerpt is the reply's body and is quoted after the status. The date equals the
             // fixed arrival time, so the clock row finds no difference. With the gateway's file
             // known, the hint can add that the address is allowed, which leaves the key as the
             // thing to look at.
             TransportTrace trace = answered(401, "Tue, 14 Nov 2023 22:13:20 GMT");
             trace.peer_excerpt = "unknown keyid";
             return trace;
         }(),
         gateway_file("192.0.2.0/24"),
         {kResolved, kConnected, kTlsOk,
          Row{CheckStatus::Fail, refused + "401 Unauthorized, \"unknown keyid\"" + kCallTimes,
              std::string{kRefusedKey} + "; its file names /etc/holvane/admin.key, and 192.0.2.1 is in its allow list"},
          Row{CheckStatus::Ok,
              "the gateway's clock (its Date: Tue, 14 Nov 2023 22:13:20 GMT) agrees with this host's (Tue, 14 Nov 2023 "
              "22:13:20 GMT); it accepts 300 s",
              {}}}},
        {"403, the gateway's file read, address not allowed",
         answered(403, "Tue, 14 Nov 2023 22:13:20 GMT"),
         gateway_file("10.0.0.0/8"),
         {kResolved, kConnected, kTlsOk,
          Row{CheckStatus::Fail, refused + "403 Forbidden" + kCallTimes,
              "its file names /etc/holvane/admin.key, and 192.0.2.1 is not in its allow list"},
          Row{CheckStatus::Ok,
              "the gateway's clock (its Date: Tue, 14 Nov 2023 22:13:20 GMT) agrees with this host's (Tue, 14 Nov 2023 "
              "22:13:20 GMT); it accepts 300 s",
              {}}}},
        {"401, a client file",
         answered(401, "Tue, 14 Nov 2023 22:13:20 GMT"),
         client_file(),
         {kResolved, kConnected, kTlsOk, Row{CheckStatus::Fail, refused + "401 Unauthorized" + kCallTimes, kRefusedKey},
          Row{CheckStatus::Ok,
              "the gateway's clock (its Date: Tue, 14 Nov 2023 22:13:20 GMT) agrees with this host's (Tue, 14 Nov 2023 "
              "22:13:20 GMT); it accepts 300 s",
              {}}}},
        {"clock past max_time_diff",
         answered(200, "Tue, 14 Nov 2023 22:20:00 GMT"),
         gateway_file("192.0.2.0/24"),
         {kResolved, kConnected, kTlsOk, kCallOk,
          Row{CheckStatus::Warn,
              clock + "(its Date: Tue, 14 Nov 2023 22:20:00 GMT) is 400 s ahead of this host's (Tue, 14 Nov 2023 "
                      "22:13:20 GMT); it accepts 300 s",
              "set both clocks right (NTP)"}}},
        {"clock within the gateway's own max_time_diff",
         answered(200, "Tue, 14 Nov 2023 22:20:00 GMT"),
         gateway_file("192.0.2.0/24", {600, 0}),
         {kResolved, kConnected, kTlsOk, kCallOk,
          Row{CheckStatus::Ok,
              clock + "(its Date: Tue, 14 Nov 2023 22:20:00 GMT) is 400 s ahead of this host's (Tue, 14 Nov 2023 "
                      "22:13:20 GMT); it accepts 600 s",
              {}}}},
        {"clock at the default max_time_diff",
         answered(200, "Tue, 14 Nov 2023 22:18:20 GMT"),
         client_file(),
         {kResolved, kConnected, kTlsOk, kCallOk,
          Row{CheckStatus::Ok,
              clock + "(its Date: Tue, 14 Nov 2023 22:18:20 GMT) is 300 s ahead of this host's (Tue, 14 Nov 2023 "
                      "22:13:20 GMT); it accepts 300 s",
              {}}}},
        {"clock one second past the default",
         answered(200, "Tue, 14 Nov 2023 22:08:19 GMT"),
         client_file(),
         {kResolved, kConnected, kTlsOk, kCallOk,
          Row{CheckStatus::Warn,
              clock + "(its Date: Tue, 14 Nov 2023 22:08:19 GMT) is 301 s behind this host's (Tue, 14 Nov 2023 "
                      "22:13:20 GMT); it accepts 300 s",
              "set both clocks right (NTP)"}}},
        {"clock behind, within the default",
         answered(200, "Tue, 14 Nov 2023 22:11:40 GMT"),
         client_file(),
         {kResolved, kConnected, kTlsOk, kCallOk,
          Row{CheckStatus::Ok,
              clock + "(its Date: Tue, 14 Nov 2023 22:11:40 GMT) is 100 s behind this host's (Tue, 14 Nov 2023 "
                      "22:13:20 GMT); it accepts 300 s",
              {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<CoreError> error;
        // A reply with one of these statuses makes the call fail, so the facts carry that error as
        // well. The other cases pass none: their trace already holds the failed step, or the reply
        // was a 200.
        if (c.trace.status == 401 || c.trace.status == 403)
            error = CoreError::failed("Unexpected response status: " + status_line(c.trace.status));
        // The first flag is the place where the next test passes its https value; here the gateway
        // is always reached over TLS. The last value is the name of the variable that hints about
        // a proxy quote.
        const NetworkFacts facts{c.trace, true, true, error, "KEYID", c.configuration, kEndpoint(), "HTTPS_PROXY"};
        const std::vector<CheckRow> rows = network_rows(facts);
        // Stops the test on a wrong count, since the loop below uses the same index on the case's
        // array of five.
        ASSERT_EQ(rows.size(), 5u);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(kChecks[i]);
            const Row& expected = c.rows[i];
            EXPECT_EQ(rows[i].check, kChecks[i]);
            EXPECT_EQ(rows[i].status, expected.status);
            EXPECT_EQ(rows[i].detail, expected.detail);
            // Searching for an empty string always succeeds, so a row that should have no hint is
            // compared with "" instead.
            if (expected.hint.empty())
                EXPECT_EQ(rows[i].hint, "");
            else
                EXPECT_NE(rows[i].hint.find(expected.hint), std::string::npos) << rows[i].hint;
        }
    }
}

// The admin call row, and the hint it must hold, for replies judged as a run would judge them.
TEST_F(DoctorNetworkRows, JudgeTheCallAsARunWould) {
    // About a million characters (2 to the power of 20), used to show that a long message from the
    // gateway is shortened. "RPC Error -32000: " takes 18 of the 200 characters kept, so 182 of
    // these remain, followed by an ellipsis.
    const std::string huge(1 << 20, 'x');
    // One reply, the error a run would report for it and the admin call row that must follow. The
    // two flags at the end have defaults, so that only the cases about RPC errors or proxy
    // credentials need to give them.
    struct CallCase {
        const char* name;
        TransportTrace trace;
        std::optional<CoreError> error;
        bool https;
        Duration timeout;
        CheckStatus status;
        std::string detail;  // the row's detail, whole
        std::string hint;    // words the hint must hold
        bool rpc_error_reply = false;
        bool proxy_credentials = false;
    };
    // Applies a change to its own copy of a trace and returns it, which lets a case be written as
    // a single expression inside the table.
    const auto with = [](TransportTrace trace, auto change) {
        change(trace);
        return trace;
    };
    // A reply to a plain http call sent through a forward proxy. There is no tunnel in this form,
    // so the proxy can answer by itself or relay the gateway's reply, and the rows have to tell
    // the two apart by status.
    const auto through_proxy = [&](unsigned status, std::string words) {
        return with(answered(status, ""), [&](TransportTrace& t) {
            t.proxy = "http://proxy.test:3128/";
            // Plain http has no TLS session. The cases that use this helper set https to false as
            // well, and their list of times has no TLS handshake in it.
            t.tls.reset();
            t.peer_excerpt = words;
        });
    };
    // Same scheme, host and port as the endpoint with another path, so a redirect to it counts as
    // same-origin and is followed.
    constexpr const char* kElsewhere = "https://gateway.test:8443/elsewhere/.holvane/rpc.admin";
    // The times of an answered call without TLS: 3 ms for the connection and 12 ms for the reply
    // still make 15 ms.
    constexpr const char* kHttpCallTimes =
        "; 15 ms in all (name resolution 0 ms, connection 3 ms, reply 12 ms), within the time-out of 10 s";
    // Opens the detail of failures that are not a refusal of the key or address; those begin with
    // the words about the key instead.
    const std::string elapsed = "admin.test in 12 ms: ";
    // The status of the row depends on more than the reply. A 200 still fails when the steps add
    // up to more than the time-out: 3 ms and 9997 ms make exactly 10000 ms and pass, while 9998 ms
    // makes 10001 ms and fails. A 200 also fails when its body is a JSON-RPC error.
    const CallCase cases[] = {
        {"same-origin 307 followed to a 200",
         with(answered(200, ""),
              [](TransportTrace& t) {
                  // The time spent on the redirect counts towards the total: 5 ms, 3 ms and 12 ms
                  // make the 20 ms shown, while "in 12 ms" covers the final reply alone.
                  t.redirects = {{307, kElsewhere, 5ms}};
              }),
         std::nullopt,
         true,
         {10, 0},
         CheckStatus::Ok,
         std::string{"admin.test answered 200 OK after 1 redirect (307 to "} + kElsewhere +
             ") in 12 ms; 20 ms in all (redirects 5 ms, name resolution 0 ms, connection 3 ms, TLS handshake 0 ms, "
             "reply 12 ms), within the time-out of 10 s",
         ""},
        // The run follows it and fails on the final reply: so does the doctor.
        {"same-origin 307 followed to a 500",
         with(answered(500, ""),
              [](TransportTrace& t) {
                  // The trace holds the status of the last reply, 500, and lists the 307
                  // separately, so the row reports the failure of the reply the run ended on.
                  t.redirects = {{307, kElsewhere, 5ms}};
              }),
         CoreError::failed("Unexpected response status: 500 Internal Server Error"),
         true,
         {10, 0},
         CheckStatus::Fail,
         std::string{"admin.test after 1 redirect (307 to "} + kElsewhere +
             ") in 12 ms: Unexpected response status: 500 Internal Server Error; 20 ms in all (redirects 5 ms, name "
             "resolution 0 ms, connection 3 ms, TLS handshake 0 ms, reply 12 ms), within the time-out of 10 s",
         "`HOLVANE_LOG=debug admin-cli test` shows the exchange"},
        {"307 to another origin, which a run refuses",
         with(answered(307, ""), [](TransportTrace& t) { t.location = "https://other.test/.holvane/rpc.admin"; }),
         CoreError::failed("error following redirect for url (https://gateway.test:8443/.holvane/rpc.admin)")
             .with_cause("holvane::rpc",
                         "the 307 reply redirects to https://other.test; only redirects within "
                         "https://gateway.test:8443 are followed"),
         true,
         {10, 0},
         CheckStatus::Fail,
         elapsed +
             "307 Temporary Redirect; a run fails: the 307 reply redirects to https://other.test; only redirects "
             "within https://gateway.test:8443 are followed" +
             kCallTimes,
         "set url to where the gateway's admin listener answers itself"},
        // Steps that add up to the time-out exactly are within it, as the run's one deadline is.
        {"steps adding up to exactly the time-out",
         with(answered(200, ""), [](TransportTrace& t) { t.reply_time = 9997ms; }),
         std::nullopt,
         true,
         {10, 0},
         CheckStatus::Ok,
         "admin.test answered 200 OK in 9997 ms; 10000 ms in all (name resolution 0 ms, connection 3 ms, TLS "
         "handshake 0 ms, reply 9997 ms), within the time-out of 10 s",
         ""},
        {"steps one millisecond over the time-out",
         with(answered(200, ""), [](TransportTrace& t) { t.reply_time = 9998ms; }),
         std::nullopt,
         true,
         {10, 0},
         CheckStatus::Fail,
         "admin.test answered 200 OK in 9998 ms; 10001 ms in all (name resolution 0 ms, connection 3 ms, TLS "
         "handshake 0 ms, reply 9998 ms), over the time-out of 10 s",
         "a run gives up after 10 s"},
        {"401 whose body names the date: the clock first",
         with(answered(401, "Tue, 14 Nov 2023 22:13:20 GMT"),
              [](TransportTrace& t) { t.peer_excerpt = "signature check failed: date too far from now\n"; }),
         CoreError::failed("Unexpected response status: 401 Unauthorized"),
         true,
         {10, 0},
         CheckStatus::Fail,
         "the gateway refused key KEYID or the address 192.0.2.1: 401 Unauthorized, \"signature check failed: date "
         "too far from now\n\"" +
             std::string{kCallTimes},
         std::string{"set both clocks right (NTP): the gateway refuses signatures dated further off than it accepts "
                     "(see the clock row); else: "} +
             kRefusedKey},
        {"401 while the clocks differ beyond max_time_diff: the clock first",
         answered(401, "Tue, 14 Nov 2023 22:20:00 GMT"),
         CoreError::failed("Unexpected response status: 401 Unauthorized"),
         true,
         {10, 0},
         CheckStatus::Fail,
         "the gateway refused key KEYID or the address 192.0.2.1: 401 Unauthorized" + std::string{kCallTimes},
         "set both clocks right (NTP)"},
        {"JSON-RPC error with a huge message",
         answered(200, ""),
         CoreError::failed("RPC Error -32000: " + huge),
         true,
         {10, 0},
         CheckStatus::Fail,
         elapsed + "RPC Error -32000: " + huge.substr(0, 200 - 18) + "\u2026" + kCallTimes,
         "the gateway itself refused the call with this code and message",
         true},
        // Through a forward proxy: its own answers, told apart from the gateway's relayed ones.
        {"an HTTP proxy's own 502: the gateway unreachable from it",
         through_proxy(502, "<html>Bad Gateway</html>"),
         CoreError::failed("Unexpected response status: 502 Bad Gateway"),
         false,
         {10, 0},
         CheckStatus::Fail,
         elapsed + "502 Bad Gateway from the proxy, asked for gateway.test:8443, \"<html>Bad Gateway</html>\"" +
             kHttpCallTimes,
         "the proxy http://proxy.test:3128/ from HTTPS_PROXY could not reach gateway.test:8443 (502 Bad Gateway)"},
        {"an HTTP proxy's 504",
         through_proxy(504, ""),
         CoreError::failed("Unexpected response status: 504 Gateway Timeout"),
         false,
         {10, 0},
         CheckStatus::Fail,
         elapsed + "504 Gateway Timeout from the proxy, asked for gateway.test:8443" + kHttpCallTimes,
         "could not reach gateway.test:8443 (504 Gateway Timeout)"},
        {"the gateway's 401 relayed by a forward proxy",
         through_proxy(401, "unknown keyid"),
         CoreError::failed("Unexpected response status: 401 Unauthorized"),
         false,
         {10, 0},
         CheckStatus::Fail,
         "the gateway refused key KEYID or the address 192.0.2.1: 401 Unauthorized (relayed by the proxy), \"unknown "
         "keyid\"" +
             std::string{kHttpCallTimes},
         kRefusedKey},
        {"a forward proxy's 407, no credentials given",
         through_proxy(407, ""),
         CoreError::failed("Unexpected response status: 407 Proxy Authentication Required"),
         false,
         {10, 0},
         CheckStatus::Fail,
         elapsed + "407 Proxy Authentication Required from the proxy" + kHttpCallTimes,
         "the proxy http://proxy.test:3128/ from HTTPS_PROXY asks for credentials (407): give them in its URL in "
         "HTTPS_PROXY"},
        {"a forward proxy's 407, credentials given",
         through_proxy(407, ""),
         CoreError::failed("Unexpected response status: 407 Proxy Authentication Required"),
         false,
         {10, 0},
         CheckStatus::Fail,
         elapsed + "407 Proxy Authentication Required from the proxy" + kHttpCallTimes,
         "refused the credentials given in its URL (407; they are not shown): correct the user and password in "
         "HTTPS_PROXY",
         false,
         true},
        {"a 403 through a forward proxy: either may have sent it",
         through_proxy(403, ""),
         CoreError::failed("Unexpected response status: 403 Forbidden"),
         false,
         {10, 0},
         CheckStatus::Fail,
         "the gateway refused key KEYID or the address 192.0.2.1: 403 Forbidden (from the proxy or the gateway)" +
             std::string{kHttpCallTimes},
         "if the proxy http://proxy.test:3128/ from HTTPS_PROXY sent it, its access rules must allow "
         "gateway.test:8443 (or exempt the gateway in NO_PROXY); if the gateway did: the gateway verifies"},
        {"slow tunnel and slow reply together over the time-out",
         with(answered(200, ""),
              [](TransportTrace& t) {
                  // No single step passes the 3 s limit, but 3 ms, 2001 ms and 2003 ms add up to
                  // 4007 ms, and the limit covers the whole call. The hint must name both slow
                  // steps and leave the short connection out.
                  t.proxy = "http://proxy.test:3128/";
                  t.tunnel_time = 2001ms;
                  t.reply_time = 2003ms;
              }),
         std::nullopt,
         true,
         {3, 0},
         CheckStatus::Fail,
         "admin.test answered 200 OK in 2003 ms; 4007 ms in all (name resolution 0 ms, connection 3 ms, tunnel 2001 "
         "ms, TLS handshake 0 ms, reply 2003 ms), over the time-out of 3 s",
         "a run gives up after 3 s; the slow steps: tunnel 2001 ms and reply 2003 ms"},
    };
    for (const CallCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own configuration because the time-out is read from it; most use 10 s
        // and the last one 3 s.
        LoadedConfiguration configuration = client_file();
        configuration.config.timeout = c.timeout;
        // The last value marks an error that the gateway sent as a JSON-RPC reply. The hint then
        // says that the gateway itself refused the call.
        NetworkFacts facts{c.trace,       c.https,     true,          c.error,          "KEYID",
                           configuration, kEndpoint(), "HTTPS_PROXY", c.rpc_error_reply};
        // Tells a proxy that was given no credentials from one that rejected them. The reply is a
        // 407 in both cases, so only this flag can choose between the two hints.
        facts.proxy_credentials = c.proxy_credentials;
        // Position 3 is the admin call. The other rows are not looked at here, as the first test
        // covers them.
        const CheckRow row = network_rows(facts)[3];
        EXPECT_EQ(row.status, c.status);
        EXPECT_EQ(row.detail, c.detail);
        // A case with an empty hint asks nothing of this line, since an empty string is found in
        // any text.
        EXPECT_NE(row.hint.find(c.hint), std::string::npos) << row.hint;
    }
}

// A trust file or directory named in the environment that does not exist fails the handshake
// by name, and is flagged even while the handshake passes.
TEST_F(DoctorNetworkRows, NameAMissingTrustPath) {
    ::setenv("SSL_CERT_FILE", "/nonexistent/ca.pem", 1);
    // The variable now names a path that does not exist, replacing the value from SetUp; TearDown
    // removes it afterwards.
    const LoadedConfiguration configuration = client_file();
    // OpenSSL's verdict when it cannot find the issuer among the trusted authorities, which is
    // what a missing trust file leads to.
    const TransportTrace refused = refused_certificate(X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY);
    // The handshake succeeded in this trace, so the row would be Ok if it were not for the missing
    // path; that alone turns it into a warning.
    const TransportTrace passed = answered(200, "");
    // Holds pointers so that the traces are not copied into the list; both are declared above and
    // outlive the loop.
    const std::pair<const TransportTrace*, CheckStatus> cases[] = {{&refused, CheckStatus::Fail},
                                                                   {&passed, CheckStatus::Warn}};
    for (const auto& [trace, status] : cases) {
        // No proxy takes part in either trace, so the name of the proxy variable is left empty.
        const NetworkFacts facts{*trace, true, true, std::nullopt, "KEYID", configuration, kEndpoint(), {}};
        const CheckRow row = network_rows(facts)[2];
        EXPECT_EQ(row.status, status);
        EXPECT_NE(row.hint.find("SSL_CERT_FILE names /nonexistent/ca.pem, which does not exist"), std::string::npos)
            << row.hint;
    }
}

// The TLS row and the proxy's answer to CONNECT, each hint chosen on the trace's values.
TEST_F(DoctorNetworkRows, NameTheCertificatesEndAndTheProxysOwnAnswers) {
    // Sets the end of the certificate in seconds, counted from the fixed arrival time. The
    // readable date in the certificate stays as connected() wrote it, so the hint shows that date
    // beside a number of days that comes from the seconds.
    const auto ending_in = [](std::chrono::seconds left) {
        TransportTrace trace = answered(200, "");
        trace.certificate->not_after_seconds =
            std::chrono::duration_cast<std::chrono::seconds>(kReceivedAt.time_since_epoch() + left).count();
        return trace;
    };
    // The proxy's own answer to CONNECT, with the status as the only difference between cases.
    // Such a failure shows in the connection row, position 1, because the tunnel is part of
    // reaching the gateway.
    const auto tunnel_refused = [](unsigned status) {
        TransportTrace trace = failed(connected(), TransportStep::Tunnel, "the proxy did not open the tunnel");
        trace.proxy = "http://proxy.test:3128/";
        trace.proxy_status = status;
        return trace;
    };
    // The connection stood but the handshake ran out of time. No verdict on the certificate is
    // set, so the hint has to come from the failed step and the flag together; the same flag on
    // the connection step means that nothing answered.
    TransportTrace handshake_timed_out = failed(connected(), TransportStep::Handshake, "timed out after 2 s");
    handshake_timed_out.timed_out = true;
    // The row to look at differs from case to case, so each one carries its position in kChecks.
    // Only the end of the detail is given, since its beginning is covered by the first test.
    struct TlsCase {
        const char* name;
        TransportTrace trace;
        std::size_t row;
        CheckStatus status;
        std::string detail_end;  // how the detail ends
        std::string hint;        // words the hint must hold
        bool proxy_credentials = false;
    };
    // Days are counted whole and rounded down: 73 hours are 3 days and 335 hours are 13 days. The
    // warning is for less than 14 days, so 336 hours, exactly 14 days, stays Ok and the detail
    // ends with the trust text, without a remark on the end date.
    const TlsCase cases[] = {
        {"ends in 3 days", ending_in(std::chrono::hours(24 * 3 + 1)), 2, CheckStatus::Warn, "; it ends in 3 days",
         "the certificate ends Dec 16 21:00:00 2026 GMT, in 3 days: renew it on the gateway before then"},
        {"ends in 13 days and 23 hours", ending_in(std::chrono::hours(24 * 14 - 1)), 2, CheckStatus::Warn,
         "; it ends in 13 days", "in 13 days"},
        {"ends in 14 days", ending_in(std::chrono::hours(24 * 14)), 2, CheckStatus::Ok, kTrust, ""},
        {"handshake timed out", handshake_timed_out, 2, CheckStatus::Fail, kTrust,
         "the peer accepted the connection but did not complete a TLS handshake in time"},
        {"CONNECT answered 502", tunnel_refused(502), 1, CheckStatus::Fail, "(it answered 502 Bad Gateway)",
         "the proxy http://proxy.test:3128/ from HTTPS_PROXY could not reach gateway.test:8443 (502 Bad Gateway)"},
        {"CONNECT answered 407, credentials given", tunnel_refused(407), 1, CheckStatus::Fail,
         "(it answered 407 Proxy Authentication Required)",
         "refused the credentials given in its URL (407; they are not shown)", true},
    };
    for (const TlsCase& c : cases) {
        SCOPED_TRACE(c.name);
        NetworkFacts facts{c.trace, true, true, std::nullopt, "KEYID", client_file(), kEndpoint(), "HTTPS_PROXY"};
        // Uses the instant ending_in() counts from as the present, so the days left do not depend
        // on when the test runs.
        facts.now = kReceivedAt;
        // Only the second 407 wording depends on this flag; the other cases leave it false.
        facts.proxy_credentials = c.proxy_credentials;
        const CheckRow row = network_rows(facts)[c.row];
        EXPECT_EQ(row.status, c.status);
        // On failure the whole detail is printed, because the comparison alone would not show how
        // it really ends.
        EXPECT_TRUE(row.detail.ends_with(c.detail_end)) << row.detail;
        EXPECT_NE(row.hint.find(c.hint), std::string::npos) << row.hint;
    }
}

}  // namespace
}  // namespace admin_cli
