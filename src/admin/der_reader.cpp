/*
 * Decodes the element at the front of the remaining bytes, checks it, and only then steps past it,
 * contents included. Looking ahead and consuming share one decoder, so both apply the same length
 * rules. A refusal is thrown as a key file error that names the field.
 */
#include "admin/der_reader.hpp"

#include "core/der_header.hpp"
#include "core/error.hpp"

#include <openssl/asn1.h>

namespace admin_cli {
namespace {

// The first octet, plus from 0x80 on one for each significant byte of the length: 0x7F takes 1,
// 0x80 takes 2, 0x100 takes 3.
std::size_t der_length_octets(std::size_t length) {
    if (length < 0x80) return 1;
    std::size_t octets = 1;
    for (; length != 0; length >>= 8) ++octets;
    return octets;
}

// In a key structure the sequences and the tagged fields ([0], [1]) are constructed and the
// scalars (integers, identifiers, octet and bit strings) are not.
bool constructed_as_der_requires(const DerElement& element) {
    const bool constructed_kind =
        element.tag_class == V_ASN1_CONTEXT_SPECIFIC ||
        (element.tag_class == V_ASN1_UNIVERSAL && (element.tag == V_ASN1_SEQUENCE || element.tag == V_ASN1_SET));
    return element.constructed == constructed_kind;
}

}  // namespace

void reject_key_file(std::string_view description) {
    throw CoreError::crypto("Failed to parse token key file as PKCS#8 PEM: " + std::string{description});
}

std::optional<DerElement> DerReader::peek() const {
    DerHeader header;
    if (read_der_header(rest_, header) != DerRead::ok) return std::nullopt;
    const std::size_t size = header.content_size;
    // Subtracting from what remains, rather than adding to the claimed size, keeps a huge length
    // from wrapping around.
    if (size > rest_.size() - header.header_size) return std::nullopt;
    // DER has one encoding per value: the shortest length form. BER's longer forms are refused.
    if (header.header_size != 1 + der_length_octets(size)) return std::nullopt;
    // Both spans view the reader's input, which must outlive the element.
    return DerElement{header.tag_class(), header.tag(), header.constructed(), rest_.subspan(header.header_size, size),
                      rest_.first(header.header_size + size)};
}

// A malformed element also gives false, so an optional field that is damaged looks absent here;
// the next expect or expect_end then reports it.
bool DerReader::next_is(int tag_class, int tag) const {
    const auto element = peek();
    return element && element->tag_class == tag_class && element->tag == tag;
}

DerElement DerReader::expect(int tag_class, int tag, std::string_view what) {
    const auto element = peek();
    if (!element) reject_key_file("missing or malformed " + std::string{what});
    if (element->tag_class != tag_class || element->tag != tag)
        reject_key_file("unexpected element where " + std::string{what} + " belongs");
    if (!constructed_as_der_requires(*element)) reject_key_file("wrongly constructed " + std::string{what});
    rest_ = rest_.subspan(element->encoding.size());
    return *element;
}

void DerReader::expect_end(std::string_view what) const {
    if (!at_end()) reject_key_file("unexpected data after " + std::string{what});
}

}  // namespace admin_cli
