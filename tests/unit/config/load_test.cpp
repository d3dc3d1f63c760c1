// Finding, reading and recognising the configuration file, through load_configuration with
// files in a temporary directory.
#include "config/load.hpp"
#include "config/nesting_guard.hpp"
#include "core/error.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace admin_cli {
namespace {

namespace fs = std::filesystem;

const std::string kNoShape = "data did not match any variant of untagged enum ConfigVariant";

class LoadConfiguration : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "config-load-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = fs::canonical(pattern);
        gateway_ = (root_ / "gateway.toml").string();
    }
    void TearDown() override { fs::remove_all(root_); }

    std::string write(const std::string& name, const std::string& content) {
        const fs::path path = root_ / name;
        fs::create_directories(path.parent_path());
        std::ofstream{path, std::ios::binary} << content;
        return path.string();
    }

    ClientConfig load(const std::string& config_path) { return load_configuration(config_path, gateway_); }

    // The report form of the failure, or "<none>".
    std::string failure(const std::string& config_path) {
        try {
            load(config_path);
        } catch (const CoreError& error) {
            return error.report();
        }
        return "<none>";
    }

    fs::path root_;
    std::string gateway_;
};

TEST_F(LoadConfiguration, ClientFileWithDefaults) {
    const std::string path = write("client.toml", "url = \"https://127.0.0.1:8443///\"\n");
    EXPECT_EQ(load(path), (ClientConfig{std::nullopt, "https://127.0.0.1:8443", {10, 0}}));
}

TEST_F(LoadConfiguration, ClientFileValues) {
    const std::pair<std::string, ClientConfig> cases[] = {
        {"url = '/'\ntimeout = '1m 30s'", {std::nullopt, "", {90, 0}}},
        {"url = 'u'\ntimeout = 2.5", {std::nullopt, "u", {2, 500'000'000}}},
        {"url = 'u'\nkey_file = 'admin.key'", {(root_ / "etc/admin.key").string(), "u", {10, 0}}},
        {"url = 'u'\nkey_file = 'keys/../admin.key'", {(root_ / "etc/keys/../admin.key").string(), "u", {10, 0}}},
        {"url = 'u'\nkey_file = '/var/lib/admin.key'", {"/var/lib/admin.key", "u", {10, 0}}},
        // Non-ASCII text where the TOML reader checks for white space (its check for that
        // range is faulty in the installed release and only right by how g++ lowers it).
        {"url = \"\"\"\\\n  \xc3\xa9lan\"\"\"", {std::nullopt, "\xc3\xa9lan", {10, 0}}},
    };
    for (const auto& [content, expected] : cases) {
        EXPECT_EQ(load(write("etc/client.toml", content)), expected) << content;
    }
}

TEST_F(LoadConfiguration, DocumentsThatFitNeitherShape) {
    const char* cases[] = {
        "",
        "url = 5",
        "url = 'u'\nurls = 'v'",
        "key_file = 'k'",
        "url = 'u'\ntimeout = -1",
        "url = 'u'\ntimeout = nan",
        "url = 'u'\ntimeout = inf",
        "url = 'u'\ntimeout = 1e300",
        "url = 'u'\ntimeout = 'soon'",
        "URL = 'u'",
        "[server]\ntimeout = 30\n[logging]",
    };
    for (const char* content : cases) {
        EXPECT_EQ(failure(write("client.toml", content)), "InvalidData(\"" + kNoShape + "\")") << content;
    }
}

TEST_F(LoadConfiguration, GatewayFileThroughTheGivenPath) {
    const std::string path = write("holvane/config.toml", R"(
[server]
timeout = "1m"
[[listener]]
bind = "0.0.0.0:8443"
[listener.tls]
cert = "c"
key = "k"
[admin]
key_file = "admin.key"
allow = ["127.0.0.1"]
)");
    EXPECT_EQ(load(path), (ClientConfig{(root_ / "holvane/admin.key").string(), "https://127.0.0.1:8443", {60, 0}}));
}

TEST_F(LoadConfiguration, FallbackToTheGatewayFile) {
    write("gateway.toml",
          "[server]\ntimeout = 5\n[[listener]]\nbind = 'h:1'\n[admin]\nkey_file = 'a.key'\nallow = []\n");
    fs::create_directories(root_ / "etc");
    // The key file resolves against the directory of the path given, not the file read.
    EXPECT_EQ(load((root_ / "etc/missing.toml").string()),
              (ClientConfig{(root_ / "etc/a.key").string(), "http://h:1", {5, 0}}));
    fs::create_symlink(root_ / "nowhere", root_ / "etc/dangling.toml");
    EXPECT_EQ(load((root_ / "etc/dangling.toml").string()).url, "http://h:1");
}

TEST_F(LoadConfiguration, DiscoveryFailures) {
    const std::string missing = (root_ / "missing.toml").string();
    EXPECT_EQ(failure(missing), "Failed(\"Config file not found (tried '" + missing + "', '" + gateway_ + "')\")");

    fs::create_directories(root_ / "dir.toml");
    EXPECT_EQ(failure((root_ / "dir.toml").string()),
              "Io(\"failed to read from file `" + (root_ / "dir.toml").string() + "`: Is a directory\")");

    const std::string bad_utf8 = write("bad.toml", "url = \"\xff\"\n");
    EXPECT_EQ(failure(bad_utf8),
              "Io(\"failed to read from file `" + bad_utf8 + "`: stream did not contain valid UTF-8\")");

    write("gateway.toml", "[server]\ntimeout = 5\n");
    EXPECT_EQ(failure((root_ / "no/such/dir/client.toml").string()),
              "Io(\"failed to resolve configuration directory `" + (root_ / "no/such/dir").string() +
                  "`: No such file or directory\")");
    EXPECT_EQ(failure(""), "Failed(\"Invalid config path\")");
    // Read as a gateway file, and the directory is found before the conversion fails.
    EXPECT_EQ(failure(gateway_), "Failed(\"No listeners configured\")");
}

// Nothing at either path is a value of its own (the doctor decides on it); every other failure,
// however it reads, is not.
TEST_F(LoadConfiguration, OnlyFindingNoFileIsConfigNotFound) {
    const auto kind_of_failure = [&](const std::string& path) -> std::string {
        try {
            load(path);
        } catch (const ConfigNotFound& error) {
            return "not found: " + error.report();
        } catch (const CoreError& error) {
            return "other: " + error.report();
        }
        return "<none>";
    };
    const std::string missing = (root_ / "missing.toml").string();
    fs::create_symlink(root_ / "nowhere", root_ / "dangling.toml");
    const std::string dangling = (root_ / "dangling.toml").string();
    fs::create_directories(root_ / "dir.toml");
    const std::string directory = (root_ / "dir.toml").string();
    const std::string tried = "', '" + gateway_ + "')\")";
    const std::pair<std::string, std::string> cases[] = {
        {missing, "not found: Failed(\"Config file not found (tried '" + missing + tried},
        {dangling, "not found: Failed(\"Config file not found (tried '" + dangling + tried},
        {"", "not found: Failed(\"Config file not found (tried '" + tried},
        {directory, "other: Io(\"failed to read from file `" + directory + "`: Is a directory\")"},
        {write("client.toml", "url = 5\n"), "other: InvalidData(\"" + kNoShape + "\")"},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(kind_of_failure(path), expected) << path;
}

// Changes the working directory for one scope.
class InDirectory {
  public:
    explicit InDirectory(const fs::path& directory) : previous_(fs::current_path()) { fs::current_path(directory); }
    ~InDirectory() { fs::current_path(previous_); }

  private:
    fs::path previous_;
};

TEST_F(LoadConfiguration, PathWithoutDirectoryPartLiesInTheWorkingDirectory) {
    write("etc/client.toml", "url = 'u'\nkey_file = 'admin.key'\n");
    const std::string key = (root_ / "etc/admin.key").string();
    const ClientConfig expected{key, "u", {10, 0}};
    InDirectory in{root_ / "etc"};
    for (const char* given : {"client.toml", "./client.toml"}) {
        EXPECT_EQ(load(given), expected) << given;
    }
    // The gateway file read in its stead resolves against the working directory too.
    write("gateway.toml",
          "[server]\ntimeout = 5\n[[listener]]\nbind = 'h:1'\n[admin]\nkey_file = 'a.key'\nallow = []\n");
    EXPECT_EQ(load("missing.toml").key_file, (root_ / "etc/a.key").string());
}

TEST_F(LoadConfiguration, UnresolvableWorkingDirectoryIsNamed) {
    write("gateway.toml", "[server]\ntimeout = 5\n[[listener]]\nbind = 'h:1'\n");
    fs::create_directories(root_ / "gone");
    InDirectory in{root_ / "gone"};
    fs::remove(root_ / "gone");
    EXPECT_EQ(failure("client.toml"),
              "Io(\"failed to resolve configuration directory `.`: No such file or directory\")");
}

TEST_F(LoadConfiguration, ReportsTheFileReadAndItsShape) {
    const std::string client = write("client.toml", "url = 'u'\n");
    write("gateway.toml", "[server]\ntimeout = 5\n[[listener]]\nbind = 'h:1'\n");
    const LoadedConfiguration from_client = load_configuration_details(client, gateway_);
    EXPECT_EQ(from_client.file, client);
    EXPECT_EQ(from_client.shape, ConfigShape::Client);
    const LoadedConfiguration from_gateway = load_configuration_details((root_ / "missing.toml").string(), gateway_);
    EXPECT_EQ(from_gateway.file, gateway_);
    EXPECT_EQ(from_gateway.shape, ConfigShape::Gateway);
    EXPECT_EQ(from_gateway.config.url, "http://h:1");
}

TEST_F(LoadConfiguration, SymbolicLinksAreFollowedAndResolved) {
    write("real/client.toml", "url = 'u'\nkey_file = 'k'\n");
    fs::create_directory_symlink(root_ / "real", root_ / "link");
    EXPECT_EQ(load((root_ / "link/client.toml").string()).key_file, (root_ / "real/k").string());
}

TEST_F(LoadConfiguration, SyntaxErrorNamesLineAndColumn) {
    const std::string report = failure(write("client.toml", "url = 'u'\nkey_file = \n"));
    EXPECT_TRUE(report.starts_with("InvalidData(\"TOML parse error at line 2, column ")) << report;
}

// The guard against deep nesting must not refuse a large file whose keys are shallow.
TEST_F(LoadConfiguration, LongAllowListIsRead) {
    std::string text = "[server]\ntimeout = 1\n[[listener]]\nbind = 'h:1'\nallow = [\n";
    for (int i = 0; i < 20'000; ++i)
        text += "'10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256) + "',\n";
    text += "]\n";
    EXPECT_EQ(load(write("client.toml", text)).url, "http://h:1");
}

// Only the '.' between key parts count towards the nesting guard.
TEST_F(LoadConfiguration, DotsOutsideKeysDoNotCountAsNesting) {
    std::string one_line_allow = "allow = [";
    for (int i = 0; i < 1'700; ++i)
        one_line_allow += "'10." + std::to_string(i / 256) + ".0." + std::to_string(i % 256) + "/32', ";
    one_line_allow += "]\n";
    const std::string cases[] = {
        "[server]\ntimeout = 1\n[[listener]]\nbind = 'h:1'\n" + one_line_allow,
        "# " + std::string(10'000, '.') + "\n[server]\ntimeout = 1\n[[listener]]\nbind = 'h:1'\n",
        "[server]\ntimeout = 1.5 # " + std::string(10'000, '.') + "\n[[listener]]\nbind = 'h:1'\n",
    };
    for (const auto& text : cases) EXPECT_EQ(load(write("client.toml", text)).url, "http://h:1") << text.substr(0, 80);
}

// Hostile files end in a clean error: no crash, abort, hang or runaway memory.
TEST_F(LoadConfiguration, HostileFilesFailCleanly) {
    std::string many_keys = "url = 'u'\n";
    for (int i = 0; i < 200'000; ++i) many_keys += "k" + std::to_string(i) + " = 1\n";
    std::string deep_headers = "[server]\ntimeout = 1\n[[app]]\nremote = 'r'\n[app.settings";
    for (int i = 0; i < 2'000; ++i) deep_headers += ".a";
    deep_headers += "]\n";
    std::string deep_key = "a";
    for (int i = 0; i < 1'000'000; ++i) deep_key += ".a";
    deep_key += " = 1\n";
    // Each line within the per-line bound, the table they make twice as deep.
    std::string deep_header_and_key = "[h";
    for (int i = 0; i < 4'999; ++i) deep_header_and_key += ".a";
    deep_header_and_key += "]\nk";
    for (int i = 0; i < 4'999; ++i) deep_header_and_key += ".a";
    deep_header_and_key += " = 1\n";
    // A multi-line array of inline tables, each with a 4,999-part dotted key on its own line
    // whose value is the next level: every line is short of nesting, the document 300,000 deep.
    std::string dotted_key = "k";
    for (int i = 1; i < 4'999; ++i) dotted_key += ".k";
    std::string deep_over_lines = "a = [\n";
    for (int i = 0; i < 60; ++i) deep_over_lines += "{ " + dotted_key + " = [\n";
    for (int i = 0; i < 60; ++i) deep_over_lines += "]}\n";
    deep_over_lines += "]\n";
    // As deep as the guard lets through: the reader builds it and tears it down.
    std::string within_bound = "a = [\n";
    const std::size_t levels = (kMaxNestingDepth - 2) / 100;
    for (std::size_t i = 0; i < levels; ++i) within_bound += "{ " + dotted_key.substr(0, 2 * 99 - 1) + " = [\n";
    for (std::size_t i = 0; i < levels; ++i) within_bound += "]}\n";
    within_bound += "]\n";
    // Every header within the bound, but each of its parts names the last table of an array of
    // tables, so the document nests twice as deep as the longest header has parts.
    std::string arrays_of_tables;
    for (std::size_t parts = 1; parts < kMaxNestingDepth; ++parts)
        arrays_of_tables += "[[a" + dotted_key.substr(1, 2 * (parts - 1)) + "]]\n";

    const std::pair<std::string, std::string> cases[] = {
        {"deeply nested arrays", "url = " + std::string(100'000, '[') + std::string(100'000, ']')},
        {"20-digit integer", "url = 'u'\ntimeout = 12345678901234567890"},
        {"NUL byte", std::string{"url = 'u'\0'\n", 12}},
        {"NUL escape in an allow entry",
         "[server]\ntimeout = 1\n[[listener]]\nbind = 'b'\nallow = [\"10.0.0.1\\u0000/8\"]"},
        {"huge key count", many_keys},
        {"settings nested through table headers", deep_headers},
        {"keys nested a million deep", deep_key},
        {"header and dotted key nested together", deep_header_and_key},
        {"inline tables nested over lines", deep_over_lines},
        {"inline tables nested over lines, as deep as allowed", within_bound},
        {"arrays of tables nested through headers", arrays_of_tables},
        {"a combining mark where white space may stand", "[\xcc\xbf"},
        {"huge duration text", "url = 'u'\ntimeout = '" + std::string(100'000, '9') + "s'"},
    };
    for (const auto& [reason, content] : cases) {
        const std::string report = failure(write("client.toml", content));
        EXPECT_TRUE(report.starts_with("InvalidData(")) << reason << ": " << report.substr(0, 200);
    }
}

}  // namespace
}  // namespace admin_cli
