#include "admin/request_signer.hpp"

#include "core/error.hpp"

namespace admin_cli {

RequestSigner::RequestSigner(AdminKey key) : key_(std::move(key)) {}

void RequestSigner::sign_request(HttpRequest&) const { throw CoreError::not_implemented(); }

}  // namespace admin_cli
