#pragma once
// Texts of record values shared by the table and the JSON form.

#include <string_view>

#include "rpc/records.hpp"

namespace admin_cli {

constexpr std::string_view user_kind_text(UserKind kind) {
    return kind == UserKind::Svc ? "svc" : "reg";
}

}  // namespace admin_cli
