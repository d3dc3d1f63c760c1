#pragma once
// Trust in the certificates of a PEM bundle file, parsed only when a verification asks for them.

#include <openssl/types.h>

#include <string>

namespace admin_cli {

// Adds to `store` a lookup that serves the bundle's certificates by subject: the file is read
// and indexed now, and a certificate is parsed and added to the store only when a verification
// asks for an issuer of its name (every certificate of that name, so that renewed and
// cross-signed authorities are all there to choose from, as with a hashed directory). The
// verification itself stays OpenSSL's. A file that cannot be read or holds a damaged
// certificate block adds nothing and returns false.
bool add_bundle_lookup(X509_STORE* store, const std::string& path);

}  // namespace admin_cli
