#include "rpc/timestamp_decode.hpp"

#include "core/error.hpp"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace admin_cli {
namespace {

using nlohmann::json;

constexpr std::uint64_t kNanosPerSecond = 1'000'000'000;

[[noreturn]] void refuse(std::string_view path, std::string_view problem) {
    std::string text{path};
    text += ": ";
    text += problem;
    throw CoreError::invalid_data(std::move(text));
}

Timestamp from_nanoseconds(std::uint64_t nanoseconds) {
    return {nanoseconds / kNanosPerSecond, static_cast<std::uint32_t>(nanoseconds % kNanosPerSecond)};
}

std::optional<Timestamp> carried(std::uint64_t seconds, std::uint64_t nanoseconds) {
    std::uint64_t extra = nanoseconds / kNanosPerSecond;
    if (seconds > std::numeric_limits<std::uint64_t>::max() - extra) return std::nullopt;
    return Timestamp{seconds + extra, static_cast<std::uint32_t>(nanoseconds % kNanosPerSecond)};
}

Timestamp from_seconds(double seconds, std::string_view path) {
    // 2^64 is exact as a double; anything from there on has no whole-second representation.
    constexpr double kLimit = 18446744073709551616.0;
    if (!std::isfinite(seconds) || seconds < 0 || seconds >= kLimit)
        refuse(path, "time stamp in seconds is negative or out of range");
    double whole = std::floor(seconds);
    auto nanoseconds = static_cast<std::uint64_t>(std::llround((seconds - whole) * 1e9));
    auto stamp = carried(static_cast<std::uint64_t>(whole), nanoseconds);
    if (!stamp) refuse(path, "time stamp in seconds is out of range");
    return *stamp;
}

bool is_digits_text(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The value of a text that passed is_digits_text, or none when it exceeds 64 bits.
std::optional<std::uint64_t> digits_value(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// A cursor over an RFC 3339 date-time: YYYY-MM-DD(T|t| )hh:mm:ss[.frac](Z|z|+hh:mm|-hh:mm).
class DateTimeText {
public:
    explicit DateTimeText(std::string_view text) : text_(text) {}

    std::optional<Timestamp> parse() {
        auto year = number(4);
        if (!year || !literal("-")) return std::nullopt;
        auto month = number(2);
        if (!month || !literal("-")) return std::nullopt;
        auto day = number(2);
        if (!day || !one_of("Tt ")) return std::nullopt;
        auto hour = number(2);
        if (!hour || !literal(":")) return std::nullopt;
        auto minute = number(2);
        if (!minute || !literal(":")) return std::nullopt;
        auto second = number(2);
        if (!second) return std::nullopt;
        std::uint32_t nanoseconds = 0;
        if (literal(".")) {
            auto fraction = fraction_nanoseconds();
            if (!fraction) return std::nullopt;
            nanoseconds = *fraction;
        }
        auto offset = offset_seconds();
        if (!offset || pos_ != text_.size()) return std::nullopt;

        std::chrono::year_month_day date{std::chrono::year{static_cast<int>(*year)},
                                         std::chrono::month{static_cast<unsigned>(*month)},
                                         std::chrono::day{static_cast<unsigned>(*day)}};
        if (!date.ok() || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
        std::int64_t days = std::chrono::sys_days{date}.time_since_epoch().count();
        std::int64_t seconds = days * 86400 + *hour * 3600 + *minute * 60 + *second - *offset;
        if (seconds < 0) {
            before_epoch_ = true;
            return std::nullopt;
        }
        return Timestamp{static_cast<std::uint64_t>(seconds), nanoseconds};
    }

    bool before_epoch() const { return before_epoch_; }

private:
    std::optional<std::int64_t> number(std::size_t width) {
        if (text_.size() - pos_ < width) return std::nullopt;
        std::int64_t value = 0;
        for (std::size_t i = 0; i < width; ++i) {
            char c = text_[pos_ + i];
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + (c - '0');
        }
        pos_ += width;
        return value;
    }
    bool literal(std::string_view expected) {
        if (!text_.substr(pos_).starts_with(expected)) return false;
        pos_ += expected.size();
        return true;
    }
    bool one_of(std::string_view choices) {
        if (pos_ >= text_.size() || choices.find(text_[pos_]) == std::string_view::npos) return false;
        ++pos_;
        return true;
    }
    // Digits beyond the ninth are below a nanosecond and are dropped.
    std::optional<std::uint32_t> fraction_nanoseconds() {
        std::uint32_t value = 0;
        std::size_t count = 0;
        while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
            if (count < 9) value = value * 10 + static_cast<std::uint32_t>(text_[pos_] - '0');
            ++count;
            ++pos_;
        }
        if (count == 0) return std::nullopt;
        for (std::size_t i = count; i < 9; ++i) value *= 10;
        return value;
    }
    std::optional<std::int64_t> offset_seconds() {
        if (one_of("Zz")) return 0;
        if (pos_ >= text_.size() || (text_[pos_] != '+' && text_[pos_] != '-')) return std::nullopt;
        std::int64_t sign = text_[pos_] == '-' ? -1 : 1;
        ++pos_;
        auto hours = number(2);
        if (!hours || !literal(":")) return std::nullopt;
        auto minutes = number(2);
        if (!minutes || *hours > 23 || *minutes > 59) return std::nullopt;
        return sign * (*hours * 3600 + *minutes * 60);
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    bool before_epoch_ = false;
};

Timestamp from_text(const std::string& text, std::string_view path) {
    if (is_digits_text(text)) {
        auto nanoseconds = digits_value(text);
        if (!nanoseconds) refuse(path, "time stamp in nanoseconds does not fit into 64 bits");
        return from_nanoseconds(*nanoseconds);
    }
    DateTimeText date_time{text};
    if (auto stamp = date_time.parse()) return *stamp;
    if (date_time.before_epoch()) refuse(path, "date and time lies before 1970-01-01T00:00:00Z");
    refuse(path, "expected an RFC 3339 date and time such as 2024-01-31T12:00:00Z");
}

Timestamp from_pair(const json& pair, std::string_view path) {
    if (pair.size() != 2) refuse(path, "expected [seconds, nanoseconds] with exactly two elements");
    const json& seconds = pair[0];
    const json& nanoseconds = pair[1];
    auto non_negative = [](const json& v) {
        return v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0);
    };
    if (!non_negative(seconds) || !non_negative(nanoseconds))
        refuse(path, "expected [seconds, nanoseconds] as two non-negative integers");
    auto nanos = nanoseconds.get<std::uint64_t>();
    if (nanos > std::numeric_limits<std::uint32_t>::max()) refuse(path, "nanoseconds do not fit into 32 bits");
    auto stamp = carried(seconds.get<std::uint64_t>(), nanos);
    if (!stamp) refuse(path, "seconds overflow when the nanoseconds carry into them");
    return *stamp;
}

}  // namespace

Timestamp decode_timestamp(const nlohmann::json& value, std::string_view path) {
    switch (value.type()) {
        case json::value_t::number_unsigned:
            return from_nanoseconds(value.get<std::uint64_t>());
        case json::value_t::number_integer:
            if (value.get<std::int64_t>() < 0) refuse(path, "time stamp must not be negative");
            return from_nanoseconds(value.get<std::uint64_t>());
        case json::value_t::number_float:
            return from_seconds(value.get<double>(), path);
        case json::value_t::string:
            return from_text(value.get_ref<const std::string&>(), path);
        case json::value_t::array:
            return from_pair(value, path);
        default:
            refuse(path, std::string("expected a time stamp, found ") + value.type_name());
    }
}

}  // namespace admin_cli
