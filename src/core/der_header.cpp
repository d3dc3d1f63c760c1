/*
 * Decodes DER tag and length octets without reading past the span, and cuts whole elements out of
 * it. take_der_element takes its sizes from read_der_header and changes der only on success.
 */
#include "core/der_header.hpp"

namespace admin_cli {

DerRead read_der_header(std::span<const std::uint8_t> der, DerHeader& header) noexcept {
    if (der.size() < 2) return DerRead::need_more;
    header.identifier = der[0];
    if ((der[0] & 0x1f) == 0x1f) return DerRead::broken;  // high tag numbers do not occur here
    const std::size_t first = der[1];
    if (first < 0x80) {
        header.header_size = 2;
        header.content_size = first;
        return DerRead::ok;
    }
    // 0x80 alone is BER's indefinite length; more than four octets is beyond anything read here.
    const std::size_t octets = first & 0x7f;
    if (octets == 0 || octets > 4) return DerRead::broken;
    if (der.size() < 2 + octets) return DerRead::need_more;
    std::size_t size = 0;
    // Length octets are big-endian: 82 01 0A gives 0x01, then 0x010A, so 266 content bytes follow
    // a 4-byte header.
    for (std::size_t i = 0; i < octets; ++i) size = (size << 8) | der[2 + i];
    header.header_size = 2 + octets;
    header.content_size = size;
    return DerRead::ok;
}

std::optional<std::span<const std::uint8_t>> take_der_element(std::span<const std::uint8_t>& der,
                                                              std::uint8_t identifier) noexcept {
    DerHeader header;
    // Subtracting cannot underflow, since a header read as ok lies inside der; adding the two
    // sizes could overflow a 32-bit size_t.
    if (read_der_header(der, header) != DerRead::ok || header.identifier != identifier ||
        der.size() - header.header_size < header.content_size)
        return std::nullopt;
    const auto contents = der.subspan(header.header_size, header.content_size);
    der = der.subspan(header.header_size + header.content_size);
    return contents;
}

}  // namespace admin_cli
