/*
 * Checks how log level names and HOLVANE_LOG values are read, how a record is laid out on one
 * line, and what loading an admin key writes to stderr. The parsing and formatting tests pass
 * their input in directly. The last two rest on process-wide state instead: the variable set to
 * INFO during static initialisation, which must happen before the first record is logged.
 */
#include "admin/admin_key.hpp"
#include "core/log.hpp"
#include "key_test_support.hpp"

#include <cstdlib>

namespace admin_cli {
namespace {

using namespace admin_cli::testing;

// The level is read once per process, before the first record; set it before main runs.
const bool log_level_set = ::setenv("HOLVANE_LOG", "INFO", 1) == 0;

TEST(Log, LevelNames) {
    const struct {
        const char* text;
        std::optional<LogLevel> level;
    } cases[] = {
        {"error", LogLevel::Error}, {"warn", LogLevel::Warn},   {"Info", LogLevel::Info},
        {"DEBUG", LogLevel::Debug}, {"trace", LogLevel::Trace}, {"", std::nullopt},
        {"warning", std::nullopt},  {"off", std::nullopt},      {"info ", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_log_level(c.text), c.level) << c.text;
}

// Nothing is shown for two different reasons: an empty value or "off" in either case is a valid
// choice and stays quiet, while an unknown word such as "none" also carries a warning.
TEST(Log, SettingValues) {
    const struct {
        const char* value;
        std::optional<LogLevel> shown;
        bool warned;
    } cases[] = {
        {"", std::nullopt, false},         {"off", std::nullopt, false},    {"OFF", std::nullopt, false},
        {"TRACE", LogLevel::Trace, false}, {"warn", LogLevel::Warn, false}, {"verbose", std::nullopt, true},
        {"none", std::nullopt, true},      {"1", std::nullopt, true},       {" info", std::nullopt, true},
    };
    for (const auto& c : cases) {
        const LogSetting setting = read_log_setting(c.value);
        EXPECT_EQ(setting.shown, c.shown) << c.value;
        EXPECT_EQ(!setting.warning.empty(), c.warned) << c.value;
    }
}

// One line, whatever the value holds, and it lists every accepted value.
TEST(Log, WarningNamesTheValueAndTheAcceptedOnes) {
    EXPECT_EQ(read_log_setting("inf\no").warning,
              "warning: HOLVANE_LOG=\"inf\\no\" is not a log level; accepted values: off, error, warn, info, "
              "debug, trace. Logging stays off.\n");
}

TEST(Log, OneLinePerRecordWithQuotedFields) {
    // A newline in the message turns into a space, but in a field value it is kept as an escaped
    // \n.
    EXPECT_EQ(
        format_log_record(LogLevel::Warn, "holvane::admin", "Odd\nmessage", {{"path", "/tmp/a \"b\"\nc"}, {"n", ""}}),
        R"(WARN holvane::admin: Odd message path="/tmp/a \"b\"\nc" n="")");
}

TEST(Log, ShowsTheLevelNamedInTheEnvironmentAndMoreSevere) {
    ASSERT_TRUE(log_level_set);
    EXPECT_TRUE(log_enabled(LogLevel::Error));
    EXPECT_TRUE(log_enabled(LogLevel::Info));
    EXPECT_FALSE(log_enabled(LogLevel::Debug));
}

TEST(Log, RecordsOfAFirstKeyLoad) {
    ScratchDir dir;
    const std::string path = (dir / "admin.pem").string();
    ::testing::internal::CaptureStderr();
    // The first call finds no key and generates one, so the second logs only its loading line.
    load_admin_key(path);
    load_admin_key(path);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "INFO holvane::admin: Loading admin key path=\"" + path + "\"\n" +
                  "WARN holvane::admin: File does not exist. Generating new admin key key_file=\"" + path + "\"\n" +
                  "INFO holvane::admin: Loading admin key path=\"" + path + "\"\n");
}

}  // namespace
}  // namespace admin_cli
