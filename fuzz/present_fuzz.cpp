// A gateway reply decoded as each record list (and a token), then presented every way: tables,
// time text and the JSON form. The streamed decoding must agree with decoding the whole value,
// the JSON form with nlohmann/json's own pretty writer, and each time text with the C library's
// broken-down local time. The first byte picks the local zone.
#include "core/error.hpp"
#include "output/present.hpp"
#include "output/time_text.hpp"
#include "rpc/json_dom_events.hpp"
#include "rpc/record_decode.hpp"
#include "rpc/rpc_envelope.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace {

using namespace admin_cli;
using Ordered = nlohmann::ordered_json;

// POSIX rule strings and zone database names, chosen by the first input byte. In POSIX notation a
// plus sign means west of Greenwich, so LMT+0:44:30 is an offset of -2670 seconds, which is not a
// whole number of minutes.
const char* const kZones[] = {"UTC0",        "CET-1CEST,M3.5.0,M10.5.0/3", "Europe/Berlin", "America/St_Johns",
                              "LMT+0:44:30", "Australia/Lord_Howe"};

// Aborting, unlike throwing, cannot be swallowed by the CoreError handlers around the checks, and
// it makes the fuzzer keep the input.
[[noreturn]] void mismatch(const char* what) {
    std::fprintf(stderr, "mismatch: %s\n", what);
    std::abort();
}

// The time text as broken-down local time gives it, minutes of the offset cut as documented.
std::optional<std::string> reference_time_text(std::uint64_t seconds) {
    // The constant is 9999-12-31T23:59:59Z. Two days of margin leave times near the limit to the
    // year check below, since a zone west of UTC is still in 9999 shortly after it; beyond the
    // margin no offset can bring the year back.
    if (seconds > 253'402'300'799ULL + 2 * 86'400) return std::nullopt;
    const auto instant = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (localtime_r(&instant, &local) == nullptr) return std::nullopt;
    // Division truncates towards zero, so -2670 seconds become -44 minutes. The clock is then
    // shifted by those whole minutes and not by the true offset, so that the clock and the printed
    // offset still name the same instant: second 0 gives 1969-12-31T23:16:00-00:44.
    const long offset_minutes = local.tm_gmtoff / 60;
    const std::time_t shifted = instant + offset_minutes * 60;
    std::tm clock{};
    if (gmtime_r(&shifted, &clock) == nullptr || clock.tm_year + 1900 > 9999) return std::nullopt;
    char text[40];
    int length = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", clock.tm_year + 1900,
                               clock.tm_mon + 1, clock.tm_mday, clock.tm_hour, clock.tm_min, clock.tm_sec);
    // The sign is printed separately from the magnitude because -44 / 60 is 0, which would lose
    // the minus. An offset of less than a minute has been cut to 0 and prints as Z.
    const long magnitude = offset_minutes < 0 ? -offset_minutes : offset_minutes;
    if (offset_minutes == 0) {
        std::snprintf(text + length, sizeof text - length, "Z");
    } else {
        std::snprintf(text + length, sizeof text - length, "%c%02ld:%02ld", offset_minutes < 0 ? '-' : '+',
                      magnitude / 60, magnitude % 60);
    }
    return std::string{text};
}

void check_time_text(std::uint64_t seconds) {
    auto text = local_time_text(seconds);
    auto expected = reference_time_text(seconds);
    // Both sides must also agree on whether there is a text at all, not just on its characters.
    if (text.has_value() != expected.has_value() || (text && *text != *expected)) mismatch("time text");
}

// Exact only for stamps that pass fits(); the unsigned arithmetic wraps for larger ones, so
// check_list tests a record before it builds the reference.
std::uint64_t nanos(const Duration& stamp) {
    return stamp.seconds * 1'000'000'000 + stamp.nanoseconds;
}
bool fits(const Duration& stamp) {
    // Rearranged so that the test itself cannot overflow. The largest stamp that fits is
    // 18446744073 s and 709551615 ns; with one nanosecond more the quotient drops to 18446744072
    // and the stamp is refused.
    return stamp.seconds <= (UINT64_MAX - stamp.nanoseconds) / 1'000'000'000;
}

// The ordered JSON type keeps insertion order, so the order of members here is part of what is
// compared. A change to the fields or their order in the JSON output must be made here too.
Ordered reference(const UserInfo& u) {
    return {{"login", u.login},
            {"active", unsigned{u.active}},
            {"kind", u.kind == UserKind::Svc ? "svc" : "reg"},
            {"created", nanos(u.created)},
            {"last_login", nanos(u.last_login)},
            {"groups", u.groups}};
}
Ordered reference(const GroupInfo& g) {
    return {{"name", g.name}, {"users", g.users}};
}
Ordered reference(const AdminAppView& a) {
    return {{"name", a.name},
            {"display_name", a.display_name},
            {"has_icon", a.has_icon},
            {"allow_tokens", a.allow_tokens},
            {"url", a.url},
            {"hosts", a.hosts},
            {"allow_groups", a.allow_groups},
            {"hidden", a.hidden}};
}

// The default for records without time stamps; overload resolution prefers the plain function
// below for UserInfo.
template <class Record>
bool stamps_fit(const Record&) {
    return true;
}
bool stamps_fit(const UserInfo& u) {
    return fits(u.created) && fits(u.last_login);
}

// What decoding gives: the records, or the failure report.
template <class Record>
std::pair<std::optional<std::vector<Record>>, std::string> outcome_of(const ResultFeed& feed) {
    // Only CoreError counts as an outcome to compare. Any other exception escapes and ends the run
    // as a finding.
    try {
        return {decode_result<std::vector<Record>>(feed), ""};
    } catch (const CoreError& error) {
        return {std::nullopt, error.report()};
    }
}

// Takes one record type through decoding, the table and the JSON form. The caller decodes the
// whole value once and passes in either that value or its failure report.
template <class Record, class Present>
void check_list(std::string_view body, const std::optional<nlohmann::json>& whole, const std::string& whole_failure,
                Present present) {
    auto [streamed, streamed_failure] = outcome_of<Record>([&](JsonEvents& events) { read_rpc_reply(body, events); });
    // Decoding while reading must decide exactly as decoding the whole value does (which keeps
    // the last of repeated member names, as the streamed decoder does).
    if (whole) {
        auto [decoded, decoded_failure] = outcome_of<Record>([&](JsonEvents& events) { replay(*whole, events); });
        if (decoded_failure != streamed_failure || decoded != streamed) mismatch("streamed decoding");
    } else if (streamed_failure != whole_failure) {
        // Without a whole value the reply itself was refused, so the streamed path must fail with
        // the same report, whatever the record type.
        mismatch("reply failure");
    }
    if (!streamed) return;

    const std::string table = present(*streamed, false);
    // This holds for an empty list too: the table is never empty text.
    if (table.empty() || table.back() != '\n') mismatch("table end");

    // Once one stamp does not fit, all_fit stays false and the reference stops growing. The
    // partial array is never compared, because the JSON form must then be refused.
    bool all_fit = true;
    Ordered expected = Ordered::array();
    for (const auto& record : *streamed) {
        all_fit = all_fit && stamps_fit(record);
        if (all_fit) expected.push_back(reference(record));
    }
    std::optional<std::string> json_form;
    try {
        json_form = present(*streamed, true);
    } catch (const CoreError&) {}
    // Checked in both directions: a refusal without an oversized stamp is as much a mismatch as
    // output despite one.
    if (all_fit != json_form.has_value()) mismatch("json refusal");
    // Decoded text is UTF-8 (the parser checks), so the library's writer never refuses it.
    if (json_form && *json_form != expected.dump(2) + '\n') mismatch("json form");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    setenv("TZ", kZones[data[0] % std::size(kZones)], 1);
    // localtime_r is not required to reread TZ, so the new zone has to be loaded explicitly before
    // any time is formatted.
    tzset();
    const std::string_view body{reinterpret_cast<const char*>(data) + 1, size - 1};

    // A result of JSON null still fills the optional; it stays empty only when decode_reply
    // throws.
    std::optional<nlohmann::json> whole;
    std::string whole_failure;
    try {
        whole = decode_reply(body);
    } catch (const CoreError& error) {
        whole_failure = error.report();
    }

    check_list<UserInfo>(body, whole, whole_failure, [](const auto& users, bool json) {
        // check_list asks for the table first, and for the JSON form in a second call, so each
        // user's stamps are checked once.
        if (!json) {
            for (const auto& user : users) {
                check_time_text(user.created.seconds);
                check_time_text(user.last_login.seconds);
            }
        }
        return present_users(users, json);
    });
    check_list<GroupInfo>(body, whole, whole_failure,
                          [](const auto& groups, bool json) { return present_groups(groups, json); });
    check_list<AdminAppView>(body, whole, whole_failure,
                             [](const auto& apps, bool json) { return present_apps(apps, json); });

    // A body that is not a token reply ends in the outer handler. The inner one lets the plain
    // text form refuse a token whose JSON form has already matched.
    try {
        auto token = decode_result<TokenInfo>([&](JsonEvents& events) { read_rpc_reply(body, events); });
        check_time_text(token.exp);
        Ordered expected = {{"token", token.token}, {"exp", token.exp}};
        if (present_token(token, true) != expected.dump(2) + '\n') mismatch("token json");
        try {
            (void)present_token(token, false);
        } catch (const CoreError&) {}
    } catch (const CoreError&) {}
    return 0;
}
