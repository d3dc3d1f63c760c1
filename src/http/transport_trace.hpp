#pragma once
// What one exchange went through, step by step: the addresses found, the one connected to, the
// TLS session and the reply's status and date, or the step that failed and why. The transport
// fills it in when asked to; the doctor reads it, and a failing run's log names its cause.

#include "tls/peer_certificate.hpp"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace admin_cli {

inline constexpr std::size_t kPeerExcerptLimit = 200;

enum class TransportStep { Resolve, Connect, Tunnel, Handshake, Send, Receive };

struct TlsSession {
    std::string version;  // "TLSv1.3"
    std::string cipher;   // "TLS_AES_256_GCM_SHA384"
};

// A redirect that the exchange followed: its status, where it led and how long that hop took
// (its connection and its reply; a redirect's connection is never kept for the next hop).
struct FollowedRedirect {
    unsigned status = 0;
    std::string url;
    std::chrono::milliseconds time{};
};

struct TransportTrace {
    // Set by the caller before the exchange: restart the time-out at each step instead of
    // bounding the whole exchange, so that each step is measured on its own.
    bool timeout_per_step = false;
    // Also set by the caller: no step's time-out runs past this instant, whatever the time-out.
    std::optional<std::chrono::steady_clock::time_point> walk_deadline;

    // The host the steps below reach: the gateway's, or the proxy's when one carries the call.
    std::string peer_host;
    std::optional<std::string> proxy;          // the proxy's URL, without credentials
    bool host_is_address = false;              // nothing to resolve
    std::vector<std::string> addresses;        // what name resolution found
    std::string connected_to;                  // "127.0.0.1:8443", the last address tried on failure
    std::string local_address;                 // this end's address, once connected
    std::chrono::milliseconds resolve_time{};  // each step's time, for those it reached
    std::chrono::milliseconds connect_time{};
    std::chrono::milliseconds tunnel_time{};
    std::chrono::milliseconds handshake_time{};
    std::string no_proxy_match;                         // the NO_PROXY entry that sent the call direct, if any
    unsigned proxy_status = 0;                          // the proxy's answer to CONNECT, 0 when none came
    std::optional<PeerCertificate> certificate;         // the server's, seen even when it is refused
    std::optional<TlsSession> tls;                      // once the handshake succeeded
    unsigned status = 0;                                // the final reply's, once its head arrived
    std::string date;                                   // its Date field, or empty
    std::chrono::system_clock::time_point received_at;  // the local clock when that head arrived
    std::chrono::milliseconds reply_time{};             // from sending to the reply's head
    std::string location;                     // a redirect's Location field, raw: the doctor judges what a run would do
    std::vector<FollowedRedirect> redirects;  // those followed before the final reply
    // The peer's own words, raw and at most kPeerExcerptLimit + 1 bytes (the one more shows that
    // the words go on): the start of a non-200 reply's body, or of an answer that is not HTTP.
    std::string peer_excerpt;

    // Where it stopped and why, as values to decide on...
    std::optional<TransportStep> failed_step;
    bool timed_out = false;                     // the deadline ended the step
    std::error_code error;                      // the system's (refused, reset, host not found), if any
    long verify_result = kCertificateAccepted;  // OpenSSL's verdict on the certificate (X509_V_*)
    bool verify_failed() const { return verify_result != kCertificateAccepted; }
    // ...and in the system's or OpenSSL's words, for people.
    std::string reason;   // "Connection refused", "certificate verify failed: ..."
    std::string failure;  // the whole sentence for the log: "connecting to ...: Connection refused"
};

}  // namespace admin_cli
