/*
 * Peeks at the newest error before clearing the queue; a code without a reason text is formatted
 * as OpenSSL's generic error string.
 */
#include "admin/openssl_error.hpp"

#include <openssl/err.h>

namespace admin_cli {

std::string take_openssl_error(std::string_view fallback) {
    const unsigned long code = ERR_peek_last_error();
    ERR_clear_error();
    if (code == 0) return std::string{fallback};
    if (const char* reason = ERR_reason_error_string(code)) return reason;
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

}  // namespace admin_cli
