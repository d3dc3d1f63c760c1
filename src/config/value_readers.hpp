#pragma once
// Readers for single configuration values. Each takes one TOML value and returns the typed
// value or throws InvalidData; the record reader combines them per key.

#include "config/read_error.hpp"
#include "core/error.hpp"
#include "core/ip_network.hpp"

#include <nlohmann/json.hpp>
#include "config/toml.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace admin_cli {

[[noreturn]] void fail_value(std::string_view expected, const toml::node& value);

// Texts and paths: a TOML string, nothing else.
std::string read_text(const toml::node& value);

// A TOML boolean; the strings "true" and "false" are not booleans.
bool read_boolean(const toml::node& value);

// A TOML integer of 0 or more.
std::uint64_t read_non_negative_integer(const toml::node& value);

// A TOML integer from 0 to 255.
std::uint8_t read_byte(const toml::node& value);

// Any TOML value as JSON. Date-times become their TOML text.
nlohmann::json read_json_value(const toml::node& value);

std::vector<std::string> read_text_list(const toml::node& value);

// A TOML array whose every element is read by `read_element`.
template <class Reader>
auto list_of(Reader read_element) {
    return [read_element](const toml::node& value) {
        const auto* array = value.as_array();
        if (array == nullptr) fail_value("an array", value);
        std::vector<decltype(read_element(value))> out;
        out.reserve(array->size());
        for (const toml::node& element : *array) {
            try {
                out.push_back(read_element(element));
            } catch (ConfigReadError& error) {
                error.locate(element.source());
                error.enter_index(out.size());
                error.add_progress(out.size());
                throw;
            }
        }
        return out;
    };
}

// One of a fixed set of strings, compared exactly, case included.
template <class Enum, std::size_t N>
auto choice_of(const std::pair<std::string_view, Enum> (&names)[N]) {
    return [&names](const toml::node& value) {
        const auto* text = value.as_string();
        if (text != nullptr) {
            for (const auto& [name, member] : names) {
                if (name == text->get()) return member;
            }
        }
        std::string expected = "one of";
        for (const auto& entry : names) expected += " `" + std::string{entry.first} + "`";
        fail_value(expected, value);
    };
}

// An array of IP network texts; the empty array is a valid list.
std::vector<IpNetwork> read_ip_network_list(const toml::node& value);

}  // namespace admin_cli
