// The gateway file's schema: defaults, required keys, unknown keys, value kinds, the
// positional form, the authenticator forms and the conversion to client settings.
#include "config/gateway/config.hpp"
#include "core/error.hpp"

#include <gtest/gtest.h>

#include <string>

namespace admin_cli {
namespace {

// Holds the one required table with its one required key. The text ends with [server] still open,
// so anything appended before the next header becomes a server key: kServer + "threads = 1\n" is
// refused as a server field, not as a top-level one.
const std::string kServer = "[server]\ntimeout = 30\n";
// The smallest accepted [auth] section with its two required subtables. Tests cut it by searching
// its text, so its layout matters. It starts with a newline, which puts the first bracket at index
// 1, and find('[', 2) therefore lands on [auth.tokens].
const std::string kAuthCore = R"(
[auth]
www_root = "/srv/www"
[auth.tokens]
key_file = "tokens.key"
expire = "1d"
[auth.breakin_protection]
max_records = "10k"
window = "5m"
ip_score = 1
user_score = 2
captcha_threshold = 3
)";

// Runs both stages, TOML parsing and schema reading, and lets exceptions from either pass through
// to the caller.
GatewayConfig gateway(const std::string& text) {
    return read_gateway_config(toml::parse(text));
}

// The comparison with a default-constructed GatewayConfig checks that the reader and the structs
// agree on every default. It would still pass if both changed together, so the literals after it
// pin some of the values themselves.
TEST(GatewaySchema, MinimalFileTakesEveryDefault) {
    const GatewayConfig config = gateway(kServer);
    GatewayConfig expected;
    expected.server.timeout = {30, 0};
    EXPECT_EQ(config, expected);
    EXPECT_EQ(config.server.master_threads, 1u);
    EXPECT_EQ(config.websocket_default, (WebSocketSettings{16'384, 16'384, 4'194'304, 1'048'576, false}));
    EXPECT_EQ(config.headers.jwt_assertion, "X-JWT-Assertion");
    EXPECT_EQ(config.headers.via, "Via");
}

// One large document exercises many sections at once. Besides overrides it places unlisted keys in
// [db], [vapi.bus] and [auth.passkeys], which are ignored there, while other sections refuse them.
TEST(GatewaySchema, SectionsReadWithTheirDefaults) {
    // The appended text starts without a header, so max_body_size still belongs to the [server]
    // table opened by kServer.
    const GatewayConfig config = gateway(kServer + R"(
max_body_size = "10m"
[[listener]]
bind = "0.0.0.0:8443"
protocol = "http1.1"
allow = ["10.0.0.0/8"]
[listener.tls]
cert = "c.pem"
key = "k.pem"
[[listener]]
bind = "127.0.0.1:80"
protocol = "http2"
[admin]
key_file = "admin.key"
allow = []
[[app]]
remote = "http://127.0.0.1:3000"
[[app]]
remote = "http://127.0.0.1:3001"
client = "http1"
settings = { theme = "dark", size = 3 }
[app.websocket]
strict = true
max_frame_size = "1m"
[[app]]
remote = "r"
settings = [1, "a"]
[websocket_default]
[headers]
user = "X-Remote-User"
[db]
uri = "postgres://db"
pool_size = "4"
timeout = 5
extra = "ignored"
[ml]
[vapi]
[vapi.bus]
path = "/run/bus"
extra = 1
)" + kAuthCore + R"(
[auth.passkeys]
max_reg_challenges = 1
max_auth_challenges = 2
unknown = "ignored"
)");
    // Size suffixes are decimal: "10m" is 10 * 1'000'000, not 10 * 1'048'576.
    EXPECT_EQ(config.server.max_body_size, 10'000'000u);

    // The fatal assertions on sizes and optionals guard the indexing and dereferencing that
    // follow. With a mere EXPECT, a missing element would lead to undefined behaviour instead of a
    // readable failure.
    ASSERT_EQ(config.listener.size(), 2u);
    ASSERT_TRUE(config.listener[0].tls);
    // The document gives only cert and key, so leaving out protocols enables both TLS versions.
    EXPECT_EQ(config.listener[0].tls->protocols, (std::vector{TlsProtocol::tls1_2, TlsProtocol::tls1_3}));
    EXPECT_EQ(config.listener[0].max_clients, 100u);
    EXPECT_EQ(config.listener[0].max_workers, 200u);
    // The file says "http1.1", which is another accepted spelling of the same listener protocol as
    // "http1".
    EXPECT_EQ(config.listener[0].protocol, ListenerProtocol::http1);
    EXPECT_EQ(config.listener[0].allow.size(), 1u);
    EXPECT_EQ(config.listener[1].protocol, ListenerProtocol::http2);

    ASSERT_TRUE(config.admin);
    EXPECT_EQ(config.admin->max_time_diff, (Duration{300, 0}));

    ASSERT_EQ(config.app.size(), 3u);
    // Comparing the first app with a struct that has only remote set covers every default of an
    // app in one step, including those not spelled out below.
    AppConfig minimal_app;
    minimal_app.remote = "http://127.0.0.1:3000";
    EXPECT_EQ(config.app[0], minimal_app);
    EXPECT_EQ(config.app[0].timeout, (Duration{10, 0}));
    EXPECT_TRUE(config.app[0].allow_tokens && config.app[0].use_auth);
    // The spelling "http1" selects HTTP/1.1 here, not HTTP/1.0, which has its own spelling
    // "http1.0".
    EXPECT_EQ(config.app[1].client, AppClientProtocol::http1_1);
    // The TOML value is converted to JSON. Each inner pair starts with a string, so nlohmann
    // builds an object from this list, and the different key order from the file does not affect
    // equality.
    EXPECT_EQ(config.app[1].settings, (nlohmann::json{{"size", 3}, {"theme", "dark"}}));
    // Only the keys given in [app.websocket] change: "1m" replaces the default 1'048'576 with
    // 1'000'000 and strict becomes true, while the first three values keep their defaults.
    EXPECT_EQ(config.app[1].websocket, (WebSocketSettings{16'384, 16'384, 4'194'304, 1'000'000, true}));
    // The elements are not key and value pairs, so the same brace syntax yields a JSON array here,
    // matching the TOML array.
    EXPECT_EQ(config.app[2].settings, (nlohmann::json{1, "a"}));

    EXPECT_EQ(config.headers.user, "X-Remote-User");
    EXPECT_EQ(config.headers.real_ip, "X-Real-IP");

    // A count may be written as a string, so "4" reads as 4, and a bare number for a duration
    // means seconds. The extra key in [db] leaves no trace.
    EXPECT_EQ(config.db, (DbConfig{"postgres://db", 4, {5, 0}}));
    // An empty [ml] table still makes the section present, with its first member unset and a
    // timeout of 30 seconds.
    EXPECT_EQ(config.ml, (MlConfig{std::nullopt, {30, 0}}));
    EXPECT_EQ(config.vapi, (VapiConfig{"holvane", {"/run/bus"}, {10, 0}}));

    ASSERT_TRUE(config.auth);
    const AuthConfig& auth = *config.auth;
    // An [auth] section that names no authenticator gets the one that kind 'none' selects, rather
    // than being refused.
    EXPECT_EQ(auth.authenticator, AuthenticatorConfig{NoAuthenticator{}});
    // The suffixes expand to "10k" = 10'000 records and "5m" = 5 * 60 = 300 seconds. The three
    // scores have no default, so the document must supply them.
    EXPECT_EQ(auth.breakin_protection, (BreakinProtection{10'000, {300, 0}, 1, 2, 3}));
    // The file's "1d" gives 24 * 3600 = 86'400 seconds. The second duration is a default of 365 *
    // 86'400 = 31'536'000 seconds, and the remaining members are defaults too.
    EXPECT_EQ(auth.tokens, (TokensConfig{"tokens.key", {86'400, 0}, {31'536'000, 0}, std::nullopt, "token", false}));
    EXPECT_EQ(auth.passkeys, (PasskeysConfig{1, 2, std::nullopt, {60, 0}, true}));
    EXPECT_EQ(auth.reply_401_to_user_agents, (std::vector<std::string>{"curl/*", "Wget/*", "git/*"}));
}

// A section that is present but empty must equal the default-constructed struct, and an explicitly
// empty list must stay empty instead of falling back to the default user agents. The fragment
// starts at www_root because the [auth] header is already written, and TOML forbids defining the
// same table twice.
TEST(GatewaySchema, EmptySectionsGiveTheirDefaults) {
    EXPECT_EQ(gateway(kServer + "[vapi]\n").vapi, VapiConfig{});
    EXPECT_EQ(VapiConfig{}.bus.path, "/opt/vantor4/var/bus.ipc");
    EXPECT_TRUE(
        gateway(kServer + "[auth]\nreply_401_to_user_agents = []\n" + kAuthCore.substr(kAuthCore.find("www_root")))
            .auth->reply_401_to_user_agents.empty());
}

// Each document breaks exactly one rule, and the reason given shows it is that rule.
TEST(GatewaySchema, RefusedDocuments) {
    // The reason only labels a failure in the output; the message is what the thrown error must
    // say, word for word.
    struct RefusedCase {
        std::string reason;
        std::string text;
        std::string message;
    };
    // The value 4294967296 is 2^32, one more than a 32-bit unsigned count can hold. Order matters
    // in some texts: the db array stands before kServer, since after it the key would fall into
    // [server]. The case without www_root opens [auth] after its subtables, which TOML permits, so
    // the schema reader is what refuses it.
    const RefusedCase cases[] = {
        {"no server", "[admin]\nkey_file = 'k'\nallow = []\n", "config: missing field `server`"},
        {"server without timeout", "[server]\nmaster_threads = 1\n", "server: missing field `timeout`"},
        {"foreign top-level table", kServer + "[logging]\n", "config: unknown field `logging`"},
        {"foreign server key", kServer + "threads = 1\n", "server: unknown field `threads`"},
        {"key case matters", kServer + "Master_threads = 1\n", "server: unknown field `Master_threads`"},
        {"server not a table", "server = 30\n", "server: expected a table"},
        {"negative count", kServer + "[[listener]]\nbind = 'a'\nmax_clients = -1\n",
         "data did not match any variant of untagged enum NumericVariant"},
        {"count too large", kServer + "[[listener]]\nbind = 'a'\nmax_workers = 4294967296\n",
         "data did not match any variant of untagged enum NumericVariant"},
        {"listener as a table", kServer + "[listener]\nbind = 'a'\n", "invalid value: a table, expected an array"},
        {"listener without bind", kServer + "[[listener]]\nmax_clients = 1\n", "listener: missing field `bind`"},
        {"bind not a string", kServer + "[[listener]]\nbind = 8080\n", "invalid value: an integer, expected a string"},
        {"protocol in capitals", kServer + "[[listener]]\nbind = 'a'\nprotocol = 'HTTP2'\n",
         "invalid value: a string, expected one of `http` `http1` `http1.1` `http2`"},
        {"protocol not a string", kServer + "[[listener]]\nbind = 'a'\nprotocol = 2\n",
         "invalid value: an integer, expected one of `http` `http1` `http1.1` `http2`"},
        {"bad allow entry", kServer + "[[listener]]\nbind = 'a'\nallow = ['10/8']\n", "invalid IP network '10/8'"},
        {"tls without key", kServer + "[[listener]]\nbind = 'a'\ntls = { cert = 'c' }\n", "tls: missing field `key`"},
        {"unknown tls protocol",
         kServer + "[[listener]]\nbind = 'a'\ntls = { cert = 'c', key = 'k', protocols = ['tls1.1'] }\n",
         "invalid value: a string, expected one of `tls1.2` `tls1.3`"},
        {"admin without allow", kServer + "[admin]\nkey_file = 'k'\n", "admin: missing field `allow`"},
        {"admin without key_file", kServer + "[admin]\nallow = []\n", "admin: missing field `key_file`"},
        {"foreign admin key", kServer + "[admin]\nkey_file = 'k'\nallow = []\nport = 1\n",
         "admin: unknown field `port`"},
        {"app as a table", kServer + "[app]\nremote = 'r'\n", "invalid value: a table, expected an array"},
        {"app without remote", kServer + "[[app]]\nname = 'n'\n", "app: missing field `remote`"},
        {"boolean as a string", kServer + "[[app]]\nremote = 'r'\nuse_auth = 'false'\n",
         "invalid value: a string, expected a boolean"},
        {"icon byte too large", kServer + "[[app]]\nremote = 'r'\nicon_image = [256]\n",
         "invalid value: an integer, expected an integer from 0 to 255"},
        {"icon byte negative", kServer + "[[app]]\nremote = 'r'\nicon_image = [-1]\n",
         "invalid value: an integer, expected an integer from 0 to 255"},
        {"hosts not a list", kServer + "[[app]]\nremote = 'r'\nhosts = 'a'\n",
         "invalid value: a string, expected an array"},
        {"client in capitals", kServer + "[[app]]\nremote = 'r'\nclient = 'HTTP2'\n",
         "invalid value: a string, expected one of `http1.0` `http1` `http1.1` `http2`"},
        {"foreign websocket key", kServer + "[websocket_default]\nbuffer = 1\n", "websocket: unknown field `buffer`"},
        {"foreign headers key", kServer + "[headers]\nhost = 'X-Host'\n", "headers: unknown field `host`"},
        {"db without uri", kServer + "[db]\npool_size = 1\ntimeout = 1\n", "db: missing field `uri`"},
        {"db without pool_size", kServer + "[db]\nuri = 'u'\ntimeout = 1\n", "db: missing field `pool_size`"},
        {"db without timeout", kServer + "[db]\nuri = 'u'\npool_size = 1\n", "db: missing field `timeout`"},
        {"db pool too large", kServer + "[db]\nuri = 'u'\npool_size = 4294967296\ntimeout = 1\n",
         "data did not match any variant of untagged enum NumericVariant"},
        {"foreign ml key", kServer + "[ml]\nwindow = 1\n", "ml: unknown field `window`"},
        {"foreign vapi key", kServer + "[vapi]\nname = 'x'\n", "vapi: unknown field `name`"},
        {"empty bus table", kServer + "[vapi]\nbus = {}\n", "bus: missing field `path`"},
        {"db section as an array", "db = ['u', 1, 1]\n" + kServer, "db: expected a table"},
        {"auth without tokens",
         kServer + "[auth]\nwww_root = 'w'\nbreakin_protection = { max_records = 1, window = 1, ip_score = 1, "
                   "user_score = 1, captcha_threshold = 1 }\n",
         "auth: missing field `tokens`"},
        {"auth without www_root", kServer + kAuthCore.substr(kAuthCore.find("[auth.tokens]")) + "[auth]\n",
         "auth: missing field `www_root`"},
        {"foreign auth key",
         kServer + kAuthCore.substr(0, kAuthCore.find('[', 2)) + "mode = 1\n" +
             kAuthCore.substr(kAuthCore.find('[', 2)),
         "auth: unknown field `mode`"},
        {"foreign tokens key", kServer + kAuthCore + "[auth.tokens.x]\n", "tokens: unknown field `x`"},
        {"breakin without captcha_threshold",
         kServer + "[auth]\nwww_root = 'w'\ntokens = { key_file = 'k', expire = 1 }\nbreakin_protection = { "
                   "max_records = 1, window = 1, ip_score = 1, user_score = 1 }\n",
         "breakin_protection: missing field `captcha_threshold`"},
        {"ip_score negative",
         kServer + "[auth]\nwww_root = 'w'\ntokens = { key_file = 'k', expire = 1 }\nbreakin_protection = { "
                   "max_records = 1, window = 1, ip_score = -1, user_score = 1, captcha_threshold = 1 }\n",
         "invalid value: an integer, expected an integer of 0 or more"},
        {"ip_score as a string",
         kServer + "[auth]\nwww_root = 'w'\ntokens = { key_file = 'k', expire = 1 }\nbreakin_protection = { "
                   "max_records = 1, window = 1, ip_score = '1', user_score = 1, captcha_threshold = 1 }\n",
         "invalid value: a string, expected an integer of 0 or more"},
        {"stick_to_ip as a string",
         kServer + "[auth]\nwww_root = 'w'\ntokens = { key_file = 'k', expire = 1, stick_to_ip = 'true' "
                   "}\nbreakin_protection = { max_records = 1, window = 1, ip_score = 1, user_score = 1, "
                   "captcha_threshold = 1 }\n",
         "invalid value: a string, expected a boolean"},
        {"empty passkeys", kServer + kAuthCore + "[auth.passkeys]\n", "passkeys: missing field `max_reg_challenges`"},
        {"passkey count too large",
         kServer + kAuthCore + "[auth.passkeys]\nmax_reg_challenges = 1\nmax_auth_challenges = 4294967296\n",
         "data did not match any variant of untagged enum NumericVariant"},
    };
    // ADD_FAILURE does not stop the test, so one wrongly accepted document does not hide the
    // results of the rest. Only CoreError is caught, so an exception of another type ends the
    // whole test as a failure.
    for (const auto& [reason, text, message] : cases) {
        try {
            gateway(text);
            ADD_FAILURE() << reason << ": accepted";
        } catch (const CoreError& error) {
            EXPECT_EQ(error.text(), message) << reason;
        }
    }
}

// An array in place of a table assigns its elements to keys by position, which makes the key order
// of each section part of the file format. Reordering or inserting keys in the schema would change
// the meaning of such files.
TEST(GatewaySchema, PositionalFormFillsKeysInOrder) {
    const GatewayConfig config = gateway(R"(
server = [30, 2]
listener = [["0.0.0.0:1", 5, 6, ["c", "k"]]]
admin = ["admin.key", ["::1"]]
headers = ["J", "U"]
)");
    // In [30, 2] the first element is the timeout and the second master_threads. The array ends
    // there, so worker_threads keeps its default of 1.
    EXPECT_EQ(config.server.timeout, (Duration{30, 0}));
    EXPECT_EQ(config.server.master_threads, 2u);
    EXPECT_EQ(config.server.worker_threads, 1u);
    ASSERT_EQ(config.listener.size(), 1u);
    EXPECT_EQ(config.listener[0].max_workers, 6u);
    // The form nests: the fourth element of the listener array is itself an array, read as cert
    // and key, with the protocols left at their default.
    EXPECT_EQ(config.listener[0].tls, (TlsConfig{"c", "k"}));
    EXPECT_EQ(config.admin->max_time_diff, (Duration{300, 0}));
    EXPECT_EQ(config.headers.user, "U");
    EXPECT_EQ(config.headers.via, "Via");

    // These cover an array too short for its required keys, one with nine elements, a section
    // lacking its second required value, and a value that is no duration. Only the exception type
    // is checked, not the message.
    for (const char* text : {"server = []",  // required value missing
                             "server = [30, 1, 1, 'l', 'a', 1, 'u', 'r', 'extra']",
                             "server = [30]\nadmin = ['k']",  // admin without allow
                             "server = ['thirty']"}) {
        EXPECT_THROW(gateway(text), CoreError) << text;
    }
}

TEST(Authenticator, AcceptedForms) {
    // Only the four required members are set, so the equality check also proves that omitted keys
    // take the struct's defaults and that the extra key in the ldap case is ignored.
    DirectoryAuthenticator directory;
    directory.path = "ou=people";
    directory.service_user = "svc";
    directory.service_password = "pw";
    directory.url = "ldaps://ldap";
    // When the text gives no timeout the member must stay unset, which differs from the ldap form,
    // where a default of 10 seconds applies.
    PlatformAuthenticator platform_without_timeout{{}, std::nullopt};

    // The table form accepts kind and params in either order, and the array form is the pair of
    // kind and params. For 'db', an empty policy table gives a policy with default values, which
    // is distinct from no policy at all. Unlisted keys inside a policy are ignored.
    const std::pair<std::string, AuthenticatorConfig> cases[] = {
        {"{ kind = 'none' }", NoAuthenticator{}},
        {"{ kind = 'htpasswd', params = { path = '/etc/htpasswd' } }", HtpasswdAuthenticator{"/etc/htpasswd"}},
        {"{ params = { path = 'p' }, kind = 'htpasswd' }", HtpasswdAuthenticator{"p"}},
        {"['htpasswd', { path = 'p' }]", HtpasswdAuthenticator{"p"}},
        {"{ kind = 'db', params = {} }", DbAuthenticator{}},
        {"{ kind = 'db', params = { policy = {} } }", DbAuthenticator{PasswordPolicy{}}},
        {"{ kind = 'db', params = { policy = { min_length = 12, require_digit = true, note = 'x' } } }",
         DbAuthenticator{PasswordPolicy{12, false, false, true, false}}},
        {"{ kind = 'ldap', params = { path = 'ou=people', service_user = 'svc', service_password = 'pw', "
         "url = 'ldaps://ldap', extra = 1 } }",
         directory},
        {"{ kind = 'vantor', params = { auth_svcs = [] } }", platform_without_timeout},
        {"{ kind = 'vantor', params = { auth_svcs = ['a'], timeout = '2s' } }",
         PlatformAuthenticator{{"a"}, Duration{2, 0}}},
    };
    for (const auto& [literal, expected] : cases) {
        // A TOML document needs a key, so the literal is wrapped as the value of v. The parsed
        // document is a temporary that lives until the end of the full expression, which keeps the
        // node behind the pointer valid while it is read.
        EXPECT_EQ(read_authenticator(*toml::parse("v = " + literal).get("v")), expected) << literal;
    }
    // These pin the default values themselves, because the comparisons above would follow any
    // change made to the structs.
    EXPECT_EQ(directory.provider, DirectoryProvider::generic);
    EXPECT_EQ(directory.timeout, (Duration{10, 0}));
    EXPECT_EQ(PasswordPolicy{}.min_length, 8u);
}

// Strictness varies by kind: an extra key in params is refused for htpasswd, db and vantor, though
// ldap accepts one. Kind names are case-sensitive, 'none' takes no params in either form, params
// must be a table, and 1.0 is no valid pool size because it is a float.
TEST(Authenticator, RefusedForms) {
    const char* cases[] = {
        "{ kind = 'none', params = {} }",
        "{ kind = 'htpasswd' }",
        "{ params = { path = 'p' } }",
        "{ kind = 'LDAP', params = {} }",
        "{ kind = 3 }",
        "{ kind = 'none', extra = 1 }",
        "{ kind = 'htpasswd', params = { path = 'p', extra = 1 } }",
        "{ kind = 'htpasswd', params = ['p'] }",
        "{ kind = 'db', params = { policy = {}, extra = 1 } }",
        "{ kind = 'db', params = { policy = { min_length = -1 } } }",
        "{ kind = 'ldap', params = { path = 'p', service_user = 's', service_password = 'pw' } }",
        "{ kind = 'ldap', params = { path = 'p', service_user = 's', service_password = 'pw', url = 'u', provider = "
        "'MSAD' } }",
        "{ kind = 'ldap', params = { path = 'p', service_user = 's', service_password = 'pw', url = 'u', pool_size = "
        "1.0 } }",
        "{ kind = 'vantor', params = {} }",
        "{ kind = 'vantor', params = { auth_svcs = ['a'], extra = 1 } }",
        "{ kind = 'vantor', params = { auth_svcs = [1] } }",
        "['htpasswd']",
        "['htpasswd', { path = 'p' }, 1]",
        "['none', {}]",
        "'none'",
        "1",
    };
    for (const char* literal : cases) {
        EXPECT_THROW(read_authenticator(*toml::parse(std::string{"v = "} + literal).get("v")), CoreError) << literal;
    }
}

TEST(GatewayConversion, UrlFromTheFirstListener) {
    const std::pair<std::string, std::string> cases[] = {
        {"bind = '0.0.0.0:8443'\ntls = { cert = 'c', key = 'k' }", "https://127.0.0.1:8443"},
        {"bind = '127.0.0.1:8080'", "http://127.0.0.1:8080"},
        {"bind = '[::]:8080'", "http://[::]:8080"},
        {"bind = '0.0.0.0:'", "http://127.0.0.1:"},
        {"bind = '0.0.0.0'", "http://0.0.0.0"},
        {"bind = '10.0.0.0:1/'", "http://10.0.0.0:1/"},
        {"bind = '0.0.0.0:1'\n[[listener]]\nbind = '10.1.1.1:2'\ntls = { cert = 'c', key = 'k' }",
         "http://127.0.0.1:1"},
    };
    for (const auto& [listener, url] : cases) {
        // Each fragment continues the [[listener]] table opened here. The last one opens a second
        // listener with tls, and the plain http result shows that neither its address nor its tls
        // is used.
        const ClientConfig client = to_client_config(gateway(kServer + "[[listener]]\n" + listener + "\n"));
        EXPECT_EQ(client.url, url) << listener;
        EXPECT_EQ(client.timeout, (Duration{30, 0}));
        // The key file comes from [admin], which none of these documents has, so it must stay
        // unset.
        EXPECT_FALSE(client.key_file);
    }
}

// A file without listeners is valid for the schema reader, as the minimal document shows; it fails
// only on conversion, where a URL has to be built.
TEST(GatewayConversion, KeyFileFromAdminAndNoListenersFails) {
    const ClientConfig client = to_client_config(
        gateway(kServer + "[[listener]]\nbind = 'h:1'\n[admin]\nkey_file = 'admin.key'\nallow = []\n"));
    EXPECT_EQ(client.key_file, "admin.key");

    try {
        to_client_config(gateway(kServer));
        FAIL() << "conversion without listeners succeeded";
    } catch (const CoreError& error) {
        // Here report() is compared, which wraps the message in the error's kind, unlike text(),
        // which gives the bare message in the refused-document cases.
        EXPECT_EQ(error.report(), R"(Failed("No listeners configured"))");
    }
}

}  // namespace
}  // namespace admin_cli
