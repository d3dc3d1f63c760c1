#pragma once
// Carries out one command other than `version`, in the fixed order of steps, and returns the
// whole text for standard output.

#include "admin/request_signer.hpp"
#include "command/args.hpp"
#include "rpc/rpc_client.hpp"

#include <optional>

#include <string>

namespace boost::asio {
class io_context;
}

namespace admin_cli {

// The client's signing step: the signer's, or none when no key is configured.
SignRequest signing_step(std::optional<RequestSigner> signer);

std::string execute_command(const Args& args, boost::asio::io_context& io);

}  // namespace admin_cli
