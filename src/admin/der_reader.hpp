#pragma once
// Walks DER one element at a time, strictly. Used to check a key structure field by field,
// which OpenSSL's own key decoders do not do strictly enough.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace admin_cli {

// A key file whose content is not the expected structure: throws Crypto "Failed to parse token
// key file as PKCS#8 PEM: " followed by `description`, which says what is wrong.
[[noreturn]] void reject_key_file(std::string_view description);

struct DerElement {
    int tag_class = 0;  // V_ASN1_UNIVERSAL, V_ASN1_CONTEXT_SPECIFIC, ...
    int tag = 0;
    bool constructed = false;
    std::span<const std::uint8_t> contents;
    std::span<const std::uint8_t> encoding;  // tag, length and contents
};

class DerReader {
  public:
    explicit DerReader(std::span<const std::uint8_t> bytes) : rest_(bytes) {}

    bool at_end() const noexcept { return rest_.empty(); }
    // True when another element follows and it has this class and tag.
    bool next_is(int tag_class, int tag) const;
    // The next element, which must have this class and tag; `what` names it in errors.
    DerElement expect(int tag_class, int tag, std::string_view what);
    // Nothing may follow the elements read so far.
    void expect_end(std::string_view what) const;

  private:
    std::optional<DerElement> peek() const;

    std::span<const std::uint8_t> rest_;
};

}  // namespace admin_cli
