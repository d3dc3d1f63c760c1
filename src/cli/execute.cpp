#include "cli/execute.hpp"

#include "admin/admin_key.hpp"
#include "admin/request_signer.hpp"
#include "cli/config_check.hpp"
#include "cli/password_prompt.hpp"
#include "cli/password_stdin.hpp"
#include "config/load.hpp"
#include "core/error.hpp"
#include "output/present.hpp"
#include "rpc/admin_api.hpp"
#include "http/http_transport.hpp"
#include "rpc/rpc_client.hpp"

#include <unistd.h>

#include <optional>

namespace admin_cli {
namespace {

template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};

SecretString ask_password(const std::string& user, bool from_standard_input) {
    return from_standard_input ? read_password_input(STDIN_FILENO) : prompt_password(user);
}

// Turns the command into its one call and the text it prints. Runs after the configuration,
// the key and the client exist, so their problems are reported before anyone is prompted.
std::string run_command(const Args& args, AdminApi& api) {
    const auto done = [&] { return present_nothing(args.json, args.silent); };
    return std::visit(Overloaded{
                          [&](const TestCommand&) {
                              api.test();
                              return done();
                          },
                          [&](const VersionCommand&) -> std::string {
                              throw CoreError::failed("version is answered before execution");
                          },
                          [&](const ListAppsCommand&) { return present_apps(api.list_apps(), args.json); },
                          [&](const ListGroupsCommand&) { return present_groups(api.list_groups(), args.json); },
                          [&](const CreateGroupCommand& c) {
                              api.create_group(c.group);
                              return done();
                          },
                          [&](const DeleteGroupCommand& c) {
                              api.delete_group(c.group);
                              return done();
                          },
                          [&](const AddUserToGroupCommand& c) {
                              api.add_user_to_group(c.group, c.user);
                              return done();
                          },
                          [&](const RemoveUserFromGroupCommand& c) {
                              api.remove_user_from_group(c.group, c.user);
                              return done();
                          },
                          [&](const ListUsersCommand&) { return present_users(api.list_users(), args.json); },
                          [&](const CreateUserCommand& c) {
                              const SecretString password =
                                  c.service ? SecretString{} : ask_password(c.user, c.password_stdin);
                              api.create_user(c.user, password);
                              return done();
                          },
                          [&](const DeleteUserCommand& c) {
                              api.delete_user(c.user);
                              return done();
                          },
                          [&](const SetPasswordCommand& c) {
                              const SecretString password = ask_password(c.user, c.password_stdin);
                              api.set_password(c.user, password);
                              return done();
                          },
                          [&](const InvalidateCommand& c) {
                              api.invalidate(c.user);
                              return done();
                          },
                          [&](const IssueAppTokenCommand& c) {
                              if (c.apps.empty()) throw CoreError::failed("At least one app must be specified");
                              return present_token(api.issue_app_token(c.user, c.apps, c.exp), args.json);
                          },
                          [&](const CheckConfigCommand&) -> std::string {
                              throw CoreError::failed("config check is answered before the key");
                          },
                          [&](const DoctorCommand&) -> std::string {
                              throw CoreError::failed("doctor is answered before execution");
                          },
                      },
                      args.command);
}

}  // namespace

SignRequest signing_step(std::optional<RequestSigner> signer) {
    if (!signer) return {};
    return [signer = std::move(*signer)](HttpRequest& request) { signer.sign_request(request); };
}

std::string execute_command(const Args& args, boost::asio::io_context& io) {
    // The check stops after the configuration: no key is read or made, no client is built.
    if (std::holds_alternative<CheckConfigCommand>(args.command)) return check_configuration(args);
    const ClientConfig config = load_configuration(args.config);
    std::optional<RequestSigner> signer;
    if (config.key_file) signer.emplace(load_admin_key(*config.key_file));
    RpcClient client{config.url, make_http_transport(io, config.timeout), signing_step(std::move(signer))};
    AdminApi api{client};
    return run_command(args, api);
}

}  // namespace admin_cli
