#include "config/load.hpp"

#include "core/error.hpp"

namespace admin_cli {

ClientConfig load_configuration(const std::string&) { throw CoreError::not_implemented(); }

}  // namespace admin_cli
