#pragma once
// Which certificate authorities an https connection trusts.

#include <openssl/types.h>

#include <string>

namespace admin_cli {

// Where the trusted authorities come from: the environment's SSL_CERT_FILE and SSL_CERT_DIR
// when either is set (an operator's private CA), otherwise the system store, which is its
// hashed certificate directory or, where there is none, its bundle file.
struct TrustSource {
    bool from_environment = false;
    bool from_context = false;  // a context's own ca_file, trusted instead of the environment's
    std::string file;           // a PEM bundle, or empty
    std::string directory;      // a hashed certificate directory, or empty

    // "SSL_CERT_FILE", "SSL_CERT_DIR", "SSL_CERT_FILE and SSL_CERT_DIR" or "the system store".
    std::string name() const;
    // The same with the environment's paths: "SSL_CERT_FILE (/etc/ca.pem) and SSL_CERT_DIR
    // (/etc/certs)", or "the system store".
    std::string description() const;
};

// The source a connection made now would use.
TrustSource trust_source();

// A context's own PEM bundle, and nothing else.
TrustSource context_trust_source(std::string ca_file);

// Trusts the authorities of trust_source(). Both kinds of source are looked up lazily, per
// issuer a verification asks for: parsing a whole bundle up front would cost more than the
// rest of an https call. A source that cannot be read leaves nothing trusted from it, so the
// handshake fails rather than trusting less checked material.
void trust_certificate_authorities(SSL_CTX* context);
// The same with the authorities of `source`.
void trust_certificate_authorities(SSL_CTX* context, const TrustSource& source);

}  // namespace admin_cli
