// A report's gateway URL never carries credentials.
#include "review/report_header.hpp"

#include <gtest/gtest.h>

namespace admin_cli {
namespace {

TEST(MaskedUrl, HidesUserInfoOnly) {
    const struct {
        const char* url;
        const char* masked;
    } cases[] = {
        {"https://gw.test:8443/admin", "https://gw.test:8443/admin"},
        {"https://ops:s3cret@gw.test/admin", "https://***@gw.test/admin"},
        {"http://a@b:p@ss@gw.test", "http://***@gw.test"},
        {"https://gw.test/path@not-user", "https://gw.test/path@not-user"},
        {"not a url", "not a url"},
    };
    for (const auto& c : cases) EXPECT_EQ(masked_url(c.url), c.masked) << c.url;
}

}  // namespace
}  // namespace admin_cli
