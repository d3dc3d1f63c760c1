#pragma once
// The Content-Digest field value of a body: "sha-256=:" Base64(SHA-256(body)) ":".

#include <string>
#include <string_view>

namespace admin_cli {

std::string content_digest(std::string_view body);

}  // namespace admin_cli
