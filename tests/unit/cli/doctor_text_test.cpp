// URLs repeated without their credentials, and the peer's words cut to what a row holds.

#include "cli/doctor_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace admin_cli {
namespace {

TEST(DoctorText, UserInformationIsMaskedWhereverAParserWouldFindIt) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://admin:hunter2@127.0.0.1:8080", "http://***@127.0.0.1:8080"},
        {"https://admin@gw.example/base?q=a@b", "https://***@gw.example/base?q=a@b"},
        // the last '@' of the authority ends the user information
        {"http://a@b:c@gw.example/", "http://***@gw.example/"},
        // forms URL parsers still read as an authority
        {"HTTP:admin:hunter2@gw.example", "HTTP:***@gw.example"},
        {"http:\\\\admin:hunter2@gw.example\\x", "http:\\\\***@gw.example\\x"},
        {"admin:hunter2@gw.example:8080", "***@gw.example:8080"},
        // nothing to mask
        {"http://gw.example/path@x", "http://gw.example/path@x"},
        {"gw.example:8080", "gw.example:8080"},
        {"", ""},
    };
    for (const auto& [url, masked] : cases) EXPECT_EQ(without_user_info(url), masked) << url;
}

TEST(DoctorText, PeerWordsStopAtTheLimitWithoutSplittingACharacter) {
    EXPECT_EQ(peer_words(std::string(200, 'a')), std::string(200, 'a'));
    EXPECT_EQ(peer_words(std::string(1 << 20, 'a')), std::string(200, 'a') + "\u2026");
    // "é" takes bytes 199 and 200: it goes whole, not halved.
    const std::string text = std::string(199, 'a') + "\u00e9" + "tail";
    EXPECT_EQ(peer_words(text), std::string(199, 'a') + "\u2026");
}

// A command in a hint, pasted into a shell, receives exactly the words the doctor had.
TEST(DoctorText, PastedCommandsCarryTheConfigAndTheEnvironmentQuoted) {
    const std::pair<const char*, const char*> quoted[] = {
        {"/etc/holvane/client.toml", "/etc/holvane/client.toml"},
        {"/tmp/my dir/c.toml", "'/tmp/my dir/c.toml'"},
        {"it's", "'it'\\''s'"},
        {"$HOME;rm", "'$HOME;rm'"},
        {"", "''"},
    };
    for (const auto& [text, word] : quoted) EXPECT_EQ(shell_quoted(text), word) << text;

    const PasteContext context{"/tmp/a b/client.toml",
                               {{"HTTPS_PROXY", "http://user:hunter2@proxy:3128"}, {"SSL_CERT_FILE", "/ca.pem"}}};
    EXPECT_EQ(pasteable_command(context, "test", "debug"),
              "`HOLVANE_LOG=debug HTTPS_PROXY=\"$HTTPS_PROXY\" SSL_CERT_FILE=/ca.pem admin-cli -c '/tmp/a "
              "b/client.toml' test`");
    EXPECT_EQ(pasteable_command({}, "config check"), "`admin-cli config check`");
    EXPECT_EQ(pasteable_command({std::nullopt, {}, "prod eu"}, "test"), "`admin-cli --context 'prod eu' test`");
}

}  // namespace
}  // namespace admin_cli
