/*
 * Checks how a URL string becomes the parts an HTTP request uses, how a redirect location is
 * resolved against the request's URL, and when two URLs share an origin. Most of it is
 * table-driven: a row pairs an input with the exact text expected, and parse_url or resolve_url
 * produces the Url to compare. Refusals arrive as CoreError, so one table expects exceptions where
 * the others expect values. Equivalent spellings of a host, a default port or dot segments must
 * come out in one written form, and the origin checks at the end compare URLs spelled differently.
 * The tests share no state and can run in any order.
 */
#include "url/url.hpp"

#include "core/error.hpp"

#include <gtest/gtest.h>

namespace admin_cli {
namespace {

struct Normalised {
    const char* input;
    const char* text;       // as written in failure texts
    const char* target;     // request line
    // Carries the port only when it is not the scheme's default: ":443" disappears from an https
    // URL while ":8443" stays. IPv6 hosts keep their brackets here, which separates the address
    // from the port.
    const char* authority;  // Host field
};

// "As written" has limits. A doubled slash survives, but dot segments are resolved: in
// "/a/./b/../c" the "." goes and ".." takes "b" with it, leaving "/a/c". White space around the
// URL and line breaks are dropped, while an inner space, quote, angle bracket or non-ASCII byte is
// percent-encoded.
TEST(HttpUrl, NormalisesAndKeepsThePathAsWritten) {
    const Normalised cases[] = {
        {"HTTP://LocalHost:80/.holvane/rpc.admin", "http://localhost/.holvane/rpc.admin", "/.holvane/rpc.admin",
         "localhost"},
        {"http://localhost", "http://localhost/", "/", "localhost"},
        {"https://Gw.Example:443", "https://gw.example/", "/", "gw.example"},
        {"https://gw.example:8443/x", "https://gw.example:8443/x", "/x", "gw.example:8443"},
        {"http://127.0.0.1:80", "http://127.0.0.1/", "/", "127.0.0.1"},
        {"http://h//.holvane/rpc.admin", "http://h//.holvane/rpc.admin", "//.holvane/rpc.admin", "h"},
        {"http://h/base/.holvane/rpc", "http://h/base/.holvane/rpc", "/base/.holvane/rpc", "h"},
        {"http://h/a/./b/../c", "http://h/a/c", "/a/c", "h"},
        {"http://h/a/..", "http://h/", "/", "h"},
        {"http://h/p?q=1#frag", "http://h/p?q=1#frag", "/p?q=1", "h"},
        {"http://h:/p", "http://h/p", "/p", "h"},
        {"http://[::1]:8080/x", "http://[::1]:8080/x", "/x", "[::1]:8080"},
        {"http://[0:0::1]", "http://[::1]/", "/", "[::1]"},
        {"  http://h/a b\"<>\r\n ", "http://h/a%20b%22%3C%3E", "/a%20b%22%3C%3E", "h"},
        {"http://h/caf\xc3\xa9", "http://h/caf%C3%A9", "/caf%C3%A9", "h"},
        {"http:h\\p", "http://h/p", "/p", "h"},
        // An empty user info carries no credentials and is dropped.
        {"http://@h:8/x", "http://h:8/x", "/x", "h:8"},
        {"http://:@h/x", "http://h/x", "/x", "h"},
        // Hosts are percent-decoded before they are read.
        {"http://%31%32%37.0.0.1:8/", "http://127.0.0.1:8/", "/", "127.0.0.1:8"},
        {"http://G%57.example/", "http://gw.example/", "/", "gw.example"},
        // International names become "xn--" labels; full-width forms and dots are mapped first.
        {"http://b\xc3\xa4r.example/", "http://xn--br-via.example/", "/", "xn--br-via.example"},
        {"http://B%C3%84R.example/", "http://xn--br-via.example/", "/", "xn--br-via.example"},
        {"http://XN--BR-VIA.example/", "http://xn--br-via.example/", "/", "xn--br-via.example"},
        {"http://\xef\xbc\x91\xef\xbc\x92\xef\xbc\x97\xe3\x80\x82"
         "1/",
         "http://127.0.0.1/", "/", "127.0.0.1"},
        // The whole name is mapped before any label is checked: every IDNA dot separates labels,
        // a soft hyphen vanishes from an "xn--" label, and an ASCII label is left as ASCII labels
        // are (no hyphen or length rule) though another label is international.
        {"http://xn--zca\xef\xbc\x8e"
         "example/",
         "http://xn--zca.example/", "/", "xn--zca.example"},
        {"http://xn--zca\xe3\x80\x82"
         "example\xef\xbd\xa1"
         "test/",
         "http://xn--zca.example.test/", "/", "xn--zca.example.test"},
        {"http://XN--Z\xc2\xad"
         "CA.example/",
         "http://xn--zca.example/", "/", "xn--zca.example"},
        {"http://\xef\xbc\xa5\xef\xbc\xb8\xef\xbc\xa1\xef\xbc\xad\xef\xbc\xb0\xef\xbc\xac\xef\xbc\xa5.-a/",
         "http://example.-a/", "/", "example.-a"},
        {"http://\xc3\xa4.-a-.a--b/", "http://xn--4ca.-a-.a--b/", "/", "xn--4ca.-a-.a--b"},
        {"http://127\xe3\x80\x82"
         "0\xe3\x80\x82"
         "0\xe3\x80\x82"
         "0000000000000000000000000000000000000000000000000000000000000000000001/",
         "http://127.0.0.1/", "/", "127.0.0.1"},
        // IPv6 literals are written as URL parsers write them, never with a dotted tail.
        {"http://[::ffff:127.0.0.1]/", "http://[::ffff:7f00:1]/", "/", "[::ffff:7f00:1]"},
        {"http://[1:0:0:2:0:0:0:3]/", "http://[1:0:0:2::3]/", "/", "[1:0:0:2::3]"},
        {"http://[0:0:1:0:0:0:0:0]/", "http://[0:0:1::]/", "/", "[0:0:1::]"},
        {"http://[1:2:3:4:5:6:7:8]/", "http://[1:2:3:4:5:6:7:8]/", "/", "[1:2:3:4:5:6:7:8]"},
        {"http://[1:0:2:3:4:5:6:7]/", "http://[1:0:2:3:4:5:6:7]/", "/", "[1:0:2:3:4:5:6:7]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        // A refusal here throws out of the loop, so the rows after it go unchecked until that one
        // is mended. The mismatches below do not stop the loop.
        Url url = parse_url(c.input);
        EXPECT_EQ(url.text(), c.text);
        EXPECT_EQ(url.target, c.target);
        EXPECT_EQ(url.authority(), c.authority);
    }
}

// A host that ends in a number is an IPv4 address in any of the forms URL parsers read, and is
// written, sent and compared in dotted decimal.
TEST(HttpUrl, ReadsIpv4HostsAsUrlParsersDo) {
    // The last part fills all the bytes the earlier parts leave. In 192.168.65535 it covers two
    // bytes, and 65535 = 255 * 256 + 255 gives 255.255; a single number covers all four, so
    // 2130706433 = 127 * 16777216 + 1 is 127.0.0.1. A leading 0x means hexadecimal and a leading 0
    // octal (0177 = 127), and a bare "0x" counts as zero. A trailing dot is dropped from an
    // address but kept on a domain name.
    const std::pair<const char*, const char*> cases[] = {
        {"127.1", "127.0.0.1"},
        {"0x7f.0.0.1", "127.0.0.1"},
        {"0X7F.1", "127.0.0.1"},
        {"0177.0.0.1", "127.0.0.1"},
        {"2130706433", "127.0.0.1"},
        {"0x7f000001", "127.0.0.1"},
        {"017700000001", "127.0.0.1"},
        {"127.0.0.1.", "127.0.0.1"},
        {"10.0x1.2", "10.1.0.2"},
        {"192.168.65535", "192.168.255.255"},
        {"1.16777215", "1.255.255.255"},
        {"4294967295", "255.255.255.255"},
        {"0", "0.0.0.0"},
        {"0x", "0.0.0.0"},
        {"00.0x.0", "0.0.0.0"},
        {"1.2.3.0x", "1.2.3.0"},
        {"0000000000000000000000000000000177.1", "127.0.0.1"},
        // Not ending in a number: a domain name, even with numbers inside.
        {"1.2.3.4a", "1.2.3.4a"},
        {"0x7f.example", "0x7f.example"},
        {"123.example.", "123.example."},
    };
    for (const auto& [host, written] : cases) {
        SCOPED_TRACE(host);
        // The port is not http's default, so it has to appear after the rewritten host in both the
        // text and the authority.
        Url url = parse_url(std::string{"http://"} + host + ":8443/x");
        EXPECT_EQ(url.host, written);
        EXPECT_EQ(url.text(), "http://" + std::string{written} + ":8443/x");
        EXPECT_EQ(url.authority(), std::string{written} + ":8443");
    }
    Url base = parse_url("http://gw.example/rpc");
    // A host that comes in through a redirect is rewritten in the same way, with the scheme taken
    // from the base.
    EXPECT_EQ(resolve_url(base, "//0x7f.1:8443/x").text(), "http://127.0.0.1:8443/x");
    EXPECT_TRUE(same_origin(parse_url("http://127.1/"), parse_url("http://2130706433:80/")));
}

TEST(HttpUrl, RefusesWhatCannotBeARequestUrl) {
    // The numeric rows sit just past a limit: 65536 does not fit the two bytes left after "1.2",
    // 16777216 does not fit three, and 4294967296 does not fit four. "09" fails because the
    // leading zero makes it octal, and "example.123" because its last label makes the whole host
    // an address. Decoding happens once, so "a%2525" becomes "a%25" and the remaining percent sign
    // is refused. User info is refused when it holds anything beyond one lone colon, as "::" and
    // "@" do here.
    const std::pair<const char*, const char*> cases[] = {
        {"/.holvane/rpc.admin", "builder error: relative URL without a base"},
        {"localhost:8080", "builder error: unsupported scheme localhost"},
        {"ftp://h/", "builder error: unsupported scheme ftp"},
        {"http://", "builder error: empty host"},
        {"http://:80/", "builder error: empty host"},
        {"http://h:99999/", "builder error: invalid port number"},
        {"http://h:8x/", "builder error: invalid port number"},
        {"http://h h/", "builder error: invalid domain character"},
        {"http://1.2.3.256/", "builder error: invalid IPv4 address"},
        {"http://256.1/", "builder error: invalid IPv4 address"},
        {"http://1.2.65536/", "builder error: invalid IPv4 address"},
        {"http://1.16777216/", "builder error: invalid IPv4 address"},
        {"http://4294967296/", "builder error: invalid IPv4 address"},
        {"http://0x100000000/", "builder error: invalid IPv4 address"},
        {"http://99999999999999999999999/", "builder error: invalid IPv4 address"},
        {"http://1.2.3.4.5/", "builder error: invalid IPv4 address"},
        {"http://09.0.0.1/", "builder error: invalid IPv4 address"},
        {"http://08/", "builder error: invalid IPv4 address"},
        {"http://0xg.1/", "builder error: invalid IPv4 address"},
        {"http://1..2/", "builder error: invalid IPv4 address"},
        {"http://.1/", "builder error: invalid IPv4 address"},
        {"http://example.0x/", "builder error: invalid IPv4 address"},
        {"http://example.123/", "builder error: invalid IPv4 address"},
        {"http://[::g]/", "builder error: invalid IPv6 address"},
        {"http://user:secret@h/", "builder error: credentials in the URL are not supported"},
        {"http://user@h/", "builder error: credentials in the URL are not supported"},
        {"http://:secret@h/", "builder error: credentials in the URL are not supported"},
        {"http://::@h/", "builder error: credentials in the URL are not supported"},
        {"http://@@h/", "builder error: credentials in the URL are not supported"},
        {"http://@/", "builder error: empty host"},
        {"http://[::1/", "builder error: invalid IPv6 address"},
        {"http://[1:2:3:4:5:6:7:8:9]/", "builder error: invalid IPv6 address"},
        {"http://[::1.2.3]/", "builder error: invalid IPv6 address"},
        {"http://[::01.2.3.4]/", "builder error: invalid IPv6 address"},
        {"http://[1::2::3]/", "builder error: invalid IPv6 address"},
        {"http://[::1]x/", "builder error: invalid IPv6 address"},
        // Percent-decoding cannot bring in what a host may not hold.
        {"http://a%2Fb/", "builder error: invalid domain character"},
        {"http://a%00b/", "builder error: invalid domain character"},
        {"http://a%2525/", "builder error: invalid domain character"},
        {"http://a%zz/", "builder error: invalid domain character"},
        {"http://%FF/", "builder error: invalid domain character"},
        {"http://%31%32%37.0.0.256/", "builder error: invalid IPv4 address"},
        // "xn--" promises Punycode that decodes to a valid label.
        {"http://xn--abc/", "builder error: invalid Punycode label"},
        {"http://a.xn--/", "builder error: invalid Punycode label"},
        {"http://xn--a-ecp.example/", "builder error: invalid Punycode label"},
        {"http://b\xc3\xa4r.xn--abc/", "builder error: invalid Punycode label"},
        // After mapping: a full-width '<' is '<'; a joiner outside its context is refused.
        {"http://a\xef\xbc\x9c"
         "b.example/",
         "builder error: invalid domain character"},
        {"http://a\xe2\x80\x8d"
         "b.\xc3\xa4/",
         "builder error: invalid international domain name"},
        {"http://\xc2\xad/", "builder error: empty host"},  // a soft hyphen maps to nothing
    };
    for (const auto& [input, text] : cases) {
        SCOPED_TRACE(input);
        try {
            parse_url(input);
            // Without this an accepted URL would pass unnoticed, since the checks below run only
            // after a throw. It does not end the test, so the remaining rows still run.
            ADD_FAILURE() << "accepted";
        } catch (const CoreError& error) {
            EXPECT_EQ(error.kind(), ErrorKind::Failed);
            // The whole message is compared, so rewording one in the parser means changing its
            // rows here. For the rows with credentials the expected text repeats no part of them.
            EXPECT_EQ(error.text(), text);
        }
    }
}

TEST(HttpUrl, ResolvesRedirectLocations) {
    // The base has a port that is not the default, two directories and a query, so each result
    // shows what was inherited and what was replaced.
    Url base = parse_url("https://gw.example:8443/a/b/rpc?x=1");
    // A relative path replaces only the last segment: "next" takes the place of "rpc", and "../up"
    // removes "b" as well. "?y=2" keeps the path and swaps the query, while an empty location
    // keeps both. Surplus ".." segments stop at the root, so three of them against two directories
    // give "/x". The base's scheme decides how "scheme:rest" is read: "https:x" is a path under
    // the base, but "http:evil.example/x" names a new host.
    const std::pair<const char*, const char*> cases[] = {
        {"http://other/x", "http://other/x"},
        {"//other:9/y", "https://other:9/y"},
        {"/root", "https://gw.example:8443/root"},
        {"next", "https://gw.example:8443/a/b/next"},
        {"../up", "https://gw.example:8443/a/up"},
        {"?y=2", "https://gw.example:8443/a/b/rpc?y=2"},
        {"", "https://gw.example:8443/a/b/rpc?x=1"},
        // Two slashes either way round start another authority.
        {"/\\evil.example/x", "https://evil.example/x"},
        {"\\/evil.example/x", "https://evil.example/x"},
        {"\\\\evil.example/x", "https://evil.example/x"},
        {"//@evil.example/x", "https://evil.example/x"},
        {"//@gw.example:8443/x", "https://gw.example:8443/x"},
        // The request's own scheme without "//" is still a reference against the request URL.
        {"https:/x", "https://gw.example:8443/x"},
        {"https:x", "https://gw.example:8443/a/b/x"},
        {"HTTPS:127.0.0.1:9/x", "https://gw.example:8443/a/b/127.0.0.1:9/x"},
        {"https:\\\\evil.example/x", "https://evil.example/x"},
        {"https:/\\evil.example/x", "https://evil.example/x"},
        {"https:", "https://gw.example:8443/a/b/rpc?x=1"},
        {"https:?y", "https://gw.example:8443/a/b/rpc?y"},
        // Another scheme starts afresh, with or without slashes.
        {"http:evil.example/x", "http://evil.example/x"},
        {"http:\\evil.example", "http://evil.example/"},
        // Dot segments, plain or percent-encoded, and either slash.
        {"..\\..\\..\\x", "https://gw.example:8443/x"},
        {"%2e%2E/up", "https://gw.example:8443/a/up"},
        {"./a b", "https://gw.example:8443/a/b/a%20b"},
    };
    for (const auto& [location, text] : cases) {
        SCOPED_TRACE(location);
        EXPECT_EQ(resolve_url(base, location).text(), text);
    }
    // An unsupported scheme must throw rather than fall back to the base; the kind and text of the
    // error are not checked here.
    EXPECT_THROW(resolve_url(base, "ftp://x/"), CoreError);
}

// The first pair differs in letter case, in the spelled-out default port and in path, none of
// which may count. The last two change the port alone and the host alone, so ignoring either part
// fails a line of its own.
TEST(HttpUrl, OriginIsSchemeHostAndPort) {
    Url a = parse_url("http://h/x");
    EXPECT_TRUE(same_origin(a, parse_url("HTTP://H:80/y")));
    EXPECT_FALSE(same_origin(a, parse_url("https://h/x")));
    EXPECT_FALSE(same_origin(a, parse_url("http://h:81/x")));
    EXPECT_FALSE(same_origin(a, parse_url("http://g/x")));
}

}  // namespace
}  // namespace admin_cli
