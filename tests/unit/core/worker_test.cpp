// The worker hand-off: results and CoreErrors travel back unchanged; a worker that ends without
// a result is worded by the caller.
#include "core/worker.hpp"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <thread>

namespace admin_cli {
namespace {

CoreError lost() {
    return CoreError::io(std::string{kBackgroundTaskFailed});
}

TEST(Worker, RunsTheJobOnAnotherThreadAndReturnsItsResult) {
    const auto caller = std::this_thread::get_id();
    EXPECT_NE(run_on_worker([] { return std::this_thread::get_id(); }, lost), caller);
    EXPECT_EQ(run_on_worker([] { return std::string{"text"}; }, lost), "text");
    int touched = 0;
    run_on_worker([&] { touched = 1; }, lost);
    EXPECT_EQ(touched, 1);
}

TEST(Worker, FailuresComeBackAsCoreErrors) {
    const auto report_of = [](auto job) {
        try {
            run_on_worker(job, lost);
        } catch (const CoreError& error) {
            return error.report();
        }
        return std::string{"<none>"};
    };
    EXPECT_EQ(report_of([] { throw CoreError::crypto("bad key"); }), "Crypto(\"bad key\")");
    EXPECT_EQ(report_of([] { throw std::runtime_error("other"); }), "Io(\"background task failed\")");
    EXPECT_EQ(report_of([]() -> int { throw std::bad_alloc{}; }), "Io(\"background task failed\")");
}

}  // namespace
}  // namespace admin_cli
