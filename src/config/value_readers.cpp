/*
 * Turns single TOML nodes into typed C++ values, or throws an error that says which form was
 * expected. The scalar readers test the node's type first and hand a mismatch to fail_value, which
 * does not return, so they can end without a return statement of their own. The list readers wrap
 * an element reader in list_of, which adds the index of the element that failed. Free-form
 * settings go through the recursive json_of instead, which throws plain CoreError without an
 * expected form.
 */
#include "config/value_readers.hpp"

#include <cstdio>

namespace admin_cli {
namespace {

constexpr std::string_view kIpNetworkForm =
    "an IP network: an IPv4 address with an optional /prefix length (0 to 32) or /netmask, or an IPv6 address "
    "with an optional /prefix length (0 to 128), such as \"10.0.0.0/8\" or \"fd00::/8\"";

// The widest text the field types allow is 13 characters, 65535-255-255, so 16 bytes hold it with
// its NUL.
std::string date_text(const toml::date& date) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02u", unsigned{date.year}, unsigned{date.month},
                  unsigned{date.day});
    return buffer;
}

std::string time_text(const toml::time& time) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%02u:%02u:%02u", unsigned{time.hour}, unsigned{time.minute},
                  unsigned{time.second});
    std::string out = buffer;
    // Nine digits keep the fraction's leading zeros: 5,000,000 ns prints as .005000000. The buffer
    // can be reused because out already holds its own copy.
    if (time.nanosecond != 0) {
        std::snprintf(buffer, sizeof buffer, ".%09u", static_cast<unsigned>(time.nanosecond));
        out += buffer;
    }
    return out;
}

std::string date_time_text(const toml::date_time& value) {
    std::string out = date_text(value.date) + 'T' + time_text(value.time);
    if (value.offset) {
        // The offset is a signed count of minutes, so the sign comes off before dividing: -330
        // gives 330, then 5 and 30, printed as -05:30. Dividing the negative number would put a
        // minus in both parts. A value without an offset gets no suffix at all.
        const int minutes = value.offset->minutes;
        if (minutes == 0) return out + 'Z';
        char buffer[16];
        const int magnitude = minutes < 0 ? -minutes : minutes;
        std::snprintf(buffer, sizeof buffer, "%c%02d:%02d", minutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
        out += buffer;
    }
    return out;
}

// The TOML parser bounds the nesting of inline values, but table headers and dotted keys
// can nest tables without limit; this recursion stops at the parser's own figure.
constexpr std::size_t kMaxJsonDepth = 256;

nlohmann::json json_of(const toml::node& node, std::size_t depth) {
    // The outermost node has depth 0, so a node 256 levels below it still passes and one at 257
    // throws.
    if (depth > kMaxJsonDepth) throw CoreError::invalid_data("settings are nested too deeply");
    switch (node.type()) {
    case toml::node_type::table: {
        nlohmann::json out = nlohmann::json::object();
        for (const auto& [key, member] : *node.as_table()) out[std::string{key.str()}] = json_of(member, depth + 1);
        return out;
    }
    case toml::node_type::array: {
        nlohmann::json out = nlohmann::json::array();
        for (const toml::node& element : *node.as_array()) out.push_back(json_of(element, depth + 1));
        return out;
    }
    case toml::node_type::string:
        return node.as_string()->get();
    case toml::node_type::integer:
        return node.as_integer()->get();
    case toml::node_type::floating_point:
        // TOML allows inf and nan. The json value holds them as they are, but nlohmann writes them
        // as null when dumped.
        return node.as_floating_point()->get();
    case toml::node_type::boolean:
        return node.as_boolean()->get();
    case toml::node_type::date:
        return date_text(node.as_date()->get());
    case toml::node_type::time:
        return time_text(node.as_time()->get());
    case toml::node_type::date_time:
        return date_time_text(node.as_date_time()->get());
    default:
        throw CoreError::invalid_data("unsupported value");
    }
}

}  // namespace

// The form goes in twice: within the message, and alone as the last argument, for callers such as
// expected_form that want it by itself.
void fail_value(std::string_view expected, const toml::node& value) {
    const std::string found{kind_of(value)};
    throw ConfigReadError{"invalid value: " + found + ", expected " + std::string{expected}, "found " + found,
                          std::string{expected}};
}

std::string read_text(const toml::node& value) {
    if (const auto* text = value.as_string()) return text->get();
    fail_value("a string", value);
}

bool read_boolean(const toml::node& value) {
    if (const auto* flag = value.as_boolean()) return flag->get();
    fail_value("a boolean", value);
}

std::uint64_t read_non_negative_integer(const toml::node& value) {
    // TOML integers are signed 64-bit, so once negatives are refused the cast keeps the value; the
    // largest result is 2^63 - 1.
    if (const auto* integer = value.as_integer(); integer != nullptr && integer->get() >= 0) {
        return static_cast<std::uint64_t>(integer->get());
    }
    fail_value("an integer of 0 or more", value);
}

std::uint8_t read_byte(const toml::node& value) {
    // The range is checked on the 64-bit value, before narrowing: a cast first would turn 256 into
    // 0.
    if (const auto* integer = value.as_integer(); integer != nullptr && integer->get() >= 0 && integer->get() <= 255) {
        return static_cast<std::uint8_t>(integer->get());
    }
    fail_value("an integer from 0 to 255", value);
}

nlohmann::json read_json_value(const toml::node& value) {
    return json_of(value, 0);
}

std::vector<std::string> read_text_list(const toml::node& value) {
    return list_of(read_text)(value);
}

std::vector<IpNetwork> read_ip_network_list(const toml::node& value) {
    return list_of([](const toml::node& entry) {
        // Kept outside expecting, so an entry that is no string fails with read_text's own form,
        // not the network one.
        const std::string text = read_text(entry);
        return expecting(kIpNetworkForm, [&] { return parse_ip_network(text); });
    })(value);
}

}  // namespace admin_cli
