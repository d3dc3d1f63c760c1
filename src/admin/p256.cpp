/*
 * Checks, draws and multiplies P-256 private scalars and turns them into OpenSSL key objects.
 * OpenSSL objects are held by unique_ptr aliases, and a failed step goes through fail or checked,
 * which throws a CoreError naming the step and the newest queued OpenSSL reason. generate_scalar
 * redraws until is_valid_scalar agrees, while derive_public_point and make_key_pair do not repeat
 * that check, so their callers must have made it. Functions that need the curve build their own
 * group, so calls share no objects.
 */
#include "admin/p256.hpp"

#include "admin/openssl_error.hpp"
#include "core/error.hpp"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/obj_mac.h>
#include <openssl/param_build.h>
#include <openssl/rand.h>

namespace admin_cli::p256 {
namespace {

// The free function is a template argument, so the deleter has no state and a default-made one
// already knows what to call.
template <class T, void (*Free)(T*)>
struct Freer {
    void operator()(T* p) const noexcept { Free(p); }
};
using SecretBignum = std::unique_ptr<BIGNUM, Freer<BIGNUM, BN_clear_free>>;
using BignumContext = std::unique_ptr<BN_CTX, Freer<BN_CTX, BN_CTX_free>>;
using Group = std::unique_ptr<EC_GROUP, Freer<EC_GROUP, EC_GROUP_free>>;
using Point = std::unique_ptr<EC_POINT, Freer<EC_POINT, EC_POINT_clear_free>>;
using ParamBuilder = std::unique_ptr<OSSL_PARAM_BLD, Freer<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free>>;
using Params = std::unique_ptr<OSSL_PARAM, Freer<OSSL_PARAM, OSSL_PARAM_free>>;
using PkeyContext = std::unique_ptr<EVP_PKEY_CTX, Freer<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;

[[noreturn]] void fail(std::string_view step) {
    throw CoreError::crypto(std::string{step} + ": " + take_openssl_error("unknown error"));
}

// Takes the pointer by value and hands it back, so an allocation can be tested inside an
// initializer; null throws instead of returning.
template <class Ptr>
Ptr checked(Ptr ptr, std::string_view step) {
    if (!ptr) fail(step);
    return ptr;
}

Group curve() {
    return checked(Group{EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1)}, "P-256 curve");
}

// Secure bignums are allocated from OpenSSL's secure heap when one exists, and cleared on free.
SecretBignum scalar_bignum(std::span<const std::uint8_t, scalar_size> scalar) {
    SecretBignum value = checked(SecretBignum{BN_secure_new()}, "private scalar");
    if (BN_bin2bn(scalar.data(), static_cast<int>(scalar.size()), value.get()) == nullptr) fail("private scalar");
    return value;
}

}  // namespace

bool is_valid_scalar(std::span<const std::uint8_t, scalar_size> scalar) {
    const Group group = curve();
    const SecretBignum value = scalar_bignum(scalar);
    // The order n itself compares as 0 and is refused; n - 1 is the largest scalar accepted.
    return !BN_is_zero(value.get()) && BN_cmp(value.get(), EC_GROUP_get0_order(group.get())) < 0;
}

SecretBytes generate_scalar() {
    SecretBytes scalar(scalar_size);
    // Looks at the buffer that each draw overwrites, so the loop condition tests the newest bytes
    // without a copy.
    std::span<const std::uint8_t, scalar_size> view{scalar.data(), scalar_size};
    do {
        // RAND_priv_bytes is OpenSSL's private DRBG, seeded from the operating system.
        if (RAND_priv_bytes(scalar.data(), static_cast<int>(scalar_size)) != 1)
            throw CoreError::crypto("Random source failed: " + take_openssl_error("no randomness"));
    } while (!is_valid_scalar(view));
    return scalar;
}

std::vector<std::uint8_t> derive_public_point(std::span<const std::uint8_t, scalar_size> scalar, bool compressed) {
    const Group group = curve();
    const BignumContext context = checked(BignumContext{BN_CTX_secure_new()}, "point derivation");
    const SecretBignum value = scalar_bignum(scalar);
    const Point point = checked(Point{EC_POINT_new(group.get())}, "point derivation");
    // The scalar sits in the generator's position and the other point and factor are null, so the
    // result is d·G alone.
    if (EC_POINT_mul(group.get(), point.get(), value.get(), nullptr, nullptr, context.get()) != 1)
        fail("point derivation");
    const auto form = compressed ? POINT_CONVERSION_COMPRESSED : POINT_CONVERSION_UNCOMPRESSED;
    std::vector<std::uint8_t> encoding(compressed ? compressed_point_size : uncompressed_point_size);
    // The return value is the number of bytes written, 0 on failure, so one comparison with 33 or
    // 65 catches an error and a wrong length.
    if (EC_POINT_point2oct(group.get(), point.get(), form, encoding.data(), encoding.size(), context.get()) !=
        encoding.size())
        fail("point encoding");
    return encoding;
}

// Each size test comes before encoding[0] is read, so an empty span is refused without being
// indexed. The one-byte encoding of the point at infinity fails on size too.
bool is_point_encoding(std::span<const std::uint8_t> encoding) {
    // Hybrid forms (0x06, 0x07) are SEC1 too, but not the compressed or uncompressed form.
    const bool form_ok = (encoding.size() == compressed_point_size && (encoding[0] == 0x02 || encoding[0] == 0x03)) ||
                         (encoding.size() == uncompressed_point_size && encoding[0] == 0x04);
    if (!form_ok) return false;
    const Group group = curve();
    const Point point = checked(Point{EC_POINT_new(group.get())}, "point decoding");
    const bool on_curve = EC_POINT_oct2point(group.get(), point.get(), encoding.data(), encoding.size(), nullptr) == 1;
    // Called only to empty the queue: a refused point is an ordinary answer here, and its error
    // must not surface in a later message.
    if (!on_curve) take_openssl_error("");
    return on_curve;
}

// The builder keeps references to the pushed values until OSSL_PARAM_BLD_to_param copies them, so
// value, curve_name and public_point must all live until then.
PkeyPtr make_key_pair(std::span<const std::uint8_t, scalar_size> scalar, const UncompressedPoint& public_point) {
    const SecretBignum value = scalar_bignum(scalar);
    const ParamBuilder builder = checked(ParamBuilder{OSSL_PARAM_BLD_new()}, "key parameters");
    static constexpr char curve_name[] = "prime256v1";
    if (OSSL_PARAM_BLD_push_utf8_string(builder.get(), OSSL_PKEY_PARAM_GROUP_NAME, curve_name, 0) != 1 ||
        OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_PRIV_KEY, value.get()) != 1 ||
        OSSL_PARAM_BLD_push_octet_string(builder.get(), OSSL_PKEY_PARAM_PUB_KEY, public_point.data(),
                                         public_point.size()) != 1)
        fail("key parameters");
    // A secure bignum lands in the secure part of the list, which OSSL_PARAM_free clears.
    const Params params = checked(Params{OSSL_PARAM_BLD_to_param(builder.get())}, "key parameters");
    const PkeyContext context = checked(PkeyContext{EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr)}, "key import");
    // Must start as null so that EVP_PKEY_fromdata allocates the key; the returned PkeyPtr then
    // owns it.
    EVP_PKEY* key = nullptr;
    if (EVP_PKEY_fromdata_init(context.get()) != 1 ||
        EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_KEYPAIR, params.get()) != 1)
        fail("key import");
    return PkeyPtr{key};
}

}  // namespace admin_cli::p256
