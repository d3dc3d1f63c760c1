#pragma once
// One reader for every configuration record. A record is declared once, key by key, in its
// own order: the key's name, the member it fills, the reader of its value and whether it is
// required. Absent optional keys keep the member's default: each record's struct, with its
// defaults, stands right above its key list, so one place shows the whole record. The reader also accepts the positional form, an array of the values in
// the record's order, where the record allows it.

#include "core/error.hpp"

#include "config/toml.hpp"

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace admin_cli {

enum class UnknownKeys { reject, ignore };
enum class Positional { accepted, refused };
enum class Presence { optional, required };

inline constexpr Presence required = Presence::required;

template <class Record>
struct RecordKey {
    std::string_view name;
    Presence presence;
    std::function<void(Record&, const toml::node&)> read;
};

// `member` is assigned what `reader` returns; an std::optional member is thereby set.
template <class Record, class Member, class Reader>
RecordKey<Record> key(std::string_view name, Member Record::*member, Reader reader,
                      Presence presence = Presence::optional) {
    return {name, presence,
            [member, reader](Record& record, const toml::node& value) { record.*member = reader(value); }};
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
        fail("expected a table");
    }

  private:
    Record read_table(const toml::table& table) const {
        Record record{};
        std::vector<bool> seen(keys_.size(), false);
        for (const auto& [name, value] : table) {
            const auto index = index_of(name.str());
            if (!index) {
                if (unknown_ == UnknownKeys::ignore) continue;
                fail("unknown field `" + std::string{name.str()} + "`");
            }
            keys_[*index].read(record, value);
            seen[*index] = true;
        }
        for (std::size_t i = 0; i < keys_.size(); ++i) {
            if (!seen[i] && keys_[i].presence == Presence::required) missing(i);
        }
        return record;
    }

    Record read_positional(const toml::array& values) const {
        if (values.size() > keys_.size()) fail("too many values in the positional form");
        Record record{};
        for (std::size_t i = 0; i < keys_.size(); ++i) {
            if (i < values.size()) {
                keys_[i].read(record, values[i]);
            } else if (keys_[i].presence == Presence::required) {
                missing(i);
            }
        }
        return record;
    }

    std::optional<std::size_t> index_of(std::string_view name) const {
        for (std::size_t i = 0; i < keys_.size(); ++i) {
            if (keys_[i].name == name) return i;
        }
        return std::nullopt;
    }

    [[noreturn]] void missing(std::size_t index) const {
        fail("missing field `" + std::string{keys_[index].name} + "`");
    }

    [[noreturn]] void fail(const std::string& reason) const {
        throw CoreError::invalid_data(std::string{record_name_} + ": " + reason);
    }

    std::string_view record_name_;
    UnknownKeys unknown_;
    Positional positional_;
    std::vector<RecordKey<Record>> keys_;
};

}  // namespace admin_cli
