/*
 * Shortens a peer's text to a bounded excerpt, judging the cut by the byte just after it.
 */
#include "http/peer_words.hpp"

#include "http/transport_trace.hpp"

namespace admin_cli {
namespace {

bool is_continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xc0) == 0x80;
}

}  // namespace

std::string peer_words(std::string_view text) {
    if (text.size() <= kPeerExcerptLimit) return std::string{text};
    // With a two-byte character at offsets 199 and 200, the cut moves back from 200 to 199.
    std::size_t cut = kPeerExcerptLimit;
    while (cut > 0 && is_continuation(text[cut])) --cut;
    return std::string{text.substr(0, cut)} + "\u2026";
}

}  // namespace admin_cli
