/*
 * Turns a journal entry into one line of JSON and back, and a point in time into fixed-width UTC
 * text and back. Reading insists on time, event, run and method, and lets the other members be
 * absent. The functions share no state; the writer and the reader are tied only by the member
 * names, so a renamed member must change in both.
 */
#include "journal/journal_entry.hpp"

#include <charconv>
#include <cstdio>
#include <ctime>

namespace admin_cli {
namespace {

using Json = nlohmann::json;

// Null and other types count as absent, which is how the nulls that journal_line writes for key
// and context come back as no value.
std::optional<std::string> text_member(const Json& object, const char* name) {
    const auto found = object.find(name);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

}  // namespace

std::string journal_line(const JournalEntry& entry) {
    const JournalRunFacts& facts = entry.facts;
    Json line{
        {"time", entry.time},
        {"event", entry.event},
        {"run", facts.run},
        {"change", entry.change},
        {"os_user", facts.os_user},
        {"host", facts.host},
        {"url", facts.url},
        {"command", facts.command},
        {"method", entry.method},
        {"params", entry.params},
        {"key", facts.key ? Json(*facts.key) : Json(nullptr)},
        {"context", facts.context.empty() ? Json(nullptr) : Json(facts.context)},
    };
    if (facts.plan) line["plan"] = *facts.plan;
    if (entry.outcome) line["outcome"] = *entry.outcome;
    if (entry.error) line["error"] = *entry.error;
    // An indent of -1 keeps the document on one line, and dump escapes line feeds inside strings,
    // so the one added here is the only one. The replace handler keeps a stray byte from making
    // dump throw.
    return line.dump(-1, ' ', false, Json::error_handler_t::replace) + '\n';
}

std::optional<JournalEntry> read_journal_line(std::string_view text) {
    // With exceptions off, a cut line parses to a discarded value, which is not an object and so
    // fails the next test.
    const Json line = Json::parse(text, nullptr, false);
    if (!line.is_object()) return std::nullopt;
    JournalEntry entry;
    const auto time = text_member(line, "time");
    const auto event = text_member(line, "event");
    const auto run = text_member(line, "run");
    const auto method = text_member(line, "method");
    if (!time || !event || !run || !method || (*event != kIntent && *event != kOutcome)) return std::nullopt;
    entry.time = *time;
    entry.event = *event;
    entry.facts.run = *run;
    entry.method = *method;
    // A missing, negative or fractional number leaves change at 0; JournalRecorder starts counting
    // at 1.
    if (const auto change = line.find("change"); change != line.end() && change->is_number_unsigned())
        entry.change = change->get<std::uint64_t>();
    entry.facts.os_user = text_member(line, "os_user").value_or("");
    entry.facts.host = text_member(line, "host").value_or("");
    entry.facts.key = text_member(line, "key");
    entry.facts.url = text_member(line, "url").value_or("");
    entry.facts.context = text_member(line, "context").value_or("");
    entry.facts.command = text_member(line, "command").value_or("");
    entry.facts.plan = text_member(line, "plan");
    if (const auto params = line.find("params"); params != line.end()) entry.params = *params;
    entry.outcome = text_member(line, "outcome");
    entry.error = text_member(line, "error");
    return entry;
}

std::string utc_millis(std::chrono::system_clock::time_point when) {
    const auto millis = std::chrono::floor<std::chrono::milliseconds>(when).time_since_epoch().count();
    // Integer division truncates toward zero, so times before 1970 are shifted to round down,
    // which keeps the milliseconds between 0 and 999. For -1 this gives (-1 - 999) / 1000 = -1
    // second and -1 + 1000 = 999 milliseconds.
    const std::time_t seconds = static_cast<std::time_t>(millis >= 0 ? millis / 1000 : (millis - 999) / 1000);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                  static_cast<int>(millis - static_cast<long long>(seconds) * 1000));
    return text;
}

std::optional<std::chrono::system_clock::time_point> parse_utc_millis(std::string_view text) {
    // YYYY-MM-DDTHH:MM:SS.mmmZ
    if (text.size() != 24 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != '.' || text[23] != 'Z')
        return std::nullopt;
    // The number must fill its whole field: from_chars stops at the first character it cannot use,
    // so "1x" ends one short and is refused.
    const auto number = [&](std::size_t at, std::size_t length) -> std::optional<int> {
        int value = 0;
        const char* first = text.data() + at;
        const auto [end, error] = std::from_chars(first, first + length, value);
        if (error != std::errc{} || end != first + length) return std::nullopt;
        return value;
    };
    const auto year = number(0, 4), month = number(5, 2), day = number(8, 2), hour = number(11, 2),
               minute = number(14, 2), second = number(17, 2), milli = number(20, 3);
    if (!year || !month || !day || !hour || !minute || !second || !milli) return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year{*year}, std::chrono::month{static_cast<unsigned>(*month)},
                                           std::chrono::day{static_cast<unsigned>(*day)}};
    // Refuses dates the calendar lacks, such as 2026-02-30, which sys_days would otherwise carry
    // into March.
    if (!date.ok()) return std::nullopt;
    return std::chrono::sys_days{date} + std::chrono::hours{*hour} + std::chrono::minutes{*minute} +
           std::chrono::seconds{*second} + std::chrono::milliseconds{*milli};
}

}  // namespace admin_cli
