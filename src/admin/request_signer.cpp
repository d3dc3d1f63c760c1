/*
 * Signs a request by covering its date and a digest of its body with an ECDSA signature. The
 * constructor does the work that depends only on the key: a prepared digest context, the key
 * identifier and the parameter string. sign_request then formats the date, digests the body, signs
 * the text from signature_base and writes four header fields. The parameter string is stored once
 * and used both in the signed text and in "signature-input", which must agree byte for byte.
 */
#include "admin/request_signer.hpp"

#include "core/base64.hpp"
#include "admin/content_digest.hpp"
#include "admin/http_date.hpp"
#include "admin/openssl_error.hpp"
#include "core/error.hpp"

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace admin_cli {
namespace {

constexpr std::string_view signature_label = "sig";
// These names and their order must match the lines that signature_base writes, because a verifier
// rebuilds the signed text from this list.
constexpr std::string_view covered_components = R"(("date" "content-digest"))";
constexpr std::string_view algorithm = "ecdsa-p256-sha256";
constexpr std::size_t coordinate_size = 32;

std::int64_t seconds_now() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
    if (seconds < 0) throw CoreError::failed("The system time is before 1970");
    return seconds;
}

// Hashes the compressed form, so the uncompressed encoding of the same point would give another
// identifier. The 32 digest bytes make 11 base64 groups, 44 characters.
std::string key_identifier(const AdminKey& key) {
    const auto point = key.compressed_public_point();
    std::array<std::uint8_t, SHA256_DIGEST_LENGTH> digest{};
    SHA256(point.data(), point.size(), digest.data());
    return base64_encode(digest);
}

[[noreturn]] void signing_failed() {
    throw CoreError::failed("Signing the request failed: " + take_openssl_error("unknown error"));
}

using MdContext = std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)>;

MdContext prepare_signing(EVP_PKEY* key) {
    MdContext context{EVP_MD_CTX_new(), EVP_MD_CTX_free};
    if (!context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key) != 1) signing_failed();
    return context;
}

// ECDSA in the 64-byte r || s form; OpenSSL produces DER, which is converted here. `prepared` is
// only read, so several threads may sign with it at once.
std::array<std::uint8_t, 2 * coordinate_size> sign_p256_sha256(const EVP_MD_CTX* prepared, std::string_view data) {
    const MdContext context{EVP_MD_CTX_new(), EVP_MD_CTX_free};
    // Signing changes the context it runs on, so each signature works on its own copy and the
    // prepared one stays reusable.
    if (!context || EVP_MD_CTX_copy_ex(context.get(), prepared) != 1) signing_failed();
    const auto bytes = reinterpret_cast<const unsigned char*>(data.data());
    std::size_t length = 0;
    // Without a buffer this call only reports the largest possible size, 72 bytes for P-256. The
    // second call stores the real length, often 70 or 71, so the parsing below uses length and not
    // der.size().
    if (EVP_DigestSign(context.get(), nullptr, &length, bytes, data.size()) != 1) signing_failed();
    std::vector<unsigned char> der(length);
    if (EVP_DigestSign(context.get(), der.data(), &length, bytes, data.size()) != 1) signing_failed();

    const unsigned char* cursor = der.data();
    const std::unique_ptr<ECDSA_SIG, decltype(&ECDSA_SIG_free)> signature{
        d2i_ECDSA_SIG(nullptr, &cursor, static_cast<long>(length)), ECDSA_SIG_free};
    if (!signature) signing_failed();
    std::array<std::uint8_t, 2 * coordinate_size> raw{};
    // Pads on the left to exactly 32 bytes, so an r of 31 bytes gets one leading zero and s always
    // starts at offset 32. A number that does not fit returns -1, which also differs from 32.
    if (BN_bn2binpad(ECDSA_SIG_get0_r(signature.get()), raw.data(), coordinate_size) != coordinate_size ||
        BN_bn2binpad(ECDSA_SIG_get0_s(signature.get()), raw.data() + coordinate_size, coordinate_size) !=
            coordinate_size)
        signing_failed();
    return raw;
}

// Sets the first field of that name and drops any later ones: a receiver joins repeated fields
// into one value, which would then differ from the value that was signed.
void replace_field(HttpRequest& request, std::string_view name, std::string value) {
    request.set_header(name, std::move(value));
    bool first = true;
    // The flag is captured by reference, so copies of the predicate share it. With fields date,
    // host, date, the first date stays and the third field goes.
    std::erase_if(request.headers, [&](const auto& field) {
        if (field.first != name) return false;
        const bool later = !first;
        first = false;
        return later;
    });
}

}  // namespace

RequestSigner::RequestSigner(AdminKey key) : RequestSigner(std::move(key), seconds_now()) {}

// Members are initialized in the order the class declares them: key_ must come first, because
// prepared_ and key_id_ are made from it once key has been moved away. The creation time is fixed
// here, so all requests of one signer carry the same value.
RequestSigner::RequestSigner(AdminKey key, std::int64_t created)
    : key_(std::move(key)), prepared_(prepare_signing(key_.openssl_key())), key_id_(key_identifier(key_)) {
    signature_params_ = std::string{covered_components} + ";created=" + std::to_string(created) + ";alg=\"" +
                        std::string{algorithm} + "\";keyid=\"" + key_id_ + "\"";
}

std::string RequestSigner::signature_input() const {
    return std::string{signature_label} + "=" + signature_params_;
}

void RequestSigner::sign_request(HttpRequest& request) const {
    sign_request(request, std::chrono::system_clock::now());
}

void RequestSigner::sign_request(HttpRequest& request, std::chrono::system_clock::time_point now) const {
    std::string date = format_http_date(now);
    std::string digest = content_digest(request.body);
    // Date, digest and signature are complete before the request is touched, so a signing failure
    // leaves its headers as they were. The body must not change after this, or the digest no
    // longer fits.
    const auto signature = sign_p256_sha256(prepared_.get(), signature_base(date, digest, signature_params_));
    replace_field(request, "date", std::move(date));
    replace_field(request, "content-digest", std::move(digest));
    request.add_header("signature-input", signature_input());
    // The colons mark a byte sequence in a structured field; the 64 signature bytes become 88
    // base64 characters between them.
    request.add_header("signature", std::string{signature_label} + "=:" + base64_encode(signature) + ":");
}

std::string signature_base(std::string_view date, std::string_view content_digest, std::string_view signature_params) {
    std::string base;
    // The fixed text takes 8 + 18 + 21 characters plus two LFs, 49 in all, so 64 spare bytes avoid
    // a reallocation.
    base.reserve(date.size() + content_digest.size() + signature_params.size() + 64);
    base.append("\"date\": ").append(date).append("\n");
    base.append("\"content-digest\": ").append(content_digest).append("\n");
    base.append("\"@signature-params\": ").append(signature_params);
    return base;
}

}  // namespace admin_cli
