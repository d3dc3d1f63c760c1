// Why a document fits neither configuration shape: for each broken file, the key path, the
// position, the problem and the expected form of the first reason, which shape comes first,
// and near keys for misspellings. A run shows none of this; its message stays the same.
#include "config/config_shape.hpp"
#include "config/near_key.hpp"
#include "core/edit_distance.hpp"
#include "core/error.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace admin_cli {
namespace {

// Feeds broken TOML documents to explain_config_failure and compares each part of the reason that
// comes first, then checks the sentences reason_text makes of both reasons. A table of cases
// drives the main test. Many of its documents append lines to a short prefix that reads well by
// itself, so the expected lines and columns count from the start of the joined string, and a line
// added to a prefix shifts the cases built on it. Further tests cover documents that fit one
// shape, the exception decide_shape throws, and the spelling helpers near_key and edit_distance.
const std::string kServer = "[server]\ntimeout = 30\n";
// An `auth` section that reads, ending in its `[auth.authenticator]` header (line 12) so that
// cases can append the authenticator's keys and params.
const std::string kAuth = kServer + R"([auth]
www_root = "/srv/www"
tokens = { key_file = "t.key", expire = "1d" }
[auth.breakin_protection]
max_records = 10
window = "5m"
ip_score = 1
user_score = 2
captcha_threshold = 3
[auth.authenticator]
)";

// The texts from here to kClientKeys are compared whole with the `expected` member of a reason, so
// a change of wording, quoting or punctuation in the explaining code has to be made here as well.
const std::string kString = "a string";
const std::string kBoolean = "a boolean";
const std::string kArray = "an array";
const std::string kTable = "a table";
// The server section may be a table or a bare array whose values are taken by position, so its
// expected form names both. The nine-value array in a later test shows that order.
const std::string kPositional = "a table, or an array of its values in order";
// The upper end is the largest 32-bit unsigned value, so the 4294967296 of the passkey case is the
// first count refused. A suffix is a single letter: "16KB" fails on its suffix `kb`.
const std::string kCount =
    "a count: an integer from 0 to 4294967295, or a text of one such number with an optional k, m or g "
    "(thousand, million, billion) such as \"16k\"";
// A bare number counts as seconds, but in a text a unit must follow a number: "ten" is read as a
// unit with no number before it and fails at offset 0.
const std::string kDuration =
    "a duration: seconds of 0 or more, or a text of numbers with units such as \"1m 30s\" or \"250ms\"";
const std::string kIpNetwork =
    "an IP network: an IPv4 address with an optional /prefix length (0 to 32) or /netmask, or an IPv6 address "
    "with an optional /prefix length (0 to 128), such as \"10.0.0.0/8\" or \"fd00::/8\"";
// Kinds are matched with their case, so `LDAP` is refused with this list although `ldap` is in it.
// The problem there reads `unknown kind`, not `unknown key`, so the test compares this list and
// wants no suggestion.
const std::string kKinds = "one of `none` `htpasswd` `db` `ldap` `vantor`";
// Expected where an unknown client key resembles none of the three, as `proxy` does. For `uri` the
// near key `url` is compared instead.
const std::string kClientKeys = "one of `key_file`, `url`, `timeout`";

// The rows fill this aggregate by position. Several neighbouring members are strings, so two
// swapped values in a row would still compile and show up only as a failing comparison.
struct Case {
    const char* name;
    std::string document;
    ConfigShape shape;  // of the first reason: the reader that got further
    // Dots join nested keys and brackets hold zero-based array indexes, so `listener[1].bind`
    // belongs to the second listener. For a missing key the path ends in the key that is absent.
    std::string key_path;
    // Lines and columns start at 1, and what they point at depends on the problem. A wrong value
    // is marked where the value starts (`url = 8443` gives column 7), an unknown key where the key
    // starts (`[logging]` gives column 2, after the bracket), and a missing key at the table that
    // lacks it: its header, or the opening brace of an inline table, as in `tokens = {` at column
    // 10.
    std::uint32_t line;
    std::uint32_t column;
    // Either a general phrase such as `found an integer` or the message of the duration, count or
    // network reader, such as "unknown unit 'parsecs'". It is compared exactly in both cases.
    std::string problem;
    std::string expected;  // or, for an unknown key near a known one, that key
};

constexpr ConfigShape kClient = ConfigShape::Client;
constexpr ConfigShape kGateway = ConfigShape::Gateway;

const std::vector<Case>& broken_files() {
    static const std::vector<Case> cases{
        // The client file.
        {"empty file", "", kClient, "url", 1, 1, "missing key", kString},
        {"misspelt url", "uri = \"http://h\"\n", kClient, "uri", 1, 1, "unknown key", "url"},
        {"misspelt key_file", "url = \"http://h\"\nkey_fil = \"k\"\n", kClient, "key_fil", 2, 1, "unknown key",
         "key_file"},
        {"url as a number", "url = 8443\n", kClient, "url", 1, 7, "found an integer", kString},
        {"time-out as a word", "url = \"http://h\"\ntimeout = \"ten\"\n", kClient, "timeout", 2, 11,
         "invalid duration 'ten': unit without a number at offset 0", kDuration},
        {"negative time-out", "url = \"http://h\"\ntimeout = -5\n", kClient, "timeout", 2, 11,
         "Duration cannot be negative", kDuration},
        {"time-out as a boolean", "url = \"http://h\"\ntimeout = true\n", kClient, "timeout", 2, 11,
         "data did not match any variant of untagged enum DurationVariant", kDuration},
        {"client key foreign to both", "url = \"http://h\"\nproxy = \"p\"\n", kClient, "proxy", 2, 1, "unknown key",
         kClientKeys},

        // The top level and the server section.
        {"listeners without server", "[[listener]]\nbind = \"127.0.0.1:1\"\n", kGateway, "server", 1, 1, "missing key",
         kPositional},
        {"foreign section", kServer + "[logging]\n", kGateway, "logging", 3, 2, "unknown key",
         "one of `auth`, `vapi`, `listener`, `server`, `ml`, `db`, `websocket_default`, `admin`, `app`, "
         "`headers`"},
        {"misspelt server time-out", "[server]\ntimout = 30\n", kGateway, "server.timout", 2, 1, "unknown key",
         "timeout"},
        {"server without time-out", "[server]\nworker_threads = 2\n", kGateway, "server.timeout", 1, 1, "missing key",
         kDuration},
        {"time-out in parsecs", "[server]\ntimeout = \"5 parsecs\"\n", kGateway, "server.timeout", 2, 11,
         "invalid duration '5 parsecs': unknown unit 'parsecs'", kDuration},
        {"negative count", kServer + "worker_threads = -1\n", kGateway, "server.worker_threads", 3, 18,
         "data did not match any variant of untagged enum NumericVariant", kCount},
        {"count with a byte suffix", kServer + "max_body_size = \"16KB\"\n", kGateway, "server.max_body_size", 3, 17,
         "Invalid suffix 'kb' in numeric value", kCount},

        // Listeners, their TLS table and the admin section.
        {"tls without cert", kServer + "[[listener]]\nbind = \"x\"\n[listener.tls]\nkey = \"k\"\n", kGateway,
         "listener[0].tls.cert", 5, 1, "missing key", kString},
        {"protocol in capitals", kServer + "[[listener]]\nbind = \"x\"\nprotocol = \"HTTP2\"\n", kGateway,
         "listener[0].protocol", 5, 12, "found a string", "one of `http` `http1` `http1.1` `http2`"},
        {"second listener without bind", kServer + "[[listener]]\nbind = \"x\"\n[[listener]]\nmax_clients = 5\n",
         kGateway, "listener[1].bind", 5, 1, "missing key", kString},
        {"listener as a single table", kServer + "[listener]\nbind = \"x\"\n", kGateway, "listener", 3, 1,
         "found a table", kArray},
        {"listener network without dots", kServer + "[[listener]]\nbind = \"x\"\nallow = [\"10/8\"]\n", kGateway,
         "listener[0].allow[0]", 5, 10, "invalid IP network '10/8'", kIpNetwork},
        {"admin prefix too long", kServer + "[admin]\nkey_file = \"k\"\nallow = [\"::1\", \"10.0.0.0/33\"]\n", kGateway,
         "admin.allow[1]", 5, 17, "invalid IP network '10.0.0.0/33'", kIpNetwork},
        {"admin without allow", kServer + "[admin]\nkey_file = \"k\"\n", kGateway, "admin.allow", 3, 1, "missing key",
         kArray},
        {"TLS protocol unknown",
         kServer + "[[listener]]\nbind = \"x\"\ntls = { cert = \"c\", key = \"k\", protocols = [\"tls1.1\"] }\n",
         kGateway, "listener[0].tls.protocols[0]", 5, 45, "found a string", "one of `tls1.2` `tls1.3`"},

        // Applications, WebSocket settings, headers and the services.
        {"app without remote", kServer + "[[app]]\nname = \"wiki\"\n", kGateway, "app[0].remote", 3, 1, "missing key",
         kString},
        {"icon byte too large", kServer + "[[app]]\nremote = \"r\"\nicon_image = [1, 256]\n", kGateway,
         "app[0].icon_image[1]", 5, 18, "found an integer", "an integer from 0 to 255"},
        {"frame size with a fraction",
         kServer + "[[app]]\nremote = \"r\"\n[app.websocket]\nmax_frame_size = \"1.5m\"\n", kGateway,
         "app[0].websocket.max_frame_size", 6, 18, "Invalid numeric value '1.5'", kCount},
        {"use_auth as a string", kServer + "[[app]]\nremote = \"r\"\nuse_auth = \"false\"\n", kGateway,
         "app[0].use_auth", 5, 12, "found a string", kBoolean},
        {"misspelt header", kServer + "[headers]\nusr = \"X-User\"\n", kGateway, "headers.usr", 4, 1, "unknown key",
         "user"},
        {"db without time-out", kServer + "[db]\nuri = \"postgres://db\"\npool_size = 4\n", kGateway, "db.timeout", 3,
         1, "missing key", kDuration},
        {"empty bus table", kServer + "[vapi]\n[vapi.bus]\n", kGateway, "vapi.bus.path", 4, 1, "missing key", kString},
        {"ml key far from any", kServer + "[ml]\nwindow = 3\n", kGateway, "ml.window", 4, 1, "unknown key",
         "one of `extractor_output`, `window_size`"},

        // The authentication section and each authenticator kind.
        {"tokens without expire", kServer + "[auth]\nwww_root = \"w\"\ntokens = { key_file = \"k\" }\n", kGateway,
         "auth.tokens.expire", 5, 10, "missing key", kDuration},
        {"break-in table with a foreign table", kAuth + "kind = \"none\"\n" + "[auth.breakin_protection.x]\n", kGateway,
         "auth.breakin_protection.x", 14, 26, "unknown key",
         "one of `max_records`, `window`, `ip_score`, `user_score`, `captcha_threshold`"},
        {"passkey count too large",
         kAuth + "kind = \"none\"\n[auth.passkeys]\nmax_reg_challenges = 1\n"
                 "max_auth_challenges = 4294967296\n",
         kGateway, "auth.passkeys.max_auth_challenges", 16, 23,
         "data did not match any variant of untagged enum NumericVariant", kCount},
        {"kind in capitals", kAuth + "kind = \"LDAP\"\n", kGateway, "auth.authenticator.kind", 13, 8,
         "unknown kind `LDAP`", kKinds},
        {"kind none with params", kAuth + "kind = \"none\"\n[auth.authenticator.params]\n", kGateway,
         "auth.authenticator.params", 14, 1, "present for kind `none`", "no params for kind `none`"},
        {"htpasswd without params", kAuth + "kind = \"htpasswd\"\n", kGateway, "auth.authenticator.params", 12, 1,
         "missing key", "the parameter table of kind `htpasswd`"},
        {"htpasswd with a misspelt path", kAuth + "kind = \"htpasswd\"\nparams = { paht = \"/etc/htpasswd\" }\n",
         kGateway, "auth.authenticator.params.paht", 14, 12, "unknown key", "path"},
        {"db policy with a negative length",
         kAuth + "kind = \"db\"\n[auth.authenticator.params.policy]\nmin_length = -1\n", kGateway,
         "auth.authenticator.params.policy.min_length", 15, 14, "found an integer", "an integer of 0 or more"},
        {"ldap without url",
         kAuth + "kind = \"ldap\"\n[auth.authenticator.params]\npath = \"p\"\nservice_user = \"u\"\n"
                 "service_password = \"s\"\n",
         kGateway, "auth.authenticator.params.url", 14, 1, "missing key", kString},
        {"ldap provider in capitals",
         kAuth + "kind = \"ldap\"\n[auth.authenticator.params]\npath = \"p\"\nservice_user = \"u\"\n"
                 "service_password = \"s\"\nurl = \"ldaps://d\"\nprovider = \"MSAD\"\n",
         kGateway, "auth.authenticator.params.provider", 19, 12, "found a string",
         "one of `generic` `msad` `authentik`"},
        {"vantor services as one text", kAuth + "kind = \"vantor\"\nparams = { auth_svcs = \"sso\" }\n", kGateway,
         "auth.authenticator.params.auth_svcs", 14, 24, "found a string", kArray},
        {"authenticator array of one", kServer + "[auth]\nauthenticator = [\"htpasswd\"]\n", kGateway,
         "auth.authenticator", 4, 17, "1 elements", "two elements: the kind and its params"},
        {"authenticator array with a bad policy",
         kServer + "[auth]\nauthenticator = [\"db\", { policy = { require_digit = 1 } }]\n", kGateway,
         "auth.authenticator[1].policy.require_digit", 4, 53, "found an integer", kBoolean},
    };
    return cases;
}

// The documents must be well-formed TOML that neither shape accepts. A syntax error would make
// toml::parse throw and end the test before the remaining rows are tried.
TEST(ConfigReasons, EachBrokenFileNamesItsKeyPositionAndExpectedForm) {
    for (const Case& c : broken_files()) {
        // Adds the row's name to any failure below, since the assertions themselves show only the
        // compared values.
        SCOPED_TRACE(c.name);
        const std::vector<ConfigReason> reasons = explain_config_failure(toml::parse(c.document));
        // An assertion that stops the test is needed here, because the lines below index both
        // elements. It also stops the remaining rows.
        ASSERT_EQ(reasons.size(), 2u);
        const ConfigReason& first = reasons[0];
        // One reason per shape: two reasons about the same shape would have the right count and
        // still be wrong.
        EXPECT_NE(first.shape, reasons[1].shape);
        EXPECT_EQ(first.shape, c.shape);
        EXPECT_EQ(first.key_path, c.key_path);
        // The extra parentheses are needed because the preprocessor would otherwise take the comma
        // inside the braces as separating two macro arguments.
        EXPECT_EQ(first.position, (SourcePosition{c.line, c.column}));
        EXPECT_EQ(first.problem, c.problem);
        // The `expected` column has two meanings, and this picks one. For `uri` the reason carries
        // a suggestion, so `url` is compared with that and the reason's own expected form is not
        // checked. For `proxy` there is no suggestion, so the other branch compares the list of
        // client keys. A suggestion on any other problem, such as a missing key, fails in that
        // branch.
        if (first.problem == "unknown key" && first.suggestion) {
            EXPECT_EQ(*first.suggestion, c.expected);
        } else {
            EXPECT_EQ(first.suggestion, std::nullopt);
            EXPECT_EQ(first.expected, c.expected);
        }
    }
}

// Checks the finished sentences. The same key `uri` gives a suggestion as a client file, where
// `url` is one edit away, but the full list of sections as a gateway file, where no section name
// is near.
TEST(ConfigReasons, TheOtherShapeSaysWhyItFailedToo) {
    const auto reasons = explain_config_failure(toml::parse("uri = \"http://h\"\n"));
    ASSERT_EQ(reasons.size(), 2u);
    EXPECT_EQ(reason_text(reasons[0]), "as a client file: line 1, column 1: `uri`: unknown key; did you mean `url`?");
    EXPECT_EQ(reason_text(reasons[1]),
              "as a gateway file: line 1, column 1: `uri`: unknown key; expected one of `auth`, `vapi`, `listener`, "
              "`server`, `ml`, `db`, `websocket_default`, `admin`, `app`, `headers`");
    // The array holds nine values for the eight places of the server section. The reason counts
    // the values and points at the opening bracket in column 10, not at the ninth value.
    const auto positional = explain_config_failure(toml::parse("server = [30, 1, 1, 'l', 'a', 1, 'u', 'r', 9]\n"));
    ASSERT_EQ(positional.size(), 2u);
    EXPECT_EQ(reason_text(positional[0]),
              "as a gateway file: line 1, column 10: `server`: 9 values; expected at most 8 values, in the order "
              "`timeout`, `master_threads`, `worker_threads`, `http_log`, `default_app`, `max_body_size`, `user`, "
              "`remote_real_ip`");
}

// One shape that fits is enough for an empty result: the first document is a client file and the
// second a gateway file, and the shape that does not fit leaves no reason behind.
TEST(ConfigReasons, FilesOfEitherShapeHaveNone) {
    EXPECT_TRUE(explain_config_failure(toml::parse("url = \"http://h\"\n")).empty());
    EXPECT_TRUE(explain_config_failure(toml::parse(kServer)).empty());
}

// The run's message is the one fixed text, whatever the reasons; they only travel beside it.
TEST(ConfigReasons, ShapeFailureKeepsTheRunsMessage) {
    try {
        decide_shape(toml::parse("uri = 1\n"));
        // Without this line a decide_shape that returned normally would skip the handler and the
        // test would pass with nothing checked.
        FAIL() << "accepted";
    } catch (const ConfigShapeError& error) {
        // The report wraps the message in its error kind and quotes, so this pins the whole text,
        // not just the sentence inside.
        EXPECT_EQ(error.report(), "InvalidData(\"data did not match any variant of untagged enum ConfigVariant\")");
        EXPECT_EQ(error.reasons().size(), 2u);
    }
}

// The rows fit two limits together: at most two edits, and no more edits than half the letters
// written. `uris` needs two edits for `url` and has four letters, so it is matched; `uxy` also
// needs two but has three letters, so it is not.
TEST(NearKey, NamesTheKeyWithinTwoEdits) {
    const std::vector<std::string_view> client{"key_file", "url", "timeout"};
    struct Spelling {
        std::string_view written;
        std::optional<std::string_view> meant;
    };
    for (const auto& [written, meant] : std::initializer_list<Spelling>{
             {"uri", "url"},
             {"URL", std::nullopt},  // three substitutions: keys are matched case and all
             {"key_fil", "key_file"},
             {"keyfile", "key_file"},
             {"key-file", "key_file"},
             {"timeuot", "timeout"},  // one swap of neighbours
             {"time_out", "timeout"},
             {"urls", "url"},
             {"u", std::nullopt},  // one letter is within two edits of every short key
             {"address", std::nullopt},
             {"ml", std::nullopt},   // two edits from `url`: the whole of it
             {"ur", "url"},          // one edit in two letters: half the word is still a misspelling
             {"uris", "url"},        // two in four
             {"uxy", std::nullopt},  // two in three: more than half
         }) {
        EXPECT_EQ(near_key(written, client), meant) << written;
    }
    // From an empty word each letter is one insertion, so the distance is the length of the other
    // word.
    EXPECT_EQ(edit_distance("", "abc"), 3u);
    // A swap of neighbours costs one edit. Counted as two substitutions it would be 2, and
    // `timeuot` would be further from `timeout` than the table above says.
    EXPECT_EQ(edit_distance("ab", "ba"), 1u);
    // Two substitutions (k to s, e to i) and one added g.
    EXPECT_EQ(edit_distance("kitten", "sitting"), 3u);
}

}  // namespace
}  // namespace admin_cli
