#pragma once
// Which certificate authorities an https connection trusts.

#include <openssl/types.h>

namespace admin_cli {

// SSL_CERT_FILE and SSL_CERT_DIR when either is set (an operator's private CA); otherwise the
// system's hashed certificate directory, looked up lazily per certificate, or the system's
// bundle file where there is no such directory. Parsing the whole bundle up front would cost
// about half of an https call. A source that cannot be read leaves nothing trusted from it,
// so the handshake fails rather than trusting less checked material.
void trust_certificate_authorities(SSL_CTX* context);

}  // namespace admin_cli
