#pragma once
// The client's own configuration file: `url`, optional `key_file` and `timeout`.

#include "config/client_config.hpp"

#include "config/toml.hpp"

namespace admin_cli {

// Reads the document's top-level table as written (no trailing '/' removed, key file as
// written); throws InvalidData when it is no client file.
ClientConfig read_client_file(const toml::table& document);

}  // namespace admin_cli
