#pragma once
// Signs admin requests with an HTTP message signature over a Content-Digest of the body.

#include "admin/admin_key.hpp"
#include "core/http_request.hpp"

namespace admin_cli {

class RequestSigner {
public:
    explicit RequestSigner(AdminKey key);
    // Sets "date" and "content-digest", then appends "signature-input" and "signature".
    void sign_request(HttpRequest& request) const;

private:
    AdminKey key_;
};

}  // namespace admin_cli
