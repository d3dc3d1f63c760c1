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

constexpr const char* kChecks[] = {"name resolution", "connection", "TLS", "admin call", "clock"};
constexpr const char* kTrust = "; trusted authorities from SSL_CERT_FILE (/nonexistent/ca.pem)";
constexpr const char* kCertificateText =
    "; certificate subject CN=gateway.test, issuer CN=Test CA, valid until Dec 16 21:00:00 2026 GMT";
// 2023-11-14T22:13:20Z, when the reply's head arrived.
const std::chrono::system_clock::time_point kReceivedAt{1700000000s};

// The gateway's host resolved and connected to.
TransportTrace connected() {
    TransportTrace trace;
    trace.peer_host = "gateway.test";
    trace.addresses = {"192.0.2.10"};
    trace.connected_to = "192.0.2.10:8443";
    trace.local_address = "192.0.2.1";
    trace.connect_time = 3ms;
    trace.certificate = PeerCertificate{"CN=gateway.test", "CN=Test CA", "Dec 16 21:00:00 2026 GMT"};
    return trace;
}

TransportTrace failed(TransportTrace trace, TransportStep step, std::string reason) {
    trace.failed_step = step;
    trace.reason = std::move(reason);
    return trace;
}

TransportTrace refused_connection(std::errc error, std::string reason) {
    TransportTrace trace = failed(connected(), TransportStep::Connect, std::move(reason));
    trace.certificate.reset();
    trace.local_address.clear();
    trace.error = std::make_error_code(error);
    return trace;
}

TransportTrace timed_out_connecting() {
    TransportTrace trace = refused_connection(std::errc::operation_canceled, "timed out after 2 s");
    trace.timed_out = true;
    return trace;
}

TransportTrace refused_certificate(long verify_result) {
    TransportTrace trace =
        failed(connected(), TransportStep::Handshake,
               std::string{"certificate verify failed: "} + X509_verify_cert_error_string(verify_result));
    trace.verify_result = verify_result;
    return trace;
}

// A reply came over TLS with `status`, dated `date`.
TransportTrace answered(unsigned status, std::string date) {
    TransportTrace trace = connected();
    trace.tls = TlsSession{"TLSv1.3", "TLS_AES_256_GCM_SHA384"};
    trace.status = status;
    trace.date = std::move(date);
    trace.received_at = kReceivedAt;
    trace.reply_time = 12ms;
    return trace;
}

LoadedConfiguration client_file() {
    LoadedConfiguration loaded;
    loaded.config.url = "https://gateway.test:8443";
    loaded.config.key_file = "/etc/holvane/admin.key";
    return loaded;
}

// The gateway's own file, read on the gateway's host: its admin section is known.
LoadedConfiguration gateway_file(const char* allow, Duration max_time_diff = kDefaultMaxTimeDiff) {
    LoadedConfiguration loaded = client_file();
    loaded.shape = ConfigShape::Gateway;
    loaded.gateway_admin = AdminConfig{"admin.key", {parse_ip_network(allow)}, max_time_diff};
    return loaded;
}

struct Row {
    CheckStatus status;
    std::string detail;
    std::string hint;  // words the hint must hold; empty: no hint
};

const Row kResolved{CheckStatus::Ok, "gateway.test: 192.0.2.10", {}};
const Row kConnected{CheckStatus::Ok, "192.0.2.10:8443 in 3 ms", {}};
const Row kTlsOk{CheckStatus::Ok, std::string{"TLSv1.3, TLS_AES_256_GCM_SHA384"} + kCertificateText + kTrust, {}};
const Row kTlsSkipped{CheckStatus::Skip, "needs the connection", {}};
const Row kCallSkipped{CheckStatus::Skip, "needs the connection", {}};
const Row kClockSkipped{CheckStatus::Skip, "needs a reply from the gateway", {}};
const Row kCallOk{CheckStatus::Ok, "admin.test answered 200 OK in 12 ms", {}};

constexpr const char* kNothingListens = "nothing listens there";
constexpr const char* kCheckTheRoute = "check the address in url and the route to it";
constexpr const char* kNameTheHost = "the certificate does not name the host in url";
constexpr const char* kNameTheCa = "name the CA's certificate in SSL_CERT_FILE";
constexpr const char* kRefusedKey =
    "the gateway verifies with the key file named in its [admin] section and admits only addresses in its allow "
    "list";

struct Case {
    const char* name;
    TransportTrace trace;
    LoadedConfiguration configuration;
    std::array<Row, 5> rows;
};

// The trust source is read from the environment when the rows are made.
class DoctorNetworkRows : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("SSL_CERT_FILE", "/nonexistent/ca.pem", 1);
        ::unsetenv("SSL_CERT_DIR");
    }
    void TearDown() override { ::unsetenv("SSL_CERT_FILE"); }
};

TEST_F(DoctorNetworkRows, ChooseOnTheTracesValues) {
    const std::string refused = "the gateway refused key KEYID or the address 192.0.2.1: ";
    const std::string clock = "the gateway's clock is ";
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
              kNameTheCa},
          kCallSkipped, kClockSkipped}},
        {"not TLS",
         failed(connected(), TransportStep::Handshake, "wrong version number"),
         client_file(),
         {kResolved, kConnected,
          Row{CheckStatus::Fail, std::string{"wrong version number"} + kCertificateText + kTrust,
              "the peer may not speak TLS there"},
          kCallSkipped, kClockSkipped}},
        {"proxy refused the tunnel",
         [] {
             TransportTrace trace = failed(connected(), TransportStep::Tunnel, "the proxy did not open the tunnel");
             trace.proxy = "http://proxy.test:3128";
             trace.proxy_status = 403;
             return trace;
         }(),
         client_file(),
         {Row{CheckStatus::Ok, "gateway.test (the proxy http://proxy.test:3128): 192.0.2.10", {}},
          Row{CheckStatus::Fail,
              "192.0.2.10:8443 (the proxy http://proxy.test:3128) in 3 ms; CONNECT through it failed: the proxy did "
              "not open the tunnel",
              "the proxy refused the tunnel"},
          kTlsSkipped, kCallSkipped, kClockSkipped}},
        {"401, the gateway's file read, address allowed",
         answered(401, "Tue, 14 Nov 2023 22:13:20 GMT"),
         gateway_file("192.0.2.0/24"),
         {kResolved, kConnected, kTlsOk,
          Row{CheckStatus::Fail, refused + "401 Unauthorized",
              std::string{kRefusedKey} + "; its file names /etc/holvane/admin.key, and 192.0.2.1 is in its allow list"},
          Row{CheckStatus::Ok,
              clock + "0 s ahead of this host's (Tue, 14 Nov 2023 22:13:20 GMT); it accepts 300 s",
              {}}}},
        {"403, the gateway's file read, address not allowed",
         answered(403, "Tue, 14 Nov 2023 22:13:20 GMT"),
         gateway_file("10.0.0.0/8"),
         {kResolved, kConnected, kTlsOk,
          Row{CheckStatus::Fail, refused + "403 Forbidden",
              "its file names /etc/holvane/admin.key, and 192.0.2.1 is not in its allow list"},
          Row{CheckStatus::Ok,
              clock + "0 s ahead of this host's (Tue, 14 Nov 2023 22:13:20 GMT); it accepts 300 s",
              {}}}},
        {"401, a client file",
         answered(401, "Tue, 14 Nov 2023 22:13:20 GMT"),
         client_file(),
         {kResolved, kConnected, kTlsOk, Row{CheckStatus::Fail, refused + "401 Unauthorized", kRefusedKey},
          Row{CheckStatus::Ok,
              clock + "0 s ahead of this host's (Tue, 14 Nov 2023 22:13:20 GMT); it accepts 300 s",
              {}}}},
        {"clock past max_time_diff",
         answered(200, "Tue, 14 Nov 2023 22:20:00 GMT"),
         gateway_file("192.0.2.0/24"),
         {kResolved, kConnected, kTlsOk, kCallOk,
          Row{CheckStatus::Warn, clock + "400 s ahead of this host's (Tue, 14 Nov 2023 22:20:00 GMT); it accepts 300 s",
              "set both clocks right (NTP)"}}},
        {"clock within the gateway's own max_time_diff",
         answered(200, "Tue, 14 Nov 2023 22:20:00 GMT"),
         gateway_file("192.0.2.0/24", {600, 0}),
         {kResolved, kConnected, kTlsOk, kCallOk,
          Row{CheckStatus::Ok,
              clock + "400 s ahead of this host's (Tue, 14 Nov 2023 22:20:00 GMT); it accepts 600 s",
              {}}}},
        {"clock at the default max_time_diff",
         answered(200, "Tue, 14 Nov 2023 22:18:20 GMT"),
         client_file(),
         {kResolved, kConnected, kTlsOk, kCallOk,
          Row{CheckStatus::Ok,
              clock + "300 s ahead of this host's (Tue, 14 Nov 2023 22:18:20 GMT); it accepts 300 s",
              {}}}},
        {"clock one second past the default",
         answered(200, "Tue, 14 Nov 2023 22:08:19 GMT"),
         client_file(),
         {kResolved, kConnected, kTlsOk, kCallOk,
          Row{CheckStatus::Warn, clock + "301 s behind this host's (Tue, 14 Nov 2023 22:08:19 GMT); it accepts 300 s",
              "set both clocks right (NTP)"}}},
        {"clock behind, within the default",
         answered(200, "Tue, 14 Nov 2023 22:11:40 GMT"),
         client_file(),
         {kResolved, kConnected, kTlsOk, kCallOk,
          Row{CheckStatus::Ok,
              clock + "100 s behind this host's (Tue, 14 Nov 2023 22:11:40 GMT); it accepts 300 s",
              {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<CoreError> error;
        if (c.trace.status == 401 || c.trace.status == 403)
            error = CoreError::failed("Unexpected response status: " + status_line(c.trace.status));
        const NetworkFacts facts{c.trace, true, true, error, "KEYID", c.configuration};
        const std::vector<CheckRow> rows = network_rows(facts);
        ASSERT_EQ(rows.size(), 5u);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(kChecks[i]);
            const Row& expected = c.rows[i];
            EXPECT_EQ(rows[i].check, kChecks[i]);
            EXPECT_EQ(rows[i].status, expected.status);
            EXPECT_EQ(rows[i].detail, expected.detail);
            if (expected.hint.empty())
                EXPECT_EQ(rows[i].hint, "");
            else
                EXPECT_NE(rows[i].hint.find(expected.hint), std::string::npos) << rows[i].hint;
        }
    }
}

}  // namespace
}  // namespace admin_cli
