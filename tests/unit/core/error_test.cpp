/*
 * Checks the one-line report of an error and the fixed numbering of its kinds. A table pairs
 * errors with their expected reports: the kind's name, followed for kinds that carry text by that
 * text in quotes and escaped. Quotes, backslashes, control characters and the line separator
 * U+2028 come out as escapes, while printable UTF-8 passes through. A second test ties each kind's
 * numeric value to its name.
 */
#include "core/error.hpp"

#include <gtest/gtest.h>

namespace admin_cli {
namespace {

TEST(CoreError, ReportFormEscapesSoItStaysOnOneLine) {
    // Most expected values are raw strings, so `\n` in them is a backslash and a letter, not a
    // line feed. The NUL case passes its length, 3 + 1 + 4 = 8, because a plain literal would end
    // at the NUL.
    const std::vector<std::pair<CoreError, std::string>> cases = {
        {CoreError::failed("At least one app must be specified"), R"(Failed("At least one app must be specified"))"},
        {CoreError::io("a \"quoted\" path\\x"), R"(Io("a \"quoted\" path\\x"))"},
        {CoreError::invalid_data("line\nfeed\r\ttab"), R"(InvalidData("line\nfeed\r\ttab"))"},
        {CoreError::crypto(std::string("nul\0byte", 8)), R"(Crypto("nul\0byte"))"},
        {CoreError::failed("bell\x07 del\x7f"), R"(Failed("bell\u{7} del\u{7f}"))"},
        {CoreError::failed("caf\xc3\xa9 \xe2\x9c\x93"), "Failed(\"caf\xc3\xa9 \xe2\x9c\x93\")"},
        {CoreError::failed("line\xe2\x80\xa8sep"), R"(Failed("line\u{2028}sep"))"},
        {CoreError::failed("bad \xff byte"), R"(Failed("bad \xff byte"))"},
        {CoreError::failed("'single'"), R"(Failed("'single'"))"},
        {CoreError::failed(""), R"(Failed(""))"},
        {CoreError{ErrorKind::Timeout}, "Timeout"},
        {CoreError{ErrorKind::NotImplemented}, "NotImplemented"},
        {CoreError{ErrorKind::AppAlreadyExists, "ignored"}, "AppAlreadyExists"},
        {CoreError{ErrorKind::HostAlreadyExists}, "HostAlreadyExists"},
        {CoreError{ErrorKind::AccessDeniedMoreDataRequired, "x"}, R"(AccessDeniedMoreDataRequired("x"))"},
        {CoreError{ErrorKind::RpcMethodNotFound, "m"}, R"(RpcMethodNotFound("m"))"},
    };
    for (const auto& [error, expected] : cases) {
        EXPECT_EQ(error.report(), expected);
        EXPECT_EQ(error.report().find('\n'), std::string::npos);
    }
}

TEST(CoreError, KindsKeepTheirOrder) {
    const char* names[] = {"AppAlreadyExists",
                           "HostAlreadyExists",
                           "Io",
                           "Failed",
                           "NotImplemented",
                           "Crypto",
                           "AccessDenied",
                           "AccessDeniedMoreDataRequired",
                           "RpcMethodNotFound",
                           "InvalidData",
                           "NotFound",
                           "Database",
                           "Timeout"};
    // The index is cast straight to a kind, so a kind inserted or moved shifts the names after it
    // and fails here; the bound 13 must grow along with the list.
    for (int i = 0; i < 13; ++i) EXPECT_EQ(kind_name(static_cast<ErrorKind>(i)), names[i]);
}

}  // namespace
}  // namespace admin_cli
