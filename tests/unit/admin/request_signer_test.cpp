/*
 * Tests the parts of a signed admin request (content digest, HTTP date, signature parameters) and
 * then the signature over them. An ECDSA signature normally differs from run to run, so the
 * signing tests do not compare it with a fixed string: they rebuild the signature base by hand and
 * pass it to a verifier written here on OpenSSL. That verifier is itself checked against a
 * published example. The signer gets the matching private key from a fixture copied into a scratch
 * directory.
 */
#include "admin/content_digest.hpp"
#include "admin/http_date.hpp"
#include "admin/request_signer.hpp"
#include "core/error.hpp"
#include "key_test_support.hpp"

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace admin_cli {
namespace {

using namespace admin_cli::testing;
using std::chrono::seconds;
using std::chrono::system_clock;

using Headers = std::vector<std::pair<std::string, std::string>>;

// Decodes standard base64 and returns an empty vector when OpenSSL rejects the text. The buffer is
// as long as the text, which is more than the three bytes per four characters that get written.
std::vector<std::uint8_t> base64_decode(const std::string& text) {
    std::vector<std::uint8_t> out(text.size());
    const int length =
        EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (length < 0) return {};
    std::size_t padding = 0;
    // EVP_DecodeBlock counts padding as decoded zero bytes, so one byte is dropped for each
    // trailing '='. An 88-character signature ending in "==" decodes to 66 bytes and is cut to 64.
    for (auto it = text.rbegin(); it != text.rend() && *it == '='; ++it) ++padding;
    out.resize(static_cast<std::size_t>(length) - padding);
    return out;
}

// An ecdsa-p256-sha256 verifier built straight on OpenSSL: r || s back to DER, then verify.
bool verifies(const std::string& base, const std::string& signature_base64) {
    const std::string pem = read_file(fixture("test-key-ecc-p256.pub.pem"));
    // The BIO reads from pem without copying it, so pem is declared first and outlives it.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio{BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free};
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr),
                                                            EVP_PKEY_free};
    const auto raw = base64_decode(signature_base64);
    // The raw form is exactly 32 bytes of r and 32 of s; the length check keeps the two fixed
    // reads below inside the buffer.
    if (!key || raw.size() != 64) return false;
    std::unique_ptr<ECDSA_SIG, decltype(&ECDSA_SIG_free)> signature{ECDSA_SIG_new(), ECDSA_SIG_free};
    // ECDSA_SIG_set0 takes ownership of both numbers, so they are freed with the signature and
    // must not be freed here.
    ECDSA_SIG_set0(signature.get(), BN_bin2bn(raw.data(), 32, nullptr), BN_bin2bn(raw.data() + 32, 32, nullptr));
    // Starting from null makes i2d_ECDSA_SIG allocate the buffer, which is why it is released with
    // OPENSSL_free below.
    unsigned char* der = nullptr;
    const int der_length = i2d_ECDSA_SIG(signature.get(), &der);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context{EVP_MD_CTX_new(), EVP_MD_CTX_free};
    // Only 1 means success in these calls; a bad signature gives 0 and an error may give a
    // negative value, so neither may be read as a plain boolean.
    const bool ok = EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) == 1 &&
                    EVP_DigestVerify(context.get(), der, static_cast<std::size_t>(der_length),
                                     reinterpret_cast<const unsigned char*>(base.data()), base.size()) == 1;
    OPENSSL_free(der);
    return ok;
}

// The published key, loaded the way a run loads it, from a copy in a scratch directory.
AdminKey published_key(const ScratchDir& dir) {
    const auto path = dir / "admin.pem";
    // The copy must be in place before the load, since loading a missing file generates a new key,
    // which would not match the public fixture.
    write_file(path, read_file(fixture("test-key-ecc-p256.pkcs8.pem")));
    return load_admin_key(path.string());
}

const std::string published_key_id = "QMp802VQRhuhViyfpRK4pwNaEMv7lZa+/eJyNyjMqJA=";

// Returns the value of the given occurrence of a field, counted from 0, matching the name exactly.
// The counter drops only on a name match, because && skips the second test otherwise: with
// occurrence 1 the first "signature" lowers it to 0 and the second is returned.
std::string header(const Headers& headers, const std::string& name, int occurrence = 0) {
    for (const auto& [field, value] : headers)
        if (field == name && occurrence-- == 0) return value;
    return "(absent)";
}

// The signature value between "sig=:" and the final ":".
std::string signature_of(const std::string& field) {
    // The prefix has 5 characters and the closing colon 1, hence the 6. EXPECT does not stop the
    // function, so the size test below keeps the subtraction from wrapping on a short field.
    EXPECT_TRUE(field.starts_with("sig=:") && field.ends_with(":")) << field;
    return field.size() > 6 ? field.substr(5, field.size() - 6) : "";
}

TEST(RequestSigning, VerifierAcceptsThePublishedExampleOnly) {
    const std::string base = read_file(fixture("rfc9421-b24.signature-base"));
    std::string signature = read_file(fixture("rfc9421-b24.signature.b64"));
    while (!signature.empty() && signature.back() == '\n') signature.pop_back();
    EXPECT_TRUE(verifies(base, signature));
    std::string changed = base;
    // Turns the first "200" into "300": one changed character must be enough to fail the check.
    changed[changed.find("200")] = '3';
    EXPECT_FALSE(verifies(changed, signature));
}

TEST(RequestSigning, ContentDigest) {
    const struct {
        std::string body;
        std::string digest;
    } cases[] = {
        {R"({"hello": "world"})", "sha-256=:X48E9qOokqqrvdts8nOJRJN3OWDUoyWxBf7kbu9DBPE=:"},
        {"", "sha-256=:47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=:"},
    };
    for (const auto& c : cases) EXPECT_EQ(content_digest(c.body), c.digest) << c.body;
}

TEST(RequestSigning, HttpDate) {
    const struct {
        std::int64_t unix_time;
        std::string date;
    } cases[] = {
        {0, "Thu, 01 Jan 1970 00:00:00 GMT"},          {784111777, "Sun, 06 Nov 1994 08:49:37 GMT"},
        {951782400, "Tue, 29 Feb 2000 00:00:00 GMT"},  {1700000000, "Tue, 14 Nov 2023 22:13:20 GMT"},
        {4102444799, "Thu, 31 Dec 2099 23:59:59 GMT"},
    };
    for (const auto& c : cases) {
        const system_clock::time_point time{seconds{c.unix_time}};
        EXPECT_EQ(format_http_date(time), c.date);
        // Adding 999 ms must not round up to the next second.
        EXPECT_EQ(format_http_date(time + std::chrono::milliseconds{999}), c.date) << "fractions are dropped";
        EXPECT_EQ(parse_http_date(c.date), time) << "read back";
    }
    // One second before the epoch is refused with an exception rather than formatted.
    EXPECT_THROW(format_http_date(system_clock::time_point{seconds{-1}}), CoreError);
}

TEST(RequestSigning, HttpDateFromAPeerMustBeExact) {
    // Unreadable text gives an empty optional here, whereas formatting a time out of range throws.
    for (const char* text : {
             "",
             "Tue, 14 Nov 2023 22:13:20 UTC",
             "Mon, 14 Nov 2023 22:13:20 GMT",   // the day name does not fit the date
             "Tue, 31 Nov 2023 22:13:20 GMT",   // no such day
             "Tue, 14 Nov 2023 24:13:20 GMT",   // no such hour
             "Tue, 14 Nov 2023 22:13:20 GMT ",  // trailing space
             "Tuesday, 14-Nov-23 22:13:20 GMT",
             "Tue, 14 nov 2023 22:13:20 GMT",
         })
        EXPECT_EQ(parse_http_date(text), std::nullopt) << text;
}

TEST(RequestSigning, SignatureParametersOfAKnownKey) {
    ScratchDir dir;
    // Passing the creation time makes the whole signature-input value predictable.
    const RequestSigner signer(published_key(dir), 1700000000);
    EXPECT_EQ(signer.key_id(), published_key_id);
    EXPECT_EQ(signer.signature_input(),
              R"(sig=("date" "content-digest");created=1700000000;alg="ecdsa-p256-sha256";keyid=")" + published_key_id +
                  "\"");
}

TEST(RequestSigning, SignsDateAndDigestAndKeepsEverythingElse) {
    ScratchDir dir;
    const RequestSigner signer(published_key(dir), 1700000000);
    // The request starts with two dates and an earlier signature pair. Signing must overwrite the
    // first date in place, drop the repeated one, keep the earlier pair and append its own fields
    // at the end.
    HttpRequest request{"POST",
                        "https://gw.example/.holvane/rpc.admin",
                        {{"content-type", "application/json"},
                         {"date", "stale"},
                         {"signature-input", "earlier=()"},
                         {"signature", "earlier=:AA==:"},
                         {"date", "repeated"}},
                        R"({"hello": "world"})"};
    const HttpRequest original = request;
    // Signing five seconds after the creation time shows that the date follows the moment of
    // signing while created stays fixed.
    signer.sign_request(request, system_clock::time_point{seconds{1700000005}});

    const std::string date = "Tue, 14 Nov 2023 22:13:25 GMT";
    const std::string digest = "sha-256=:X48E9qOokqqrvdts8nOJRJN3OWDUoyWxBf7kbu9DBPE=:";
    // Occurrence 1 is the new signature; occurrence 0 is the earlier one the request came with.
    const std::string signature = header(request.headers, "signature", 1);
    // The new signature is compared with itself here, so this list proves only its place; its
    // value is verified further down.
    const Headers expected{{"content-type", "application/json"},
                           {"date", date},
                           {"signature-input", "earlier=()"},
                           {"signature", "earlier=:AA==:"},
                           {"content-digest", digest},
                           {"signature-input", signer.signature_input()},
                           {"signature", signature}};
    EXPECT_EQ(request.headers, expected);
    EXPECT_EQ(request.body, original.body);
    EXPECT_EQ(request.method, original.method);
    EXPECT_EQ(request.url, original.url);
    // 64 bytes make 22 groups of three, the last one padded, and 22 times 4 characters is 88.
    EXPECT_EQ(signature_of(signature).size(), 88u);

    // The base rebuilt here, not by the signer, so a fault in its layout shows.
    const auto base_for = [&](const std::string& date_value, const std::string& digest_value) {
        // The lines are joined by single newlines with none after the last; an extra byte would
        // change the hash and fail the verification.
        return "\"date\": " + date_value + "\n\"content-digest\": " + digest_value +
               "\n\"@signature-params\": " + signer.signature_params();
    };
    EXPECT_TRUE(verifies(base_for(date, digest), signature_of(signature)));
    // A date one second later, or a digest of a body with one letter changed, must not pass with
    // the same signature.
    EXPECT_FALSE(verifies(base_for("Tue, 14 Nov 2023 22:13:26 GMT", digest), signature_of(signature)));
    EXPECT_FALSE(verifies(base_for(date, content_digest(R"({"hello": "World"})")), signature_of(signature)));
}

TEST(RequestSigning, EachRequestGetsItsOwnDateDigestAndSignature) {
    ScratchDir dir;
    const RequestSigner signer(published_key(dir));
    HttpRequest first{"POST", "u", {}, "a"};
    HttpRequest second{"POST", "u", {}, "b"};
    signer.sign_request(first);
    signer.sign_request(second);
    // One signer keeps one set of parameters, so this field is equal for both. The dates are not
    // compared, as both requests may be signed within the same second.
    EXPECT_EQ(header(first.headers, "signature-input"), header(second.headers, "signature-input"));
    EXPECT_NE(header(first.headers, "content-digest"), header(second.headers, "content-digest"));
    EXPECT_NE(header(first.headers, "signature"), header(second.headers, "signature"));
    for (const HttpRequest* request : {&first, &second}) {
        const std::string base = "\"date\": " + header(request->headers, "date") +
                                 "\n\"content-digest\": " + header(request->headers, "content-digest") +
                                 "\n\"@signature-params\": " + signer.signature_params();
        EXPECT_TRUE(verifies(base, signature_of(header(request->headers, "signature"))));
    }
}

}  // namespace
}  // namespace admin_cli
