#include "http/proxy.hpp"

#include "core/error.hpp"

#include <gtest/gtest.h>

#include <map>

namespace admin_cli {
namespace {

TEST(HttpProxy, NoProxyMatching) {
    const struct {
        const char* no_proxy;
        const char* host;
        bool bypass;
    } cases[] = {
        {"", "gw.example", false},
        {"*", "gw.example", true},
        {"gw.example", "gw.example", true},
        {"gw.example", "GW.example", true},
        {"example", "gw.example", true},
        {".example", "gw.example", true},
        {".example", "example", true},
        {"*.example", "gw.example", true},
        {"ample", "gw.example", false},
        {"gw.example", "xgw.example", false},
        {"other, gw.example ,x", "gw.example", true},
        {"127.0.0.1", "127.0.0.1", true},
        {"127.0.0.1", "127.0.0.2", false},
        {"127.0.0.0/8", "127.4.5.6", true},
        {"10.0.0.0/8", "127.4.5.6", false},
        {"192.168.1.0/25", "192.168.1.200", false},
        {"::1", "[::1]", true},
        {"[::1]", "[::1]", true},
        {"fd00::/8", "[fd12::1]", true},
        {"0.0.0.0/0", "203.0.113.9", true},
        {"0.0.0.0/0", "[::1]", false},
        {"127.0.0.0/33", "127.0.0.1", false},
        {"127.0.0.0/+8", "127.0.0.1", false},
        {"127.0.0.0/255.0.0.0", "127.0.0.1", false},
        {"::/129", "[::1]", false},
        {"127.0.0.1", "localhost", false},
        {"localhost", "127.0.0.1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string{c.no_proxy} + " / " + c.host);
        EXPECT_EQ(bypasses_proxy(c.no_proxy, c.host), c.bypass);
    }
}

ProxyEnvironment environment_of(std::map<std::string, std::string> variables) {
    return read_proxy_environment([&](const char* name) -> std::optional<std::string> {
        auto found = variables.find(name);
        if (found == variables.end()) return std::nullopt;
        return found->second;
    });
}

TEST(HttpProxy, ReadsLowerCaseFirst) {
    auto environment = environment_of({{"http_proxy", "lower:1"},
                                       {"HTTP_PROXY", "upper:1"},
                                       {"HTTPS_PROXY", "upper:2"},
                                       {"all_proxy", ""},
                                       {"ALL_PROXY", "upper:3"},
                                       {"NO_PROXY", "n"}});
    EXPECT_EQ(environment.http, "lower:1");
    EXPECT_EQ(environment.https, "upper:2");
    EXPECT_EQ(environment.all, "upper:3");
    EXPECT_EQ(environment.no_proxy, "n");
}

TEST(HttpProxy, IgnoresUpperCaseHttpProxyUnderCgi) {
    EXPECT_EQ(environment_of({{"HTTP_PROXY", "evil:1"}, {"REQUEST_METHOD", "GET"}}).http, "");
    EXPECT_EQ(environment_of({{"http_proxy", "p:1"}, {"REQUEST_METHOD", "GET"}}).http, "p:1");
}

TEST(HttpProxy, SelectsByScheme) {
    ProxyEnvironment environment;
    environment.http = "http://hp:3128";
    environment.all = "ap";
    environment.no_proxy = "skip.example";
    const struct {
        const char* url;
        const char* proxy;  // empty: direct
    } cases[] = {
        {"http://gw.example/", "http://hp:3128/"},
        {"https://gw.example/", "http://ap/"},
        {"https://skip.example/", ""},
        {"http://a.skip.example/", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto proxy = select_proxy(environment, parse_url(c.url));
        EXPECT_EQ(proxy ? proxy->address.text() : "", c.proxy);
    }
    EXPECT_FALSE(select_proxy({}, parse_url("http://gw.example/")));
}

// The entry named is the one that made the call go direct, as the operator wrote it; with no
// proxy for the URL's scheme, no entry made any difference.
TEST(HttpProxy, NamesTheNoProxyEntryApplied) {
    const struct {
        const char* url;
        const char* http;
        const char* all;
        const char* no_proxy;
        const char* entry;
    } cases[] = {
        {"http://gw.example/", "hp:3128", "", "other, .Example ,*", ".Example"},
        {"http://127.0.0.1:8080/", "", "ap", "localhost,127.0.0.0/8", "127.0.0.0/8"},
        {"https://gw.example/", "hp:3128", "", "gw.example", ""},  // no proxy for https anyway
        {"http://gw.example/", "  ", "ap", "gw.example", ""},      // the blank variable chooses none
        {"http://gw.example/", "hp:3128", "", "other.example", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string{c.url} + " / " + c.no_proxy);
        ProxyEnvironment environment;
        environment.http = c.http;
        environment.all = c.all;
        environment.no_proxy = c.no_proxy;
        EXPECT_EQ(no_proxy_entry_applied(environment, parse_url(c.url)), c.entry);
    }
}

TEST(HttpProxy, CredentialsBecomeBasicAuthorization) {
    ProxyEnvironment environment;
    environment.http = "http://us%40er:p%3Ass@proxy.example:8080";
    auto proxy = select_proxy(environment, parse_url("http://gw/"));
    ASSERT_TRUE(proxy);
    EXPECT_EQ(proxy->address.text(), "http://proxy.example:8080/");
    EXPECT_EQ(proxy->authorization, "Basic dXNAZXI6cDpzcw==");  // us@er:p:ss
}

TEST(HttpProxy, RefusesUnusableProxiesWithoutShowingThem) {
    const std::pair<const char*, const char*> cases[] = {
        {"socks5://user:secret@p:1080", "unsupported proxy scheme socks5 in ALL_PROXY"},
        {"https://p:443", "unsupported proxy scheme https in ALL_PROXY"},
        {"http://user:secret@:99999", "builder error: invalid proxy URL in ALL_PROXY"},
    };
    for (const auto& [value, text] : cases) {
        SCOPED_TRACE(value);
        try {
            ProxyEnvironment environment;
            environment.all = value;
            environment.all_variable = "ALL_PROXY";
            select_proxy(environment, parse_url("http://gw/"));
            ADD_FAILURE() << "accepted";
        } catch (const CoreError& error) {
            EXPECT_EQ(error.text(), text);
        }
    }
    // A proxy that NO_PROXY rules out is never looked at.
    ProxyEnvironment environment;
    environment.all = "socks5://p";
    environment.no_proxy = "*";
    EXPECT_FALSE(select_proxy(environment, parse_url("http://gw/")));
}

}  // namespace
}  // namespace admin_cli
