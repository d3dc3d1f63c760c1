/*
 * Assembles what a command needs to talk to its gateway. A run is built in one direction:
 * configuration, then signing key, then transport, then a client that owns the transport and the
 * signer. The build_run overloads differ in where the configuration and options come from and meet
 * in the last one. The resulting Run keeps its configuration and options, from which
 * open_another_client can later make a further connection on the same terms.
 */
#include "cli/run_setup.hpp"

#include "admin/admin_key.hpp"
#include "core/file_system.hpp"
#include "settings/settings.hpp"

#include <utility>

namespace admin_cli {
namespace {

// An inline context's settings stand for a client file; a context with `config`, or a run
// without a context, reads its file.
LoadedConfiguration load_target_configuration(const Args& args) {
    const RunTarget& target = args.target;
    // A context names its gateway's file on purpose: falling back to this host's gateway file,
    // as discovery does for -c, would send a fleet's command to the wrong gateway.
    if (!target.url && !target.context.empty() && !path_exists(args.config))
        throw CoreError::failed("context '" + target.context + "': its config file " + args.config +
                                " does not exist; correct `config` in " + target.settings_file);
    // Reached without a context, or with one whose file was found above.
    if (!target.url) return load_configuration_details(args.config);
    LoadedConfiguration loaded;
    loaded.file = target.settings_file;
    loaded.shape = ConfigShape::Client;
    loaded.config.url = *target.url;
    loaded.config.key_file = target.key_file;
    // When the context sets no timeout, the default of ClientConfig stays.
    if (target.timeout) loaded.config.timeout = *target.timeout;
    loaded.directory = settings_directory(target.settings_file);
    loaded.written_key = target.key_file;
    return loaded;
}

}  // namespace

LoadedConfiguration load_run_configuration(const std::string& config_path) {
    return load_configuration_details(config_path);
}

// Context name and CA file are taken from the target in both cases, whether the settings were
// inline or read from a file.
LoadedConfiguration load_run_configuration(const Args& args) {
    LoadedConfiguration loaded = load_target_configuration(args);
    loaded.context = args.target.context;
    loaded.ca_file = args.target.ca_file;
    return loaded;
}

// None means that the run goes unsigned, which is not an error here. It has two causes: no key
// file is configured, or the access mode is not LoadOrCreate and no existing key was found.
std::optional<RequestSigner> load_run_key(const ClientConfig& config, KeyAccess access) {
    if (!config.key_file) return std::nullopt;
    if (access == KeyAccess::LoadOrCreate) return RequestSigner{load_admin_key(*config.key_file)};
    std::optional<AdminKey> key = load_existing_admin_key(*config.key_file);
    if (!key) return std::nullopt;
    return RequestSigner{std::move(*key)};
}

std::unique_ptr<HttpTransport> make_run_transport(boost::asio::io_context& io, const ClientConfig& config,
                                                  TransportOptions options) {
    Duration timeout = config.timeout;
    // The cap can only shorten the timeout: with 30 s configured, a cap of 5 s gives 5 s and a cap
    // of 60 s leaves 30 s.
    if (options.timeout_cap && wide_nanoseconds(*options.timeout_cap) < wide_nanoseconds(timeout))
        timeout = *options.timeout_cap;
    // Proxies given by the caller replace the environment's entirely; otherwise the environment is
    // read anew for each transport.
    ProxyEnvironment proxies = options.proxies ? std::move(*options.proxies) : read_proxy_environment();
    std::optional<TrustSource> trust;
    if (options.ca_file) trust = context_trust_source(*options.ca_file);
    if (options.trace != nullptr)
        return make_traced_http_transport(io, timeout, std::move(proxies), *options.trace, std::move(trust));
    return make_http_transport(io, timeout, std::move(proxies), std::move(trust));
}

SignRequest signing_step(std::optional<RequestSigner> signer) {
    // An empty step leaves requests unsigned.
    if (!signer) return {};
    // The signer is moved into the closure, which keeps the key for as long as the client holds
    // the step.
    return [signer = std::move(*signer)](HttpRequest& request) { signer.sign_request(request); };
}

RpcClient make_run_client(const ClientConfig& config, std::unique_ptr<HttpTransport> transport,
                          std::optional<RequestSigner> signer) {
    return RpcClient{config.url, std::move(transport), signing_step(std::move(signer))};
}

Run build_run(const std::string& config_path, boost::asio::io_context& io, const RunOptions& options) {
    return build_run(load_run_configuration(config_path), io, options);
}

Run build_run(const Args& args, boost::asio::io_context& io) {
    // The transport takes its CA file from the options, not from the loaded configuration, so it
    // has to be passed here as well.
    return build_run(
        load_run_configuration(args), io,
        {.key_access = KeyAccess::LoadOrCreate, .timeout_cap = std::nullopt, .ca_file = args.target.ca_file});
}

Run build_run(LoadedConfiguration configuration, boost::asio::io_context& io, const RunOptions& options) {
    std::optional<RequestSigner> signer = load_run_key(configuration.config, options.key_access);
    // Whether the run signs, and its public point, are noted now because the signer is moved into
    // the client below and is no longer usable afterwards.
    const bool signs = signer.has_value();
    std::optional<p256::UncompressedPoint> public_point;
    if (signer) public_point = signer->key().public_point();
    const TransportOptions transport_options{
        .timeout_cap = options.timeout_cap, .trace = nullptr, .proxies = std::nullopt, .ca_file = options.ca_file};
    std::unique_ptr<HttpTransport> transport = make_run_transport(io, configuration.config, transport_options);
    RpcClient client = make_run_client(configuration.config, std::move(transport), std::move(signer));
    // The configuration is moved last, since the transport and the client are both built from it.
    return Run{std::move(configuration), signs, std::move(client), options, public_point};
}

// Opens a further connection with the run's own timeout cap and CA file. The new client is derived
// from run.client, so the key file is not loaded a second time.
RpcClient open_another_client(Run& run, boost::asio::io_context& io, std::string connection) {
    const TransportOptions transport_options{.timeout_cap = run.options.timeout_cap,
                                             .trace = nullptr,
                                             .proxies = std::nullopt,
                                             .ca_file = run.options.ca_file};
    return run.client.sharing_signer(make_run_transport(io, run.configuration.config, transport_options),
                                     std::move(connection));
}

}  // namespace admin_cli
