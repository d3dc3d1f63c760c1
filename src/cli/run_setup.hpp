#pragma once
// The one place that knows the order of a run's steps: the configuration, then the key (only
// when a key file is configured), then the transport, then the client that signs with the key.
// A run and the name completion build theirs with build_run; the doctor calls the steps one by
// one with its checks in between.

#include "admin/request_signer.hpp"
#include "command/args.hpp"
#include "config/load.hpp"
#include "core/duration.hpp"
#include "http/http_transport.hpp"
#include "rpc/rpc_client.hpp"

#include <memory>
#include <optional>
#include <string>

namespace boost::asio {
class io_context;
}

namespace admin_cli {

enum class KeyAccess {
    LoadOrCreate,  // a run: a key file that does not exist yet is created
    ExistingOnly,  // completion and the doctor: no key file means no key, and none is made
};

struct TransportOptions {
    std::optional<Duration> timeout_cap;      // the configured time-out, but never more than this
    TransportTrace* trace = nullptr;          // notes each step of every exchange; must outlive it
    std::optional<ProxyEnvironment> proxies;  // the process environment's when absent
    std::optional<std::string> ca_file;       // a context's own trust store, instead of the environment's
};

struct RunOptions {
    KeyAccess key_access = KeyAccess::LoadOrCreate;
    std::optional<Duration> timeout_cap;
    std::optional<std::string> ca_file;
};

// A run ready for its call.
struct Run {
    LoadedConfiguration configuration;
    bool signs = false;  // a key was loaded; without one, admin calls are refused before sending
    RpcClient client;
    RunOptions options = {};                              // what built it, for any further connection
    std::optional<p256::UncompressedPoint> public_point;  // the loaded key's, for the journal
};

// One more client for `run`, on a connection of its own driven by `io`: the same configuration,
// trust store, time-out and signer as the run's, its calls logged under the name `connection`.
// `run` must outlive it.
RpcClient open_another_client(Run& run, boost::asio::io_context& io, std::string connection);

// The steps, in the order build_run takes them.
LoadedConfiguration load_run_configuration(const std::string& config_path);
// The run's target: an inline context's settings, or else the file at `args.config`.
LoadedConfiguration load_run_configuration(const Args& args);
std::optional<RequestSigner> load_run_key(const ClientConfig& config, KeyAccess access);
std::unique_ptr<HttpTransport> make_run_transport(boost::asio::io_context& io, const ClientConfig& config,
                                                  TransportOptions options = {});
RpcClient make_run_client(const ClientConfig& config, std::unique_ptr<HttpTransport> transport,
                          std::optional<RequestSigner> signer);

// The client's signing step: the signer's, or none when no key is configured.
SignRequest signing_step(std::optional<RequestSigner> signer);

Run build_run(const std::string& config_path, boost::asio::io_context& io, const RunOptions& options = {});

// The run's target with its own trust store: what every command that talks to the gateway uses.
Run build_run(const Args& args, boost::asio::io_context& io);

// The same from a configuration already loaded, for a caller that looks at it first.
Run build_run(LoadedConfiguration configuration, boost::asio::io_context& io, const RunOptions& options = {});

}  // namespace admin_cli
