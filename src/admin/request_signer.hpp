#pragma once
// Signs admin requests with an HTTP message signature (ECDSA P-256, SHA-256) over the "date"
// and "content-digest" fields, the latter a digest of the body.

#include "admin/admin_key.hpp"
#include "core/http_request.hpp"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace admin_cli {

class RequestSigner {
  public:
    // `created` is now, in whole seconds since 1970.
    explicit RequestSigner(AdminKey key);
    RequestSigner(AdminKey key, std::int64_t created);

    // Sets "date" (now) and "content-digest", replacing earlier values, then appends
    // "signature-input" and "signature" after any fields of those names. Throws Failed.
    void sign_request(HttpRequest& request) const;
    void sign_request(HttpRequest& request, std::chrono::system_clock::time_point now) const;

    const AdminKey& key() const noexcept { return key_; }
    // Base64 of SHA-256 over the compressed public point; 44 characters.
    const std::string& key_id() const noexcept { return key_id_; }
    // `("date" "content-digest");created=...;alg="ecdsa-p256-sha256";keyid="..."`
    const std::string& signature_params() const noexcept { return signature_params_; }
    // The "signature-input" value: the label, '=', the parameters.
    std::string signature_input() const;

  private:
    AdminKey key_;
    // Set up once for the key and SHA-256, and copied for each signature: setting up costs as much
    // as a tenth of a signature. A copy refers to the key; it never holds the scalar itself.
    std::unique_ptr<evp_md_ctx_st, void (*)(evp_md_ctx_st*)> prepared_;
    std::string key_id_;
    std::string signature_params_;
};

// The three lines that are signed, joined by LF with no final LF.
std::string signature_base(std::string_view date, std::string_view content_digest, std::string_view signature_params);

}  // namespace admin_cli
