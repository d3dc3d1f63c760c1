#pragma once
// Runs a blocking job on one worker thread and hands back its result, so that blocking file
// work stays off the runtime thread.

#include "core/error.hpp"

#include <exception>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <type_traits>

namespace admin_cli {

// How a worker that ended without a result is described.
inline constexpr std::string_view kBackgroundTaskFailed = "background task failed";

// Runs `job` on a worker thread and waits for it. A CoreError thrown by the job travels back
// unchanged. When the worker ends without a result (it could not be started, or the job threw
// anything else), the CoreError that `lost()` returns is thrown: the caller words that as a
// failure of the work it handed over.
template <class Job, class Lost>
auto run_on_worker(Job&& job, Lost&& lost) -> std::invoke_result_t<Job> {
    using Result = std::invoke_result_t<Job>;
    std::optional<std::conditional_t<std::is_void_v<Result>, bool, Result>> result;
    std::exception_ptr failure;
    try {
        std::thread worker([&]() noexcept {
            try {
                if constexpr (std::is_void_v<Result>) {
                    job();
                    result.emplace(true);
                } else {
                    result.emplace(job());
                }
            } catch (const CoreError&) {
                failure = std::current_exception();
            } catch (...) {
                // Anything else is a worker that died without a result.
            }
        });
        worker.join();
    } catch (const std::system_error&) {
        // The worker thread could not be started.
    }
    if (failure) std::rethrow_exception(failure);
    if (!result) throw CoreError{lost()};
    if constexpr (!std::is_void_v<Result>) return std::move(*result);
}

}  // namespace admin_cli
