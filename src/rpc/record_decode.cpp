#include "rpc/record_decode.hpp"

#include "core/error.hpp"
#include "core/buffer_pages.hpp"
#include "rpc/json_dom_events.hpp"
#include "rpc/timestamp_decode.hpp"

#include <array>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace admin_cli {
namespace {

constexpr std::string_view kResult = "result";

std::string expected_found(std::string_view expected, std::string_view found) {
    std::string text = "expected ";
    text += expected;
    text += ", found ";
    text += found;
    return text;
}

// How each kind of member is read: the text of "expected ..." for a value of the wrong type,
// and the reading of a scalar value into the member (a problem text when it is refused).
template <class MemberKind>
struct Reader;

template <>
struct Reader<mk::Text> {
    static constexpr std::string_view expected = "a string";
    static std::optional<std::string> read(std::string& out, const JsonScalar& value) {
        if (value.type != JsonScalar::Type::String) return expected_found(expected, type_name(value));
        out = std::move(*value.text);
        return std::nullopt;
    }
};

template <>
struct Reader<mk::TextList> {
    static constexpr std::string_view expected = "an array of strings";
    static std::optional<std::string> read(std::vector<std::string>&, const JsonScalar& value) {
        return expected_found(expected, type_name(value));
    }
};

template <>
struct Reader<mk::Flag> {
    static constexpr std::string_view expected = "a boolean";
    static std::optional<std::string> read(bool& out, const JsonScalar& value) {
        if (value.type != JsonScalar::Type::Boolean) return expected_found(expected, type_name(value));
        out = value.boolean;
        return std::nullopt;
    }
};

// Integers from 0 to `max`; a negative or too large integer is shown by its value.
std::optional<std::string> read_unsigned(std::uint64_t& out, const JsonScalar& value, std::uint64_t max,
                                         std::string_view expected) {
    if (!is_non_negative_integer(value)) {
        if (value.type == JsonScalar::Type::Integer) return expected_found(expected, std::to_string(value.integer));
        return expected_found(expected, type_name(value));
    }
    out = non_negative_value(value);
    if (out > max) return expected_found(expected, std::to_string(out));
    return std::nullopt;
}

template <>
struct Reader<mk::Byte> {
    static constexpr std::string_view expected = "an integer from 0 to 255";
    static std::optional<std::string> read(std::uint8_t& out, const JsonScalar& value) {
        std::uint64_t number = 0;
        auto problem = read_unsigned(number, value, 255, expected);
        out = static_cast<std::uint8_t>(number);
        return problem;
    }
};

template <>
struct Reader<mk::Count> {
    static constexpr std::string_view expected = "a non-negative integer";
    static std::optional<std::string> read(std::uint64_t& out, const JsonScalar& value) {
        return read_unsigned(out, value, std::numeric_limits<std::uint64_t>::max(), expected);
    }
};

template <>
struct Reader<mk::UserKind> {
    static constexpr std::string_view expected = "a user kind";
    static std::optional<std::string> read(UserKind& out, const JsonScalar& value) {
        if (value.type != JsonScalar::Type::String) return expected_found(expected, type_name(value));
        if (*value.text == "reg") {
            out = UserKind::Reg;
        } else if (*value.text == "svc") {
            out = UserKind::Svc;
        } else {
            return "unknown user kind, expected \"reg\" or \"svc\"";
        }
        return std::nullopt;
    }
};

template <>
struct Reader<mk::Stamp> {
    static constexpr std::string_view expected = "a time stamp";
    static std::optional<std::string> read(Duration& out, const JsonScalar& value) {
        auto stamp = timestamp_from_scalar(value);
        if (!stamp) return std::move(stamp.error());
        out = *stamp;
        return std::nullopt;
    }
};

template <class Record>
constexpr auto field_names() {
    std::array<std::string_view, field_count<Record>> names{};
    std::size_t i = 0;
    for_each_field<Record>([&](const auto& field) { names[i++] = field.name; });
    return names;
}

// Decodes one record, or a list of them, from the events of the result. A record is an object
// (unknown members ignored, every field required, a repeated member's last value counts) or an
// array of exactly its field values in order. The first refused record ends the decoding, and
// within a record the first missing field, then the first refused field in declaration order
// is reported, as a reader taking the fields in order would.
template <class Record>
class RecordDecoder final : public JsonEvents {
  public:
    explicit RecordDecoder(bool list) : list_(list), record_level_(list ? 2 : 1) {}

    void restart() override {
        records_.clear();
        failure_.reset();
        depth_ = 0;
        skip_ = 0;
        index_ = 0;
    }

    // A list's records take up most of its text. Room for one record per 96 bytes of it spares
    // the copies, and the page faults, of growing a vector of a million records step by step;
    // what is reserved and never written costs no memory.
    void expect_bytes(std::size_t bytes) override {
        if (!list_) return;
        try {
            records_.reserve(bytes / 96);
        } catch (const std::bad_alloc&) {
            return;  // only a guess: the list still grows as it is read
        }
        prepare_for_filling(records_);
    }

    void scalar(const JsonScalar& value) override {
        if (failure_ || skip_ > 0) return;
        if (depth_ == 0) {
            fail(std::string(kResult) + ": " +
                 expected_found(list_ ? "an array" : "an object or an array", type_name(value)));
        } else if (depth_ < record_level_) {
            fail(element_path(index_++) + ": " + expected_found("an object or an array", type_name(value)));
        } else if (depth_ == record_level_) {
            if (int field = begin_field_value(); field >= 0) {
                visit_field<Record>(static_cast<std::size_t>(field), [&](const auto& f) {
                    using MemberKind = typename std::remove_cvref_t<decltype(f)>::member_kind;
                    if (auto problem = Reader<MemberKind>::read(current_.*f.member, value))
                        problems_[static_cast<std::size_t>(field)] = ": " + *problem;
                });
            }
        } else {
            collection_element(&value, type_name(value));
        }
    }

    void start_object() override { start(true); }
    void start_array() override { start(false); }
    void end_object() override { end(); }
    void end_array() override { end(); }

    void key(std::string& name) override {
        if (failure_ || skip_ > 0 || depth_ != record_level_) return;
        field_ = -1;
        for (std::size_t i = 0; i < kNames.size(); ++i) {
            if (kNames[i] == name) {
                field_ = static_cast<int>(i);
                break;
            }
        }
    }

    // The records, or the first refusal as CoreError::invalid_data.
    std::vector<Record> take() {
        if (failure_) throw CoreError::invalid_data(std::move(*failure_));
        return std::move(records_);
    }

  private:
    static constexpr std::size_t kCount = field_count<Record>;
    static constexpr auto kNames = field_names<Record>();

    enum class Collection { Strings, Stamp };

    std::string element_path(std::size_t index) const {
        return std::string(kResult) + "[" + std::to_string(index) + "]";
    }
    std::string record_path() const { return list_ ? element_path(record_index_) : std::string(kResult); }

    void fail(std::string text) { failure_ = std::move(text); }

    void start(bool object) {
        if (failure_) return;
        if (skip_ > 0) {
            ++skip_;
            return;
        }
        if (depth_ == 0 && list_) {
            if (object) return fail(std::string(kResult) + ": " + expected_found("an array", kObjectName));
        } else if (depth_ == record_level_ - 1) {
            begin_record(object);
        } else if (depth_ == record_level_) {
            if (!begin_field_container(object)) {
                skip_ = 1;
                return;
            }
        } else {
            collection_element(nullptr, object ? kObjectName : kArrayName);
            skip_ = 1;
            return;
        }
        ++depth_;
    }

    void end() {
        if (failure_) return;
        if (skip_ > 0) {
            --skip_;
            return;
        }
        --depth_;
        if (depth_ == record_level_) {
            end_field_container();
        } else if (depth_ == record_level_ - 1) {
            end_record();
        }
    }

    void begin_record(bool object) {
        record_object_ = object;
        record_index_ = index_++;
        elements_ = 0;
        field_ = -1;
        seen_.fill(false);
        for (auto& problem : problems_) problem.clear();
        current_ = Record{};
    }

    // Which field the value now starting belongs to (-1: none), with its previous value and
    // problem forgotten.
    int begin_field_value() {
        if (!record_object_) field_ = elements_ < kCount ? static_cast<int>(elements_) : -1;
        ++elements_;
        if (field_ < 0) return -1;
        auto index = static_cast<std::size_t>(field_);
        seen_[index] = true;
        problems_[index].clear();
        return field_;
    }

    // An object or array as a field's value: collected when its kind takes one, refused (and
    // skipped) otherwise. False when the container is to be skipped.
    bool begin_field_container(bool object) {
        int field = begin_field_value();
        if (field < 0) return false;
        bool collect = false;
        visit_field<Record>(static_cast<std::size_t>(field), [&](const auto& f) {
            using MemberKind = typename std::remove_cvref_t<decltype(f)>::member_kind;
            if constexpr (std::is_same_v<MemberKind, mk::TextList>) {
                if (!object) {
                    (current_.*f.member).clear();
                    collection_ = Collection::Strings;
                    collect = true;
                }
            } else if constexpr (std::is_same_v<MemberKind, mk::Stamp>) {
                if (!object) {
                    pair_ = TimestampPair{};
                    collection_ = Collection::Stamp;
                    collect = true;
                }
            }
            if (!collect) {
                problems_[static_cast<std::size_t>(field)] =
                    ": " + expected_found(Reader<MemberKind>::expected, object ? kObjectName : kArrayName);
            }
        });
        collection_index_ = 0;
        return collect;
    }

    // One element of a collected field value; nullptr for an object or array. `found` names
    // its type.
    void collection_element(const JsonScalar* value, std::string_view found) {
        auto field = static_cast<std::size_t>(field_);
        std::size_t index = collection_index_++;
        if (collection_ == Collection::Stamp) {
            pair_.element(value);
            return;
        }
        if (!problems_[field].empty()) return;  // the first refused element counts
        if (value != nullptr && value->type == JsonScalar::Type::String) {
            visit_field<Record>(field, [&](const auto& f) {
                using MemberKind = typename std::remove_cvref_t<decltype(f)>::member_kind;
                if constexpr (std::is_same_v<MemberKind, mk::TextList>)
                    (current_.*f.member).push_back(std::move(*value->text));
            });
            return;
        }
        problems_[field] = "[" + std::to_string(index) + "]: " + expected_found("a string", found);
    }

    void end_field_container() {
        if (collection_ != Collection::Stamp) return;
        auto field = static_cast<std::size_t>(field_);
        auto stamp = pair_.finish();
        if (!stamp) {
            problems_[field] = ": " + stamp.error();
            return;
        }
        visit_field<Record>(field, [&](const auto& f) {
            using MemberKind = typename std::remove_cvref_t<decltype(f)>::member_kind;
            if constexpr (std::is_same_v<MemberKind, mk::Stamp>) current_.*f.member = *stamp;
        });
    }

    void end_record() {
        if (!record_object_ && elements_ != kCount) {
            return fail(record_path() + ": expected an array of " + std::to_string(kCount) + " fields, found " +
                        std::to_string(elements_) + " elements");
        }
        for (std::size_t i = 0; i < kCount; ++i) {
            if (!seen_[i]) return fail(record_path() + ": missing field `" + std::string(kNames[i]) + "`");
        }
        for (std::size_t i = 0; i < kCount; ++i) {
            if (!problems_[i].empty()) return fail(record_path() + "." + std::string(kNames[i]) + problems_[i]);
        }
        records_.push_back(std::move(current_));
    }

    const bool list_;
    const int record_level_;  // depth of a record's fields: inside the list, or the result itself
    std::vector<Record> records_;
    std::optional<std::string> failure_;
    int depth_ = 0;          // containers open inside the result, skipped ones not counted
    int skip_ = 0;           // containers open inside a skipped value
    std::size_t index_ = 0;  // next element of the list

    // The record being read.
    Record current_;
    bool record_object_ = true;
    std::size_t record_index_ = 0;
    std::size_t elements_ = 0;  // values read, for the array form
    int field_ = -1;            // field of the value being read
    std::array<bool, kCount> seen_{};
    std::array<std::string, kCount> problems_;  // suffix after the field's path; empty: none

    // A field value being collected from an array.
    Collection collection_ = Collection::Strings;
    std::size_t collection_index_ = 0;
    TimestampPair pair_;
};

// The events of `null` alone, or the type of whatever came instead.
class NullDecoder final : public JsonEvents {
  public:
    void restart() override { found_.reset(); }
    void scalar(const JsonScalar& value) override {
        if (!found_) found_ = value.type == JsonScalar::Type::Null ? std::string_view{} : type_name(value);
    }
    void start_object() override { note(kObjectName); }
    void start_array() override { note(kArrayName); }
    void key(std::string&) override {}
    void end_object() override {}
    void end_array() override {}

    void take() const {
        if (found_ && !found_->empty()) {
            throw CoreError::invalid_data(std::string(kResult) + ": " + expected_found("null", *found_));
        }
    }

  private:
    void note(std::string_view name) {
        if (!found_) found_ = name;
    }
    std::optional<std::string_view> found_;  // empty text: null
};

// Any object, or an array without elements.
class EmptyDecoder final : public JsonEvents {
  public:
    void restart() override {
        first_.reset();
        depth_ = 0;
        array_has_elements_ = false;
    }
    void scalar(const JsonScalar& value) override {
        if (depth_ == 0) first_ = type_name(value);
        element();
    }
    void start_object() override { start(kObjectName); }
    void start_array() override { start(kArrayName); }
    void key(std::string&) override {}
    void end_object() override { --depth_; }
    void end_array() override { --depth_; }

    Empty take() const {
        if (first_ == kObjectName || (first_ == kArrayName && !array_has_elements_)) return {};
        throw CoreError::invalid_data(std::string(kResult) + ": " +
                                      expected_found("an object or an empty array", first_.value_or("null")));
    }

  private:
    void start(std::string_view name) {
        if (depth_ == 0) first_ = name;
        element();
        ++depth_;
    }
    void element() {
        if (depth_ == 1) array_has_elements_ = true;
    }
    std::optional<std::string_view> first_;
    int depth_ = 0;
    bool array_has_elements_ = false;
};

ResultFeed replay_of(const nlohmann::json& result) {
    return [&result](JsonEvents& events) { replay(result, events); };
}

}  // namespace

template <>
NoResult decode_result<NoResult>(const ResultFeed& feed) {
    NullDecoder decoder;
    feed(decoder);
    decoder.take();
    return {};
}

template <>
Empty decode_result<Empty>(const ResultFeed& feed) {
    EmptyDecoder decoder;
    feed(decoder);
    return decoder.take();
}

template <>
TokenInfo decode_result<TokenInfo>(const ResultFeed& feed) {
    RecordDecoder<TokenInfo> decoder{false};
    feed(decoder);
    auto records = decoder.take();
    // The feed always delivers one value, so a refusal-free record decoding holds one record.
    if (records.size() != 1) throw CoreError::invalid_data(std::string(kResult) + ": no value");
    return std::move(records.front());
}

template <class Result>
Result decode_result(const ResultFeed& feed) {
    RecordDecoder<typename Result::value_type> decoder{true};
    feed(decoder);
    return decoder.take();
}

template std::vector<AdminAppView> decode_result<std::vector<AdminAppView>>(const ResultFeed&);
template std::vector<GroupInfo> decode_result<std::vector<GroupInfo>>(const ResultFeed&);
template std::vector<UserInfo> decode_result<std::vector<UserInfo>>(const ResultFeed&);

void decode_nothing(const nlohmann::json& result) {
    decode_result<NoResult>(replay_of(result));
}

Empty decode_empty(const nlohmann::json& result) {
    return decode_result<Empty>(replay_of(result));
}

std::vector<AdminAppView> decode_app_list(const nlohmann::json& result) {
    return decode_result<std::vector<AdminAppView>>(replay_of(result));
}

std::vector<GroupInfo> decode_group_list(const nlohmann::json& result) {
    return decode_result<std::vector<GroupInfo>>(replay_of(result));
}

std::vector<UserInfo> decode_user_list(const nlohmann::json& result) {
    return decode_result<std::vector<UserInfo>>(replay_of(result));
}

TokenInfo decode_token_info(const nlohmann::json& result) {
    return decode_result<TokenInfo>(replay_of(result));
}

}  // namespace admin_cli
