/*
 * Chooses one source of certificate authorities, can put it into words for messages, and attaches
 * it to an SSL_CTX. A TrustSource carries the choice between these steps, and an empty path in it
 * means that kind of source is not used. Loading reports no failure to its caller.
 */
#include "tls/tls_trust.hpp"

#include "tls/bundle_lookup.hpp"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cstdlib>
#include <sys/stat.h>

namespace admin_cli {
namespace {

const char* environment_value(const char* name) {
    const char* value = std::getenv(name);
    // A variable set to the empty string counts as unset, so it does not displace the system
    // store.
    return (value != nullptr && *value != '\0') ? value : nullptr;
}

bool is_directory(const char* path) {
    struct stat info {};
    return ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string TrustSource::name() const {
    if (from_context) return "the context's ca_file";
    if (!from_environment) return "the system store";
    if (!file.empty() && !directory.empty()) return "SSL_CERT_FILE and SSL_CERT_DIR";
    // Relies on an environment source having at least one path, as trust_source() ensures.
    return file.empty() ? "SSL_CERT_DIR" : "SSL_CERT_FILE";
}

std::string TrustSource::description() const {
    if (from_context) return name() + " (" + file + ")";
    if (!from_environment) return name();
    std::string text;
    if (!file.empty()) text = "SSL_CERT_FILE (" + file + ")";
    if (!directory.empty()) text += (text.empty() ? "" : " and ") + ("SSL_CERT_DIR (" + directory + ")");
    return text;
}

TrustSource trust_source() {
    const char* file = environment_value(X509_get_default_cert_file_env());
    const char* directory = environment_value(X509_get_default_cert_dir_env());
    // One variable is enough to replace the system store entirely; the unset one becomes an empty
    // path.
    if (file != nullptr || directory != nullptr)
        return {true, false, file != nullptr ? file : "", directory != nullptr ? directory : ""};
    // Only the directory's existence is tested, so an empty one is still preferred to the bundle
    // file.
    if (is_directory(X509_get_default_cert_dir())) return {false, false, "", X509_get_default_cert_dir()};
    return {false, false, X509_get_default_cert_file(), ""};
}

TrustSource context_trust_source(std::string ca_file) {
    return {.from_environment = false, .from_context = true, .file = std::move(ca_file), .directory = {}};
}

void trust_certificate_authorities(SSL_CTX* context) {
    trust_certificate_authorities(context, trust_source());
}

void trust_certificate_authorities(SSL_CTX* context, const TrustSource& source) {
    // The store stays owned by the context and must not be freed here.
    if (!source.file.empty()) add_bundle_lookup(SSL_CTX_get_cert_store(context), source.file);
    if (!source.directory.empty()) SSL_CTX_load_verify_dir(context, source.directory.c_str());
    // A source that failed to load must not leave errors behind for the handshake to report.
    ERR_clear_error();
}

}  // namespace admin_cli
