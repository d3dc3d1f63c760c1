// In-process microbenchmarks of the steps of one run that do real work: reading a gateway
// configuration, decoding a large user list, rendering its table and JSON, and signing a request.
#include "admin/admin_key.hpp"
#include "admin/request_signer.hpp"
#include "config/load.hpp"
#include "output/present.hpp"
#include "rpc/record_decode.hpp"
#include "rpc/rpc_envelope.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace admin_cli;

// The static local is initialised on the first call only, so the config and key benchmarks share
// one directory. mkdtemp overwrites the six X characters in place, which is why the pattern is a
// writable array and not a pointer to a literal.
fs::path scratch_dir() {
    static const fs::path dir = [] {
        char pattern[] = "/tmp/admin-cli-bench-XXXXXX";
        return fs::path{::mkdtemp(pattern)};
    }();
    return dir;
}

void write_file(const fs::path& path, const std::string& text) {
    // The temporary stream is destroyed at the end of this statement, so the text is flushed and
    // the file closed before the caller goes on to load it.
    std::ofstream(path) << text;
}

// Order matters here: in TOML a header such as [listener.tls] or [app.websocket] belongs to the
// latest [[listener]] or [[app]] element above it.
const char* kGatewayFile = R"(
[server]
timeout = "30s"
worker_threads = 4
max_body_size = "10m"

[[listener]]
bind = "0.0.0.0:8443"
allow = ["10.0.0.0/8", "192.168.0.0/16", "fd00::/8"]
[listener.tls]
cert = "/etc/holvane/cert.pem"
key = "/etc/holvane/key.pem"

[admin]
key_file = "admin.key"
allow = ["127.0.0.1", "::1"]

[auth]
www_root = "/usr/share/holvane/www"
[auth.authenticator]
kind = "ldap"
params = { path = "ou=people", service_user = "svc", service_password = "x", url = "ldaps://ldap" }
[auth.breakin_protection]
max_records = "10k"
window = "1h 30m"
ip_score = 10
user_score = 5
captcha_threshold = 3
[auth.tokens]
key_file = "tokens.key"
expire = "7d"

[[app]]
name = "wiki"
remote = "http://127.0.0.1:3000"
hosts = ["wiki.example.test"]
[app.websocket]
strict = true
)";

void BM_LoadGatewayConfig(benchmark::State& state) {
    const fs::path path = scratch_dir() / "config.toml";
    write_file(path, kGatewayFile);
    // The file is written once, outside the timing, but each iteration is given its path and not
    // its text, so file access counts towards the result.
    for (auto _ : state) benchmark::DoNotOptimize(load_configuration(path.string(), path.string()));
}
BENCHMARK(BM_LoadGatewayConfig);

// Builds the reply as text, with a comma before each user but the first: 0 users give an empty
// array, 2 give user0 and user1. One time stamp is a number and the other a string, so decoding
// meets both forms.
std::string user_list_reply(int users) {
    std::string body = R"({"jsonrpc":"2.0","id":1,"result":[)";
    for (int i = 0; i < users; ++i) {
        if (i > 0) body += ',';
        body +=
            R"({"login":"user)" + std::to_string(i) +
            R"(","active":1,"kind":"reg","created":1700000000000000000,"last_login":"2024-03-01T12:00:00Z","groups":["admins","ops"]})";
    }
    return body + "]}";
}

// The lambda feeds the parser's events straight into the record decoder, so no JSON tree is built
// in between.
std::vector<UserInfo> decode_users(const std::string& body) {
    return decode_result<std::vector<UserInfo>>([&](JsonEvents& result) { read_rpc_reply(body, result); });
}

void BM_DecodeUserList(benchmark::State& state) {
    const std::string body = user_list_reply(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(decode_users(body));
    // Iterations times body size is the total over the whole run, from which the library derives
    // bytes per second.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_DecodeUserList)->Arg(10)->Arg(10000);

void BM_RenderUserTable(benchmark::State& state) {
    // Decoding happens before the loop, so only rendering is timed. The zone is then fixed, so
    // that local times do not vary with the machine's setting.
    const auto users = decode_users(user_list_reply(static_cast<int>(state.range(0))));
    ::setenv("TZ", "UTC", 1);
    for (auto _ : state) benchmark::DoNotOptimize(present_users(users, false));
}
BENCHMARK(BM_RenderUserTable)->Arg(10)->Arg(10000);

void BM_WriteUserJson(benchmark::State& state) {
    const auto users = decode_users(user_list_reply(static_cast<int>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(present_users(users, true));
}
BENCHMARK(BM_WriteUserJson)->Arg(10)->Arg(10000);

void BM_SignRequest(benchmark::State& state) {
    const fs::path key = scratch_dir() / "admin.key";
    RequestSigner signer{load_admin_key(key.string())};
    for (auto _ : state) {
        // Each iteration signs a newly built request, so nothing left by an earlier signing
        // carries over. The cost of building it is part of the measured time.
        HttpRequest request{"POST",
                            "http://127.0.0.1/.holvane/rpc.admin",
                            {{"content-type", "application/json"}, {"accept", "application/json"}},
                            R"({"jsonrpc":"2.0","id":1,"method":"admin.user.list","params":null})"};
        signer.sign_request(request);
        benchmark::DoNotOptimize(request);
    }
}
BENCHMARK(BM_SignRequest);

}  // namespace

BENCHMARK_MAIN();
