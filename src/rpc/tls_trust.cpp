/*
 * Fills an SSL context's trust store from one of two places: what the environment names or, when
 * it names nothing, OpenSSL's built-in default paths.
 */
#include "rpc/tls_trust.hpp"

#include <openssl/ssl.h>
#include <openssl/err.h>
#include <openssl/x509.h>

#include <cstdlib>
#include <sys/stat.h>

namespace admin_cli {
namespace {

const char* environment_value(const char* name) {
    const char* value = std::getenv(name);
    // An empty variable counts as unset, so it does not turn off the defaults.
    return (value != nullptr && *value != '\0') ? value : nullptr;
}

bool is_directory(const char* path) {
    struct stat info {};
    return ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

void trust_certificate_authorities(SSL_CTX* context) {
    const char* file = environment_value(X509_get_default_cert_file_env());
    const char* directory = environment_value(X509_get_default_cert_dir_env());
    if (file != nullptr || directory != nullptr) {
        // With both set, the two sources add up, and a failed load does not bring the system
        // defaults back in.
        if (file != nullptr) SSL_CTX_load_verify_file(context, file);
        if (directory != nullptr) SSL_CTX_load_verify_dir(context, directory);
    } else if (is_directory(X509_get_default_cert_dir())) {
        SSL_CTX_load_verify_dir(context, X509_get_default_cert_dir());
    } else {
        SSL_CTX_load_verify_file(context, X509_get_default_cert_file());
    }
    // A source that failed to load must not leave errors behind for the handshake to report.
    ERR_clear_error();
}

}  // namespace admin_cli
