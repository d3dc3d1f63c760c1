/*
 * Compares journal entry lines, UTC times, key fingerprints and syslog datagrams with exact
 * expected text. Entries and times also go the other way: the text is parsed again and must give
 * back what it was made from. A changed key name, key order or spacing in an entry line is enough
 * to fail.
 */
#include "journal/journal_entry.hpp"
#include "journal/key_fingerprint.hpp"
#include "journal/syslog_send.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace admin_cli {
namespace {

using nlohmann::json;

JournalRunFacts facts() {
    return {"r1", "ops", "bastion", "SHA256:abc", "https://***@gw.example", "prod", "user offboard", std::nullopt};
}

TEST(JournalLine, IsOneJsonLineWithEveryFact) {
    struct Case {
        const char* name;
        JournalEntry entry;
        const char* line;
    };
    // An absent key or empty context stays in the line as null, but a plan, outcome or error left
    // unset drops its key altogether.
    JournalRunFacts bare = facts();
    bare.key.reset();
    bare.context.clear();
    bare.plan = "f00d";
    // Keys come out in alphabetical order, whatever the order of the fields. In the last case the
    // stray byte 0xff becomes EF BF BD, the UTF-8 form of U+FFFD; those bytes need an ordinary
    // literal, since a raw one keeps \xEF as four characters.
    const Case cases[] = {
        {"intent",
         {facts(), "2026-01-02T03:04:05.678Z", "intent", 1, "admin.invalidate", json{{"user", "bob"}}, {}, {}},
         R"({"change":1,"command":"user offboard","context":"prod","event":"intent","host":"bastion",)"
         R"("key":"SHA256:abc","method":"admin.invalidate","os_user":"ops","params":{"user":"bob"},"run":"r1",)"
         R"("time":"2026-01-02T03:04:05.678Z","url":"https://***@gw.example"})"},
        {"failed outcome, no key, no context, a saved plan",
         {bare, "2026-01-02T03:04:05.999Z", "outcome", 7, "admin.group.delete", json{{"group", "g"}}, "failed",
          "NotFound"},
         R"({"change":7,"command":"user offboard","context":null,"error":"NotFound","event":"outcome",)"
         R"("host":"bastion","key":null,"method":"admin.group.delete","os_user":"ops","outcome":"failed",)"
         R"("params":{"group":"g"},"plan":"f00d","run":"r1","time":"2026-01-02T03:04:05.999Z",)"
         R"("url":"https://***@gw.example"})"},
        {"a name that is not UTF-8 or holds a line feed stays on one line",
         {facts(), "t", "intent", 2, "admin.user.delete", json{{"user", "a\nb\xff"}}, {}, {}},
         R"({"change":2,"command":"user offboard","context":"prod","event":"intent","host":"bastion",)"
         R"("key":"SHA256:abc","method":"admin.user.delete","os_user":"ops","params":{"user":"a\nb)"
         "\xEF\xBF\xBD"
         R"("},)"
         R"("run":"r1","time":"t","url":"https://***@gw.example"})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(journal_line(c.entry), std::string{c.line} + '\n') << c.name;
        const auto back = read_journal_line(journal_line(c.entry));
        ASSERT_TRUE(back) << c.name;
        // params is not compared: in the last case the replaced byte cannot be turned back into
        // 0xff.
        EXPECT_EQ(back->facts.run, c.entry.facts.run);
        EXPECT_EQ(back->facts.context, c.entry.facts.context);
        EXPECT_EQ(back->facts.key, c.entry.facts.key);
        EXPECT_EQ(back->facts.plan, c.entry.facts.plan);
        EXPECT_EQ(back->change, c.entry.change);
        EXPECT_EQ(back->outcome, c.entry.outcome);
        EXPECT_EQ(back->error, c.entry.error);
    }
}

TEST(JournalLine, ForeignOrCutLinesAreNotOurs) {
    // Valid JSON is not enough: the fifth text lacks a method, and the last names an event that
    // the reader must refuse.
    for (const char* line : {"", "{", "[]", "not json", R"({"time":"t","event":"intent","run":"r"})",
                             R"({"time":"t","event":"other","run":"r","method":"m"})"})
        EXPECT_FALSE(read_journal_line(line)) << line;
}

TEST(JournalTime, IsUtcWithMillisecondsAndReadsBack) {
    using namespace std::chrono;
    // The last time is one microsecond before 29 February 2000. It must be cut to .999, since
    // rounding would move it to the next day.
    const struct {
        system_clock::time_point when;
        const char* text;
    } cases[] = {
        {system_clock::time_point{}, "1970-01-01T00:00:00.000Z"},
        {system_clock::time_point{milliseconds{1'767'323'045'678}}, "2026-01-02T03:04:05.678Z"},
        {system_clock::time_point{microseconds{951'782'399'999'999}}, "2000-02-28T23:59:59.999Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utc_millis(c.when), c.text);
        EXPECT_EQ(parse_utc_millis(c.text), floor<milliseconds>(c.when));
    }
    for (const char* bad : {"", "2026-02-30T00:00:00.000Z", "2026-01-02 03:04:05.678Z", "2026-01-02T03:04:05Z"})
        EXPECT_FALSE(parse_utc_millis(bad)) << bad;
}

// As `ssh-keygen -l` would show the key with scalar 1 (its public point is the generator).
TEST(KeyFingerprint, IsSha256OfTheSubjectPublicKeyInfoUnpadded) {
    // 65 bytes in hex: the 04 mark of an uncompressed point, then x and y with 32 bytes each.
    const std::string hex =
        "046b17d1f2e12c4247f8bce6e563a440f277037d812deb33a0f4a13945d898c2964fe342e2fe1a7f9b8ee7eb4a7c0f9e16"
        "2bce33576b315ececbb6406837bf51f5";
    p256::UncompressedPoint point{};
    for (std::size_t i = 0; i < point.size(); ++i)
        point[i] = static_cast<std::uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    EXPECT_EQ(key_fingerprint(point), "SHA256:XNJS+wzokyQ2+vjM0QQJgbie5K1rn+niorfnGqyyfNM");
}

TEST(SyslogDatagram, IsAuthprivNoticeTaggedWithTheProgram) {
    const std::string datagram = syslog_datagram("{\"a\":1}\n", 42);
    // The priority is facility times 8 plus severity: authpriv 10 * 8 + notice 5 = 85.
    EXPECT_TRUE(datagram.starts_with("<85>"));
    EXPECT_TRUE(datagram.ends_with(" admin-cli[42]: {\"a\":1}"));
    // The time stamp changes with the clock, so only its width is checked; a one-digit day is
    // padded with a space.
    EXPECT_EQ(datagram.size(), std::string{"<85>Jan  2 03:04:05 admin-cli[42]: {\"a\":1}"}.size());
}

}  // namespace
}  // namespace admin_cli
