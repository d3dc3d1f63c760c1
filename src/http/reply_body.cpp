/*
 * Collects a body in one of two ways, fixed by expect: a single reserved string when the length is
 * known, or a list of blocks that take joins. The running size stays within the limit, which
 * append relies on.
 */
#include "http/reply_body.hpp"

#include <algorithm>

#include "core/buffer_pages.hpp"

namespace admin_cli {

bool ReplyBody::expect(std::optional<std::uint64_t> length) {
    // A truncating body gets a length even when none was announced, so it fills the single string.
    if (truncate_) length = std::min(length.value_or(limit_), limit_);
    if (!length) return true;
    if (*length > limit_) return false;
    length_known_ = true;
    text_.reserve(static_cast<std::size_t>(*length));
    prepare_for_filling(text_);
    return true;
}

bool ReplyBody::append(std::string_view bytes) {
    if (truncate_) bytes = bytes.substr(0, static_cast<std::size_t>(limit_ - size_));
    // Comparing with the room left, not with a sum, cannot overflow.
    if (bytes.size() > limit_ - size_) return false;
    size_ += bytes.size();
    if (length_known_) {
        text_.append(bytes);
        return true;
    }
    // Growing one string would copy it at every doubling and could reserve twice the limit.
    while (!bytes.empty()) {
        if (blocks_.empty() || blocks_.back().size() == block_size) blocks_.emplace_back().reserve(block_size);
        std::string& block = blocks_.back();
        const std::size_t taken = std::min(bytes.size(), block_size - block.size());
        block.append(bytes.substr(0, taken));
        bytes.remove_prefix(taken);
    }
    return true;
}

std::string ReplyBody::take() {
    if (length_known_ || blocks_.empty()) return std::move(text_);
    std::string whole;
    whole.reserve(static_cast<std::size_t>(size_));
    prepare_for_filling(whole);
    for (std::string& block : blocks_) {
        whole.append(block);
        // Swapping with a temporary gives the block's memory back at once, where clearing it would
        // normally keep the capacity.
        std::string{}.swap(block);
    }
    blocks_.clear();
    return whole;
}

}  // namespace admin_cli
