#include "rpc/record_decode.hpp"

#include "core/error.hpp"
#include "rpc/timestamp_decode.hpp"

#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>

namespace admin_cli {
namespace {

using nlohmann::json;

constexpr std::string_view kResult = "result";

[[noreturn]] void refuse(std::string_view path, std::string_view problem) {
    std::string text{path};
    text += ": ";
    text += problem;
    throw CoreError::invalid_data(std::move(text));
}

[[noreturn]] void refuse_type(const json& value, std::string_view path, std::string_view expected) {
    refuse(path, "expected " + std::string(expected) + ", found " + value.type_name());
}

std::string member_path(std::string_view path, std::string_view name) {
    return std::string(path) + "." + std::string(name);
}

std::string element_path(std::string_view path, std::size_t index) {
    return std::string(path) + "[" + std::to_string(index) + "]";
}

// Hands out the fields of one record in declaration order, from an object (unknown members
// ignored, every field required) or from an array of exactly the field values.
class RecordFields {
public:
    RecordFields(const json& value, std::string_view path, std::span<const std::string_view> names)
        : path_(path), names_(names) {
        if (value.is_object()) {
            for (auto name : names) {
                auto found = value.find(name);
                if (found == value.end()) refuse(path, "missing field `" + std::string(name) + "`");
                fields_.push_back(&*found);
            }
        } else if (value.is_array()) {
            if (value.size() != names.size())
                refuse(path, "expected an array of " + std::to_string(names.size()) + " fields, found " +
                                 std::to_string(value.size()) + " elements");
            for (const auto& item : value) fields_.push_back(&item);
        } else {
            refuse_type(value, path, "an object or an array");
        }
    }

    // Reads the next field with the reader for its type.
    template <class Reader>
    auto next(Reader reader) {
        std::size_t i = next_++;
        return reader(*fields_[i], member_path(path_, names_[i]));
    }

private:
    std::string_view path_;
    std::span<const std::string_view> names_;
    std::vector<const json*> fields_;
    std::size_t next_ = 0;
};

std::string read_string(const json& value, std::string_view path) {
    if (!value.is_string()) refuse_type(value, path, "a string");
    return value.get<std::string>();
}

bool read_bool(const json& value, std::string_view path) {
    if (!value.is_boolean()) refuse_type(value, path, "a boolean");
    return value.get<bool>();
}

// Integers from 0 to `max`; the parser keeps non-negative integers unsigned.
std::uint64_t read_unsigned(const json& value, std::string_view path, std::uint64_t max,
                            std::string_view expected) {
    bool non_negative = value.is_number_unsigned() ||
                        (value.is_number_integer() && value.get<std::int64_t>() >= 0);
    if (!non_negative) {
        if (value.is_number_integer()) refuse(path, "expected " + std::string(expected) + ", found " + value.dump());
        refuse_type(value, path, expected);
    }
    auto number = value.get<std::uint64_t>();
    if (number > max) refuse(path, "expected " + std::string(expected) + ", found " + value.dump());
    return number;
}

std::vector<std::string> read_string_list(const json& value, std::string_view path) {
    if (!value.is_array()) refuse_type(value, path, "an array of strings");
    std::vector<std::string> items;
    items.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) items.push_back(read_string(value[i], element_path(path, i)));
    return items;
}

UserKind read_user_kind(const json& value, std::string_view path) {
    if (!value.is_string()) refuse_type(value, path, "a user kind");
    const auto& text = value.get_ref<const std::string&>();
    if (text == "reg") return UserKind::Reg;
    if (text == "svc") return UserKind::Svc;
    refuse(path, "unknown user kind, expected \"reg\" or \"svc\"");
}

AdminAppView read_app(const json& value, std::string_view path) {
    static constexpr std::array<std::string_view, 8> names{
        "name", "display_name", "has_icon", "allow_tokens", "url", "hosts", "allow_groups", "hidden"};
    RecordFields f{value, path, names};
    return {f.next(read_string), f.next(read_string),      f.next(read_bool),        f.next(read_bool),
            f.next(read_string), f.next(read_string_list), f.next(read_string_list), f.next(read_bool)};
}

GroupInfo read_group(const json& value, std::string_view path) {
    static constexpr std::array<std::string_view, 2> names{"name", "users"};
    RecordFields f{value, path, names};
    return {f.next(read_string), f.next(read_string_list)};
}

UserInfo read_user(const json& value, std::string_view path) {
    static constexpr std::array<std::string_view, 6> names{"login",   "active",     "kind",
                                                           "created", "last_login", "groups"};
    RecordFields f{value, path, names};
    auto read_active = [](const json& v, std::string_view p) {
        return static_cast<std::uint8_t>(read_unsigned(v, p, 255, "an integer from 0 to 255"));
    };
    return {f.next(read_string),      f.next(read_active),      f.next(read_user_kind),
            f.next(decode_timestamp), f.next(decode_timestamp), f.next(read_string_list)};
}

TokenInfo read_token(const json& value, std::string_view path) {
    static constexpr std::array<std::string_view, 2> names{"token", "exp"};
    RecordFields f{value, path, names};
    auto read_exp = [](const json& v, std::string_view p) {
        return read_unsigned(v, p, std::numeric_limits<std::uint64_t>::max(), "a non-negative integer");
    };
    return {f.next(read_string), f.next(read_exp)};
}

template <class Reader>
auto read_list(const json& value, Reader reader) {
    if (!value.is_array()) refuse_type(value, kResult, "an array");
    std::vector<decltype(reader(value, kResult))> items;
    items.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) items.push_back(reader(value[i], element_path(kResult, i)));
    return items;
}

}  // namespace

void decode_nothing(const nlohmann::json& result) {
    if (!result.is_null()) refuse_type(result, kResult, "null");
}

Empty decode_empty(const nlohmann::json& result) {
    if (result.is_object() || (result.is_array() && result.empty())) return {};
    refuse_type(result, kResult, "an object or an empty array");
}

std::vector<AdminAppView> decode_app_list(const nlohmann::json& result) { return read_list(result, read_app); }

std::vector<GroupInfo> decode_group_list(const nlohmann::json& result) { return read_list(result, read_group); }

std::vector<UserInfo> decode_user_list(const nlohmann::json& result) { return read_list(result, read_user); }

TokenInfo decode_token_info(const nlohmann::json& result) {
    return read_token(result, kResult);
}

}  // namespace admin_cli
