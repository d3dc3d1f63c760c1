// The settings file as written, and each way it is refused, with the place and key named.
#include "settings/settings.hpp"

#include "failure_report.hpp"

#include <gtest/gtest.h>

#include <string>

// g++ 12 warns about every member a designated initializer leaves to its default, which is the
// point of writing the expected contexts this way.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif

namespace admin_cli {
namespace {

// Cases parse under this path, so relative paths in a table are expected to resolve against
// `/home/op/.config/holvane`, and a refusal names this file first.
const std::string kPath = "/home/op/.config/holvane/admin-cli.toml";

TEST(Settings, ReadsTheJournalTableWithPathsFromTheFilesDirectory) {
    // An empty text is a valid file and leaves the journal at its defaults.
    EXPECT_EQ(read_settings_text("", kPath).journal, JournalSettings{});
    const Settings settings = read_settings_text(
        "[journal]\nenabled = false\npath = \"log/j.jsonl\"\nsyslog = true\nsyslog_socket = \"/run/log\"\n"
        "required = true\n",
        kPath);
    // `log/j.jsonl` is relative and gains the directory of `kPath`; `/run/log` is absolute and
    // stays as written. The whole struct is compared, so a value landing in the wrong field fails
    // here too.
    EXPECT_EQ(settings.journal, (JournalSettings{.enabled = false,
                                                 .path = "/home/op/.config/holvane/log/j.jsonl",
                                                 .syslog = true,
                                                 .syslog_socket = "/run/log",
                                                 .required = true}));
}

TEST(Settings, ReadsBothFormsOfAContextWithPathsFromTheFilesDirectory) {
    const Settings settings = read_settings_text(R"(
default_context = "staging"

[context.staging]
config = "staging.toml"

[context.production]
url = "https://gw.example:8443//"
key_file = "keys/prod.key"
timeout = "1m 30s"
ca_file = "/etc/ssl/prod-ca.pem"
confirm = true

[context."eu west"]
url = "http://10.0.0.1"
)",
                                                 kPath);
    // The list keeps the file's order, not a sorted one. The trailing slashes of the production
    // url are dropped, `1m 30s` becomes 60 + 30 = 90 seconds, and `keys/prod.key` is joined to the
    // file's directory while the absolute `ca_file` is left alone. Fields not named here must come
    // out at their defaults.
    const std::vector<ContextSettings> expected{
        {.name = "staging", .config = "/home/op/.config/holvane/staging.toml"},
        {.name = "production",
         .url = "https://gw.example:8443",
         .key_file = "/home/op/.config/holvane/keys/prod.key",
         .timeout = Duration{90, 0},
         .ca_file = "/etc/ssl/prod-ca.pem",
         .confirm = true},
        {.name = "eu west", .url = "http://10.0.0.1"},
    };
    EXPECT_EQ(settings.contexts, expected);
    EXPECT_EQ(settings.default_context, "staging");
    // The quotes around `eu west` belong to the TOML key, not to the name, so they are gone here.
    EXPECT_EQ(settings.names(), (std::vector<std::string>{"staging", "production", "eu west"}));
    EXPECT_EQ(read_settings_text("", kPath).contexts.size(), 0u);
}

TEST(Settings, RefusesWithLineColumnAndKey) {
    // `failure_of` gives the error kind and the text in quotes, with quotes and backslashes inside
    // it escaped once more; the literals below therefore carry two layers of escaping, C++'s and
    // the report's.
    const std::string at = "InvalidData(\"settings file " + kPath + ", ";
    struct Case {
        std::string text;
        std::string report;
    };
    // Lines and columns count from 1. An unknown key is reported where the key starts, a bad value
    // where the value starts: `journal = ` takes ten characters, so the 1 stands at column 11, and
    // `default_context = ` takes eighteen, so its value is at 19. A rule about a whole context
    // points at its table header.
    const Case cases[] = {
        {"[context.a]\nurl = \"http://x\"\nkey_fil = \"k\"\n",
         at + "line 3, column 1: `context.a.key_fil`: context: unknown field `key_fil` (did you mean `key_file`?)\")"},
        {"history = 1\n", at + "line 1, column 1: `history`: settings: unknown field `history`\")"},
        {"journal = 1\n", at + "line 1, column 11: `journal`: journal: expected a table\")"},
        {"[journal]\nsyslogg = true\n",
         at + "line 2, column 1: `journal.syslogg`: journal: unknown field `syslogg` (did you mean `syslog`?)\")"},
        {"[context.a]\nconfig = \"c.toml\"\nurl = \"http://x\"\n",
         at + "line 1, column 1: `context.a`: a context needs either `config` or `url`\")"},
        {"[context.a]\nconfirm = true\n",
         at + "line 1, column 1: `context.a`: a context needs either `config` or `url`\")"},
        {"[context.a]\nconfig = \"c.toml\"\ntimeout = 3\n",
         at + "line 1, column 1: `context.a`: `key_file` and `timeout` go with `url`; a context with `config` "
              "takes them from that file\")"},
        {"[context.\"a,b\"]\nurl = \"http://x\"\n",
         at + "line 1, column 1: `context.\\\"a,b\\\"`: a context name cannot hold ','\")"},
        {"[context.a]\nurl = \"http://x\"\ntimeout = \"soon\"\n",
         at + "line 3, column 11: `context.a.timeout`: invalid duration 'soon': unit without a number at offset 0\")"},
        {"context = 3\n", at + "line 1, column 11: `context`: context: expected a table\")"},
        {"default_context = \"prod\"\n[context.production]\nurl = \"http://x\"\n",
         at + "line 1, column 19: `default_context`: `default_context` names no context of this file\")"},
        {"[context\n", at + "line 1, column 9: Error while parsing table header: expected ']', saw '\\\\n'\")"},
    };
    for (const Case& c : cases) EXPECT_EQ(failure_of([&] { read_settings_text(c.text, kPath); }), c.report) << c.text;
}

TEST(Settings, LocationFollowsTheEnvironment) {
    struct Case {
        const char* named;
        const char* xdg;
        const char* home;
        std::optional<std::string> path;
        bool is_named;
    };
    // The first usable source wins: the named file, then the XDG directory, then `.config` under
    // home. An empty name counts as not given, a relative XDG directory is passed over, and with
    // no source at all there is no location, which is not an error.
    const Case cases[] = {
        {"/srv/ops.toml", "/xdg", "/home/op", "/srv/ops.toml", true},
        {"", "/xdg", "/home/op", "/xdg/holvane/admin-cli.toml", false},
        {nullptr, "relative", "/home/op", "/home/op/.config/holvane/admin-cli.toml", false},
        {nullptr, nullptr, nullptr, std::nullopt, false},
    };
    for (const Case& c : cases) {
        const auto location = settings_location(c.named, c.xdg, c.home);
        // An assertion rather than an expectation: past this line both optionals are dereferenced,
        // so they must agree on holding a value.
        ASSERT_EQ(location.has_value(), c.path.has_value());
        if (!location) continue;
        EXPECT_EQ(location->path, *c.path);
        EXPECT_EQ(location->named, c.is_named);
    }
}

}  // namespace
}  // namespace admin_cli
