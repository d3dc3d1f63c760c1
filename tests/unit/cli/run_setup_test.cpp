// The steps of a run: which key a run gets, whether it may create one, and how the client
// signs with it (or refuses to call without it).
#include <utility>  // before Asio: Boost 1.74 misses it under C++23

#include "cli/run_setup.hpp"
#include "failure_report.hpp"
#include "key_test_support.hpp"

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace admin_cli {
namespace {

using nlohmann::json;
using testing::fixture;
using testing::ScratchDir;
using testing::write_file;

// Records what would go on the wire and answers every call with an empty result.
class FakeTransport : public HttpTransport {
  public:
    explicit FakeTransport(std::vector<HttpRequest>& sent) : sent_(sent) {}
    HttpResponse send(const HttpRequest& request) override {
        sent_.push_back(request);
        return {200, R"({"jsonrpc":"2.0","id":1,"result":{}})"};
    }

  private:
    std::vector<HttpRequest>& sent_;
};

TEST(RunSetup, WithoutAKeyTheClientRefusesAdminCallsBeforeSending) {
    std::vector<HttpRequest> sent;
    RpcClient client{"http://gw:8080", std::make_unique<FakeTransport>(sent), signing_step(std::nullopt)};
    EXPECT_EQ(failure_of([&] { client.call("admin.test", json::object()); }),
              R"(Failed("Admin authentication is not configured"))");
    EXPECT_TRUE(sent.empty());
}

TEST(RunSetup, TheClientSignsWithTheKeyItWasGiven) {
    const ClientConfig config{fixture("test-key-ecc-p256.pkcs8.pem").string(), "http://gw:8080", {10, 0}};
    std::optional<RequestSigner> signer = load_run_key(config, KeyAccess::ExistingOnly);
    ASSERT_TRUE(signer.has_value());
    const std::string key_id = signer->key_id();
    std::vector<HttpRequest> sent;
    RpcClient client = make_run_client(config, std::make_unique<FakeTransport>(sent), std::move(signer));
    client.call("admin.test", json::object());
    ASSERT_EQ(sent.size(), 1u);
    const std::string* input = sent[0].find_header("signature-input");
    ASSERT_NE(input, nullptr);
    EXPECT_NE(input->find("keyid=\"" + key_id + "\""), std::string::npos) << *input;
    EXPECT_NE(sent[0].find_header("signature"), nullptr);
}

// A run creates a missing key file; completion and the doctor never do, and then have no key.
TEST(RunSetup, KeyAccessDecidesWhetherAKeyFileIsCreated) {
    enum class KeyFile { NotConfigured, Missing, Present };
    struct Case {
        KeyFile key_file;
        KeyAccess access;
        bool signs;
        bool file_after;
    };
    const Case cases[] = {
        {KeyFile::NotConfigured, KeyAccess::LoadOrCreate, false, false},
        {KeyFile::NotConfigured, KeyAccess::ExistingOnly, false, false},
        {KeyFile::Missing, KeyAccess::LoadOrCreate, true, true},
        {KeyFile::Missing, KeyAccess::ExistingOnly, false, false},
        {KeyFile::Present, KeyAccess::LoadOrCreate, true, true},
        {KeyFile::Present, KeyAccess::ExistingOnly, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(&c - cases));
        ScratchDir dir;
        const std::string key = (testing::fs::canonical(dir.path()) / "admin.key").string();
        std::string config = "url = \"http://127.0.0.1:9\"\n";
        if (c.key_file != KeyFile::NotConfigured) config += "key_file = \"admin.key\"\n";
        write_file(dir / "client.toml", config);
        if (c.key_file == KeyFile::Present) testing::fs::copy_file(fixture("test-key-ecc-p256.pkcs8.pem"), key);

        boost::asio::io_context io{1};
        const admin_cli::Run run =
            build_run((dir / "client.toml").string(), io,
                      {.key_access = c.access, .timeout_cap = std::nullopt, .ca_file = std::nullopt});
        EXPECT_EQ(run.signs, c.signs);
        EXPECT_EQ(testing::fs::exists(key), c.file_after);
        EXPECT_EQ(run.configuration.config.key_file,
                  c.key_file == KeyFile::NotConfigured ? std::nullopt : std::optional<std::string>{key});
    }
}

}  // namespace
}  // namespace admin_cli
