#pragma once
// A reading failure at a known place in a file, so that -j can give the line and column as
// values and not only inside the text.

#include "core/error.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace admin_cli {

class LocatedError : public CoreError {
  public:
    LocatedError(std::string text, std::uint32_t line, std::uint32_t column)
        : CoreError(ErrorKind::InvalidData, std::move(text)), line_(line), column_(column) {}
    std::uint32_t line() const noexcept { return line_; }
    std::uint32_t column() const noexcept { return column_; }

  private:
    std::uint32_t line_;
    std::uint32_t column_;
};

struct TextPosition {
    std::uint32_t line = 1;
    std::uint32_t column = 1;  // in bytes, from 1
};

// The line and column of byte `offset` of `text`.
TextPosition position_in(std::string_view text, std::size_t offset);

}  // namespace admin_cli
