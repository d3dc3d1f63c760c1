#pragma once
// A reply body collected with memory bounded by its own size: never a doubled buffer, never
// more than the limit.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace admin_cli {

// The largest reply body the client takes in: far above any real reply (a list of a million
// users is a few hundred MiB), yet a bound on what a broken or hostile peer can make it hold.
inline constexpr std::uint64_t kMaxReplyBody = std::uint64_t{1} << 30;

class ReplyBody {
  public:
    explicit ReplyBody(std::uint64_t limit = kMaxReplyBody) : limit_(limit) {}

    // A body of which only the first `count` bytes are kept, whatever its length; the rest is
    // dropped without failing.
    static ReplyBody first_bytes(std::size_t count) {
        ReplyBody body(count);
        body.truncate_ = true;
        return body;
    }

    // Called once before the first bytes with the announced length, if any. A body of known
    // length gets exactly that much room up front. False when the length exceeds the limit.
    bool expect(std::optional<std::uint64_t> length);

    // False, keeping nothing more, when the bytes would take the body past the limit.
    bool append(std::string_view bytes);

    std::uint64_t size() const { return size_; }

    // The whole body. A body of unknown length is joined from its blocks here, each block
    // released as soon as it is copied, so the peak stays at the body plus one block.
    std::string take();

  private:
    static constexpr std::size_t block_size = std::size_t{1} << 20;

    std::uint64_t limit_;
    bool truncate_ = false;
    std::uint64_t size_ = 0;
    bool length_known_ = false;
    std::string text_;                 // a body of known length
    std::vector<std::string> blocks_;  // a body of unknown length
};

}  // namespace admin_cli
