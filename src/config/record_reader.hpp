#pragma once
// One reader for every configuration record. A record is declared once, key by key, in its
// own order: the key's name, the member it fills, the reader of its value and whether it is
// required. Absent optional keys keep the member's default: each record's struct, with its
// defaults, stands right above its key list, so one place shows the whole record. The reader also accepts the positional form, an array of the values in
// the record's order, where the record allows it. A failure leaves with the key path and the
// position of what failed, for `config check` (see read_error.hpp).

#include "core/error.hpp"

#include "config/near_key.hpp"
#include "config/read_error.hpp"
#include "config/toml.hpp"

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace admin_cli {

// The form a reader takes, in its own words, learnt by offering it a date: no reader of a
// record key takes one except the one for free-form settings, which is never required.
template <class Reader>
std::string expected_form(const Reader& read) {
    try {
        read(toml::value<toml::date>{});
    } catch (const ConfigReadError& error) {
        return error.expected();
    } catch (const CoreError&) {}
    return {};
}

enum class UnknownKeys { reject, ignore };
enum class Positional { accepted, refused };
enum class Presence { optional, required };

inline constexpr Presence required = Presence::required;

template <class Record>
struct RecordKey {
    std::string_view name;
    Presence presence;
    std::function<void(Record&, const toml::node&)> read;
    std::function<std::string()> expected;  // asked only to explain a missing key
};

// `member` is assigned what `reader` returns; an std::optional member is thereby set.
template <class Record, class Member, class Reader>
RecordKey<Record> key(std::string_view name, Member Record::*member, Reader reader,
                      Presence presence = Presence::optional) {
    return {name, presence,
            [member, reader](Record& record, const toml::node& value) { record.*member = reader(value); },
            [reader] { return expected_form(reader); }};
}

template <class Record>
class RecordReader {
  public:
    RecordReader(std::string_view record_name, UnknownKeys unknown, Positional positional,
                 std::initializer_list<RecordKey<Record>> keys)
        : record_name_(record_name), unknown_(unknown), positional_(positional), keys_(keys) {}

    Record operator()(const toml::node& value) const {
        if (const auto* table = value.as_table()) return read_table(*table);
        if (const auto* array = value.as_array(); array != nullptr && positional_ == Positional::accepted) {
            return read_positional(*array);
        }
        throw ConfigReadError{
            std::string{record_name_} + ": expected a table", "found " + std::string{kind_of(value)},
            positional_ == Positional::accepted ? "a table, or an array of its values in order" : "a table"};
    }

  private:
    // On a failure each level adds how many of its table's keys it knows, in the whole table: a
    // reader that recognises more of a document is the likelier shape of it.
    Record read_table(const toml::table& table) const {
        Record record{};
        std::vector<bool> seen(keys_.size(), false);
        for (const auto& [name, value] : table) {
            const auto index = index_of(name.str());
            if (!index) {
                if (unknown_ == UnknownKeys::ignore) continue;
                unknown(name, value, known_keys(table));
            }
            read_key(*index, record, value, [&](ConfigReadError& error) {
                error.enter_key(name.str());
                error.add_progress(known_keys(table));
            });
            seen[*index] = true;
        }
        for (std::size_t i = 0; i < keys_.size(); ++i) {
            if (!seen[i] && keys_[i].presence == Presence::required) missing(i, table, known_keys(table));
        }
        return record;
    }

    Record read_positional(const toml::array& values) const {
        if (values.size() > keys_.size()) {
            ConfigReadError error{std::string{record_name_} + ": too many values in the positional form",
                                  std::to_string(values.size()) + " values",
                                  "at most " + std::to_string(keys_.size()) + " values, in the order " + key_list()};
            error.locate(values.source());
            error.add_progress(keys_.size());
            throw error;
        }
        Record record{};
        for (std::size_t i = 0; i < keys_.size(); ++i) {
            if (i < values.size()) {
                read_key(i, record, values[i], [&](ConfigReadError& error) {
                    error.enter_index(i);
                    error.add_progress(values.size());
                });
            } else if (keys_[i].presence == Presence::required) {
                missing(i, values, values.size());
            }
        }
        return record;
    }

    std::size_t known_keys(const toml::table& table) const {
        std::size_t known = 0;
        for (const auto& entry : table) known += index_of(entry.first.str()) ? 1 : 0;
        return known;
    }

    std::optional<std::size_t> index_of(std::string_view name) const {
        for (std::size_t i = 0; i < keys_.size(); ++i) {
            if (keys_[i].name == name) return i;
        }
        return std::nullopt;
    }

    // Reads one key's value; a failure on the way out learns where it happened.
    template <class Enter>
    void read_key(std::size_t index, Record& record, const toml::node& value, Enter enter) const {
        try {
            keys_[index].read(record, value);
        } catch (ConfigReadError& error) {
            error.locate(value.source());
            enter(error);
            throw;
        } catch (const CoreError& plain) {
            ConfigReadError error{plain, keys_[index].expected()};
            error.locate(value.source());
            enter(error);
            throw error;
        }
    }

    // Where a required key is missing, the path names it and the position is its table's.
    [[noreturn]] void missing(std::size_t index, const toml::node& holder, std::size_t progress) const {
        const std::string_view name = keys_[index].name;
        ConfigReadError error{std::string{record_name_} + ": missing field `" + std::string{name} + "`", "missing key",
                              keys_[index].expected()};
        error.locate(holder.source());
        error.enter_key(name);
        error.add_progress(progress);
        throw error;
    }

    [[noreturn]] void unknown(const toml::key& name, const toml::node& value, std::size_t progress) const {
        ConfigReadError error{std::string{record_name_} + ": unknown field `" + std::string{name.str()} + "`",
                              "unknown key", "one of " + key_list()};
        std::vector<std::string_view> names;
        for (const auto& entry : keys_) names.push_back(entry.name);
        if (const auto near = near_key(name.str(), names)) error.suggest(std::string{*near});
        error.locate(name.source());
        error.locate(value.source());
        error.enter_key(name.str());
        error.add_progress(progress);
        throw error;
    }

    std::string key_list() const {
        std::string list;
        for (const auto& entry : keys_) list += (list.empty() ? "`" : ", `") + std::string{entry.name} + '`';
        return list;
    }

    std::string_view record_name_;
    UnknownKeys unknown_;
    Positional positional_;
    std::vector<RecordKey<Record>> keys_;
};

}  // namespace admin_cli
