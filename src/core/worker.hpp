#pragma once
// Runs a blocking job on one worker thread and hands back its result, so that blocking file
// work stays off the runtime thread. A CoreError thrown by the job travels back unchanged; a
// worker that ends without a result throws BackgroundTaskFailed, which the caller words as a
// failure of the operation it handed over.

#include "core/error.hpp"

#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <thread>
#include <type_traits>

namespace admin_cli {

struct BackgroundTaskFailed : std::runtime_error {
    BackgroundTaskFailed() : std::runtime_error("background task failed") {}
};

template <class Job>
auto run_on_worker(Job&& job) -> std::invoke_result_t<Job> {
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
    if (!result) throw BackgroundTaskFailed{};
    if constexpr (!std::is_void_v<Result>) return std::move(*result);
}

}  // namespace admin_cli
