/*
 * Writes a P-256 private key as fixed-layout PKCS#8 DER and reads it back under strict rules.
 * Reading goes from the outside in: decode_pkcs8_p256 checks version and algorithm, then passes
 * the inner octet string to decode_ec_private_key, which validates the scalar, the optional curve
 * and the optional public key. Each DerReader is consumed in encoding order, so the expect calls
 * must follow the order of the fields. The public point returned is derived from the scalar, and
 * an embedded one is only compared with it. Refusals go through reject_key_file.
 */
#include "admin/pkcs8_p256.hpp"

#include "admin/der_reader.hpp"

#include <openssl/asn1.h>
#include <openssl/objects.h>

#include <algorithm>
#include <array>
#include <string>

namespace admin_cli {
namespace {

using Bytes = std::span<const std::uint8_t>;

// Contents octets of the two object identifiers.
constexpr std::array<std::uint8_t, 7> id_ec_public_key{0x2a, 0x86, 0x48, 0xce, 0x3d, 0x02, 0x01};
constexpr std::array<std::uint8_t, 8> prime256v1{0x2a, 0x86, 0x48, 0xce, 0x3d, 0x03, 0x01, 0x07};

// With left-padding to 32 bytes, this admits a scalar written without up to 8 leading zero bytes.
constexpr std::size_t min_scalar_octets = 24;

// Passing both ends makes spans of different length unequal instead of reading past the shorter
// one.
bool same(Bytes a, Bytes b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// The identifier's registered name (or dotted form), to say which algorithm or curve was found.
std::string oid_name(const DerElement& oid) {
    // d2i_ASN1_OBJECT needs the tag and length as well, hence encoding rather than contents, and
    // it advances the pointer it is given, hence a local one.
    const unsigned char* cursor = oid.encoding.data();
    ASN1_OBJECT* object = d2i_ASN1_OBJECT(nullptr, &cursor, static_cast<long>(oid.encoding.size()));
    if (object == nullptr) return "an invalid identifier";
    char name[128];
    const int length = OBJ_obj2txt(name, sizeof name, object, 0);
    ASN1_OBJECT_free(object);
    // OBJ_obj2txt returns the length of the whole name even when it had to cut it: for a name of
    // 200 characters only the 127 that fit in the buffer are used.
    return length > 0 ? std::string(name, std::min<std::size_t>(length, sizeof name - 1)) : "unknown";
}

// Demands exactly one contents octet, so version 1 is accepted as 01 but not as the longer 00 01.
void expect_version(DerReader& reader, std::uint8_t version, std::string_view what) {
    const DerElement element = reader.expect(V_ASN1_UNIVERSAL, V_ASN1_INTEGER, what);
    if (element.contents.size() != 1 || element.contents[0] != version)
        reject_key_file("unsupported " + std::string{what});
}

void expect_p256_curve(const DerElement& curve) {
    if (!same(curve.contents, prime256v1))
        reject_key_file("unsupported curve " + oid_name(curve) + ", expected prime256v1");
}

void check_algorithm(Bytes algorithm_identifier) {
    DerReader reader(algorithm_identifier);
    const DerElement algorithm = reader.expect(V_ASN1_UNIVERSAL, V_ASN1_OBJECT, "algorithm");
    if (!same(algorithm.contents, id_ec_public_key))
        reject_key_file("unsupported algorithm " + oid_name(algorithm) + ", expected id-ecPublicKey");
    // Only a named curve: explicit curve parameters or none at all are refused.
    expect_p256_curve(reader.expect(V_ASN1_UNIVERSAL, V_ASN1_OBJECT, "named curve"));
    reader.expect_end("algorithm identifier");
}

// The scalar must already be validated, since a point is derived from it. The first octet of a BIT
// STRING counts unused bits and must be 0 for whole bytes. is_point_encoding runs first, so that
// afterwards the size alone tells the form: 33 bytes are compared with the compressed point, 65
// with the uncompressed one.
void check_embedded_public_key(Bytes bit_string, std::span<const std::uint8_t, p256::scalar_size> scalar) {
    if (bit_string.empty() || bit_string[0] != 0) reject_key_file("malformed public key bit string");
    const Bytes encoding = bit_string.subspan(1);
    if (!p256::is_point_encoding(encoding)) reject_key_file("invalid public key encoding");
    const bool compressed = encoding.size() == p256::compressed_point_size;
    if (!same(encoding, p256::derive_public_point(scalar, compressed)))
        reject_key_file("public key does not match the private key");
}

P256KeyPair decode_ec_private_key(Bytes der) {
    DerReader outer(der);
    DerReader reader(outer.expect(V_ASN1_UNIVERSAL, V_ASN1_SEQUENCE, "ECPrivateKey").contents);
    outer.expect_end("ECPrivateKey");
    expect_version(reader, 1, "ECPrivateKey version");

    const Bytes octets = reader.expect(V_ASN1_UNIVERSAL, V_ASN1_OCTET_STRING, "private key").contents;
    // Must come before the padding below: with 33 octets the unsigned subtraction 32 - 33 would
    // wrap and the copy would land outside the buffer.
    if (octets.size() < min_scalar_octets || octets.size() > p256::scalar_size)
        reject_key_file("private key must be 24 to 32 bytes, found " + std::to_string(octets.size()));
    SecretBytes scalar(p256::scalar_size);  // zero-filled: shorter values are left-padded
    // For 31 octets the copy starts at offset 1, leaving byte 0 as the leading zero of the
    // big-endian value.
    std::copy(octets.begin(), octets.end(), scalar.data() + (p256::scalar_size - octets.size()));
    const std::span<const std::uint8_t, p256::scalar_size> scalar_view{scalar.data(), p256::scalar_size};
    if (!p256::is_valid_scalar(scalar_view)) reject_key_file("private key is out of range");

    // The curve may be left out here because the outer algorithm identifier has already named it;
    // when present, it must be the same one.
    if (reader.next_is(V_ASN1_CONTEXT_SPECIFIC, 0)) {
        DerReader parameters(reader.expect(V_ASN1_CONTEXT_SPECIFIC, 0, "parameters").contents);
        expect_p256_curve(parameters.expect(V_ASN1_UNIVERSAL, V_ASN1_OBJECT, "named curve"));
        parameters.expect_end("parameters");
    }
    if (reader.next_is(V_ASN1_CONTEXT_SPECIFIC, 1)) {
        DerReader public_key(reader.expect(V_ASN1_CONTEXT_SPECIFIC, 1, "public key").contents);
        check_embedded_public_key(public_key.expect(V_ASN1_UNIVERSAL, V_ASN1_BIT_STRING, "public key").contents,
                                  scalar_view);
        public_key.expect_end("public key");
    }
    reader.expect_end("ECPrivateKey");

    // Moving the scalar hands over its heap buffer, so scalar_view still points at the same bytes,
    // now owned by pair. Below this line use the view or pair.scalar, not scalar.
    P256KeyPair pair{std::move(scalar), {}};
    const auto point = p256::derive_public_point(scalar_view, false);
    std::copy(point.begin(), point.end(), pair.public_point.begin());
    return pair;
}

}  // namespace

// The lengths in the template nest, so changing one field means changing every length around it:
// 0x44 is 2 + 66, 0x6b is 3 + 34 + 70, 0x6d is 2 + 107 and 0x87 is 3 + 21 + 111.
SecretBytes encode_pkcs8_p256(std::span<const std::uint8_t, p256::scalar_size> scalar,
                              const p256::UncompressedPoint& public_point) {
    // Every length is fixed, so the structure is a template with the two values dropped in.
    static constexpr std::uint8_t head[] = {
        0x30, 0x81, 0x87,                                            // PrivateKeyInfo, 135 bytes
        0x02, 0x01, 0x00,                                            // version 0
        0x30, 0x13,                                                  // AlgorithmIdentifier
        0x06, 0x07, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x02, 0x01,        // id-ecPublicKey
        0x06, 0x08, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x03, 0x01, 0x07,  // prime256v1
        0x04, 0x6d,                                                  // privateKey OCTET STRING, 109 bytes
        0x30, 0x6b,                                                  // ECPrivateKey, 107 bytes
        0x02, 0x01, 0x01,                                            // version 1
        0x04, 0x20,                                                  // private key, 32 bytes
    };
    static constexpr std::uint8_t middle[] = {
        0xa1, 0x44,        // [1] publicKey
        0x03, 0x42, 0x00,  // BIT STRING, 66 bytes, no unused bits
    };
    // 36 + 32 + 5 + 65 = 138 bytes, which is the 3-byte outer header plus its 135 bytes of
    // contents.
    SecretBytes der(sizeof head + scalar.size() + sizeof middle + public_point.size());
    std::uint8_t* out = der.data();
    out = std::copy(std::begin(head), std::end(head), out);
    out = std::copy(scalar.begin(), scalar.end(), out);
    out = std::copy(std::begin(middle), std::end(middle), out);
    std::copy(public_point.begin(), public_point.end(), out);
    return der;
}

// The readers work on views into der, which must stay alive during the call; the returned pair
// owns its own copies. The inner key is parsed only after the algorithm is accepted and the outer
// structure has been read to its end.
P256KeyPair decode_pkcs8_p256(std::span<const std::uint8_t> der) {
    DerReader outer(der);
    DerReader reader(outer.expect(V_ASN1_UNIVERSAL, V_ASN1_SEQUENCE, "PrivateKeyInfo").contents);
    outer.expect_end("PrivateKeyInfo");
    expect_version(reader, 0, "PrivateKeyInfo version");
    check_algorithm(reader.expect(V_ASN1_UNIVERSAL, V_ASN1_SEQUENCE, "algorithm identifier").contents);
    const Bytes private_key = reader.expect(V_ASN1_UNIVERSAL, V_ASN1_OCTET_STRING, "private key").contents;
    // Attributes carry nothing this program uses; they are allowed and ignored.
    if (reader.next_is(V_ASN1_CONTEXT_SPECIFIC, 0)) reader.expect(V_ASN1_CONTEXT_SPECIFIC, 0, "attributes");
    reader.expect_end("PrivateKeyInfo");
    return decode_ec_private_key(private_key);
}

}  // namespace admin_cli
