#pragma once
// Texts of record values shared by the table, the JSON form and the delimited forms.

#include <cstdint>
#include <string>
#include <string_view>

#include "rpc/records.hpp"

namespace admin_cli {

constexpr std::string_view user_kind_text(UserKind kind) {
    return kind == UserKind::Svc ? "svc" : "reg";
}

void append_decimal(std::string& out, std::uint64_t value);

}  // namespace admin_cli
