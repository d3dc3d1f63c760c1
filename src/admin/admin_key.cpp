#include "admin/admin_key.hpp"

#include "core/error.hpp"

namespace admin_cli {

AdminKey load_admin_key(const std::string&) { throw CoreError::not_implemented(); }

}  // namespace admin_cli
