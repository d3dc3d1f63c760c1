#include "core/name_glob.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>

namespace admin_cli {
namespace {

bool is_continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xc0) == 0x80;
}

// The end of the character starting at `at`: its lead byte and the continuation bytes after it.
std::size_t character_end(std::string_view text, std::size_t at) {
    std::size_t end = at + 1;
    while (end < text.size() && is_continuation(text[end])) ++end;
    return end;
}

// One `*`-free piece of a pattern, found by a bit-parallel (shift-and) scan: bit i of the state
// says that the piece's first i + 1 elements end at the current character. Each character of
// the name costs one pass over ceil(length / 64) words whatever the piece and the name hold, so
// no pair of them can make a match quadratic.
class Segment {
  public:
    explicit Segment(std::string_view piece) {
        std::vector<std::string_view> elements;  // a character, or "?"
        for (std::size_t at = 0; at < piece.size();) {
            const std::size_t end = character_end(piece, at);
            elements.push_back(piece.substr(at, end - at));
            at = end;
        }
        length_ = elements.size();
        words_ = (length_ + 63) / 64;
        // Mask 0 is a character the piece does not hold: only the `?` positions accept it.
        masks_.assign(words_, 0);
        single_.fill(0);
        for (std::size_t i = 0; i < length_; ++i) {
            if (elements[i] == "?") {
                for (std::size_t m = 0; m < masks_.size(); m += words_) set(m, i);
            }
        }
        for (std::size_t i = 0; i < length_; ++i) {
            if (elements[i] == "?") continue;
            std::size_t& index =
                elements[i].size() == 1 ? single_[static_cast<unsigned char>(elements[i][0])] : multi_[elements[i]];
            if (index == 0) {
                index = masks_.size() / words_;
                masks_.resize(masks_.size() + words_);
                std::copy_n(masks_.begin(), words_, masks_.end() - static_cast<std::ptrdiff_t>(words_));
            }
            set(index * words_, i);
        }
    }

    std::size_t length() const { return length_; }

    // The piece at exactly `at`: where it ends, or npos.
    std::size_t match_at(std::string_view name, std::size_t at) const {
        for (std::size_t i = 0; i < length_; ++i) {
            if (at == name.size()) return std::string_view::npos;
            const std::size_t end = character_end(name, at);
            if (!test(mask_of(name.substr(at, end - at)), i)) return std::string_view::npos;
            at = end;
        }
        return at;
    }

    // The end of the leftmost match that starts at `from` or later, or npos. With `to_end`, only
    // a match that ends where the name ends counts.
    std::size_t find(std::string_view name, std::size_t from, bool to_end) const {
        if (length_ == 0) return to_end ? name.size() : from;
        std::vector<std::uint64_t> state(words_, 0);
        const std::size_t last_word = (length_ - 1) / 64;
        const std::uint64_t last_bit = std::uint64_t{1} << ((length_ - 1) % 64);
        for (std::size_t at = from; at < name.size();) {
            const std::size_t end = character_end(name, at);
            const std::size_t mask = mask_of(name.substr(at, end - at));
            std::uint64_t carry = 1;
            for (std::size_t w = 0; w < words_; ++w) {
                const std::uint64_t next_carry = state[w] >> 63;
                state[w] = ((state[w] << 1) | carry) & masks_[mask + w];
                carry = next_carry;
            }
            at = end;
            if ((state[last_word] & last_bit) != 0 && (!to_end || at == name.size())) return at;
        }
        return std::string_view::npos;
    }

  private:
    void set(std::size_t mask, std::size_t i) { masks_[mask + i / 64] |= std::uint64_t{1} << (i % 64); }
    bool test(std::size_t mask, std::size_t i) const { return (masks_[mask + i / 64] >> (i % 64)) & 1; }

    std::size_t mask_of(std::string_view character) const {
        if (character.size() == 1) return single_[static_cast<unsigned char>(character[0])] * words_;
        const auto found = multi_.find(character);
        return found == multi_.end() ? 0 : found->second * words_;
    }

    std::size_t length_ = 0;
    std::size_t words_ = 0;
    std::vector<std::uint64_t> masks_;  // words_ words per distinct character, mask 0 first
    std::array<std::size_t, 256> single_{};
    std::unordered_map<std::string_view, std::size_t> multi_;
};

}  // namespace

bool glob_matches(std::string_view pattern, std::string_view name) {
    // The pieces between stars are matched greedily: the first at the start, the last at the
    // end, each one between at its leftmost place after the one before. Taking the leftmost
    // place never loses a match, since a later piece can only use less of the name.
    std::vector<std::string_view> pieces;
    for (std::size_t start = 0;;) {
        const std::size_t star = pattern.find('*', start);
        pieces.push_back(pattern.substr(start, star == std::string_view::npos ? star : star - start));
        if (star == std::string_view::npos) break;
        start = star + 1;
    }
    const Segment first{pieces.front()};
    std::size_t at = first.match_at(name, 0);
    if (at == std::string_view::npos) return false;
    if (pieces.size() == 1) return at == name.size();
    for (std::size_t i = 1; i + 1 < pieces.size(); ++i) {
        if (pieces[i].empty()) continue;
        at = Segment{pieces[i]}.find(name, at, false);
        if (at == std::string_view::npos) return false;
    }
    return Segment{pieces.back()}.find(name, at, true) != std::string_view::npos;
}

bool any_glob_matches(const std::vector<std::string>& patterns, std::string_view name) {
    for (const auto& pattern : patterns) {
        if (glob_matches(pattern, name)) return true;
    }
    return false;
}

}  // namespace admin_cli
