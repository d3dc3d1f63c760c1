#pragma once
// The tag and length at the start of a DER element (low tag numbers and definite lengths only),
// read from input that may stop part way, as a certificate being decoded step by step does.
// The key structure reader and the bundle index share it; the key reader adds DER's
// shortest-length rule.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace admin_cli {

struct DerHeader {
    std::uint8_t identifier = 0;  // class, constructed bit and tag number, as encoded
    std::size_t header_size = 0;
    std::size_t content_size = 0;

    int tag_class() const noexcept { return identifier & 0xc0; }
    bool constructed() const noexcept { return (identifier & 0x20) != 0; }
    int tag() const noexcept { return identifier & 0x1f; }
};

enum class DerRead { ok, need_more, broken };

// Reads the header at the start of `der`; `need_more` when the input ends inside it. The
// contents may still run past the end of `der`: callers check `content_size`.
DerRead read_der_header(std::span<const std::uint8_t> der, DerHeader& header) noexcept;

// The contents of the whole element at the start of `der` when its identifier is `identifier`,
// advancing `der` past it; nothing when it is another element, broken or cut short.
std::optional<std::span<const std::uint8_t>> take_der_element(std::span<const std::uint8_t>& der,
                                                              std::uint8_t identifier) noexcept;

}  // namespace admin_cli
