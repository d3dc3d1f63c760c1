/*
 * Turns a key's DER into PEM text and back. Writing wraps the Base64 into fixed-length lines
 * between the BEGIN and END markers; reading lets OpenSSL undo that, checks the label and headers,
 * and hands the DER to the PKCS#8 decoder. The key material stays in secret buffers or on
 * OpenSSL's secure heap on the way, and each refusal goes through reject_key_file.
 */
#include "admin/key_file_text.hpp"

#include "core/base64.hpp"
#include "admin/der_reader.hpp"
#include "admin/openssl_error.hpp"
#include "core/error.hpp"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>

namespace admin_cli {
namespace {

constexpr std::string_view label = "PRIVATE KEY";
constexpr std::size_t line_length = 64;

struct Bio {
    void operator()(BIO* bio) const noexcept { BIO_free(bio); }
};

// What PEM_read_bio_ex hands back; with PEM_FLAG_SECURE it must go back to the secure heap,
// and the data (the key's DER) is cleared first.
struct PemBlock {
    char* name = nullptr;
    char* header = nullptr;
    unsigned char* data = nullptr;
    long length = 0;
    PemBlock() = default;
    PemBlock(const PemBlock&) = delete;
    PemBlock& operator=(const PemBlock&) = delete;
    ~PemBlock() {
        OPENSSL_secure_free(name);
        OPENSSL_secure_free(header);
        // Clearing needs the length, which means something only once a read has supplied data.
        if (data != nullptr) OPENSSL_secure_clear_free(data, static_cast<std::size_t>(length));
    }
};

}  // namespace

SecretString encode_key_file_text(std::span<const std::uint8_t> der) {
    const SecretString base64 = base64_encode_secret(der);
    const std::size_t base64_length = base64.view().size();

    const std::string begin = "-----BEGIN " + std::string{label} + "-----\n";
    const std::string end = "-----END " + std::string{label} + "-----\n";
    // Rounds up, since a short last line needs its newline too: 184 characters make 3 lines of 64,
    // 64 and 56.
    const std::size_t lines = (base64_length + line_length - 1) / line_length;
    SecretString text;
    std::string& out = text.buffer();
    // Reserved up front, so no reallocation leaves a copy of the key behind.
    out.reserve(begin.size() + base64_length + lines + end.size());
    out += begin;
    for (std::size_t at = 0; at < base64_length; at += line_length) {
        out.append(base64.view().substr(at, line_length));
        out += '\n';
    }
    out += end;
    return text;
}

P256KeyPair decode_key_file_text(std::string_view text) {
    // OpenSSL takes the length as an int and reads a negative one as "up to the NUL", so the size
    // is checked before the cast.
    if (text.size() > INT_MAX) reject_key_file("file is too large");
    // The BIO reads `text` in place, so `text` must stay alive while `input` is in use.
    const std::unique_ptr<BIO, Bio> input{BIO_new_mem_buf(text.data(), static_cast<int>(text.size()))};
    if (!input) reject_key_file(take_openssl_error("out of memory"));
    // Owns the results before the call fills them in, so that every throw below still clears and
    // frees them.
    PemBlock block;
    if (PEM_read_bio_ex(input.get(), &block.name, &block.header, &block.data, &block.length,
                        PEM_FLAG_SECURE | PEM_FLAG_EAY_COMPATIBLE) != 1)
        reject_key_file(take_openssl_error("no PEM block"));
    if (block.name == nullptr || std::string_view{block.name} != label)
        reject_key_file("PEM label is \"" + std::string{block.name ? block.name : ""} + "\", expected \"" +
                        std::string{label} + "\"");
    // Headers such as Proc-Type mark the older encrypted PEM form, whose data would not be plain
    // DER.
    if (block.header != nullptr && block.header[0] != '\0') reject_key_file("PEM headers are not supported");
    return decode_pkcs8_p256({block.data, static_cast<std::size_t>(block.length)});
}

}  // namespace admin_cli
