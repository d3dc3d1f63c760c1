#include "cli/action_lanes.hpp"

#include "cli/action_send.hpp"

#include <utility>  // Boost 1.74's Asio misses this include under C++23

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <exception>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>

namespace admin_cli {
namespace {

using std::chrono::milliseconds;

// How often this thread looks for a stop while replies are awaited.
constexpr milliseconds kWatchInterval{20};

struct Lane {
    boost::asio::io_context io;
    std::optional<RpcClient> client;
    std::optional<AdminApi> api;
    std::thread thread;
};

// What the lanes and this thread share, under `mutex`.
struct Board {
    std::mutex mutex;
    std::condition_variable work;      // a lane may take the next action
    std::condition_variable stopping;  // lanes waiting out an overload: the run stops
    std::condition_variable ended;     // an action ended, or the phase ran dry
    std::size_t next = 0;              // the next action to send, within [next, end)
    std::size_t end = 0;
    std::size_t in_flight = 0;
    std::size_t limit = 1;  // the phase's parallelism, halved on each overload
    bool stop = false;      // no new request is started
    bool closing = false;   // the lanes end
    std::vector<std::optional<ActionResult>> outcomes;
    std::exception_ptr crash;  // anything but a CoreError, rethrown on this thread

    bool may_start() const { return !stop && next < end && in_flight < limit; }
    bool phase_over() const { return in_flight == 0 && (stop || next == end); }
};

void drive_lane(Lane& lane, Board& board, const std::vector<Action>& actions) {
    const OverloadHandling overload{
        .overloaded =
            [&board] {
                const std::lock_guard lock(board.mutex);
                board.limit = std::max<std::size_t>(1, board.limit / 2);
            },
        .wait =
            [&board](milliseconds delay) {
                std::unique_lock lock(board.mutex);
                return !board.stopping.wait_for(lock, delay, [&board] { return board.stop; });
            },
    };
    std::unique_lock lock(board.mutex);
    for (;;) {
        board.work.wait(lock, [&board] { return board.closing || board.may_start(); });
        if (board.closing) return;
        const std::size_t index = board.next++;
        ++board.in_flight;
        lock.unlock();
        std::optional<ActionResult> result;
        std::exception_ptr crash;
        try {
            result = attempt_action(*lane.api, actions[index], overload);
        } catch (...) {
            crash = std::current_exception();
        }
        lock.lock();
        --board.in_flight;
        if (crash && !board.crash) board.crash = crash;
        if (!result) result = ActionResult{actions[index], ActionOutcome::OutcomeUnknown, "the request's lane failed"};
        if (result->outcome != ActionOutcome::Done && !board.stop) {
            board.stop = true;
            board.stopping.notify_all();
        }
        board.outcomes[index] = std::move(result);
        board.ended.notify_one();
        if (board.may_start()) board.work.notify_one();
    }
}

// The lanes' threads, ended and joined however the run ends. The operator's signals stay with
// the run's own thread, which watches for them.
class Lanes {
  public:
    Lanes(Board& board, const std::vector<Action>& actions, AdminApi& api, const ActionLanes& setup, std::size_t count)
        : board_(board) {
        for (std::size_t i = 0; i < count; ++i) {
            Lane& lane = lanes_.emplace_back();
            lane.client.emplace(setup.open_client(lane.io, std::to_string(i + 1)));
            lane.api.emplace(api.on_client(*lane.client));
        }
        sigset_t blocked;
        sigset_t previous;
        sigemptyset(&blocked);
        for (const int number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&blocked, number);
        pthread_sigmask(SIG_BLOCK, &blocked, &previous);
        for (Lane& lane : lanes_) {
            try {
                lane.thread = std::thread([&lane, &board, &actions] { drive_lane(lane, board, actions); });
            } catch (const std::system_error&) {
                break;  // fewer lanes only make the run slower
            }
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        std::erase_if(lanes_, [](const Lane& lane) { return !lane.thread.joinable(); });
    }

    ~Lanes() {
        {
            const std::lock_guard lock(board_.mutex);
            board_.closing = board_.stop = true;
        }
        board_.work.notify_all();
        board_.stopping.notify_all();
        abort_all();
        for (Lane& lane : lanes_) lane.thread.join();
    }

    Lanes(const Lanes&) = delete;
    Lanes& operator=(const Lanes&) = delete;

    std::size_t size() const { return lanes_.size(); }

    // Ends every request in flight now; a lane between requests starts none afterwards anyway.
    void abort_all() {
        for (Lane& lane : lanes_) boost::asio::post(lane.io, [&lane] { lane.client->abort(); });
    }

  private:
    Board& board_;
    std::list<Lane> lanes_;  // stable addresses for the threads
};

}  // namespace

std::vector<std::pair<std::size_t, std::size_t>> action_phases(std::span<const Action> actions) {
    std::vector<std::pair<std::size_t, std::size_t>> phases;
    for (std::size_t begin = 0; begin < actions.size();) {
        std::size_t end = begin + 1;
        while (end < actions.size() && actions[end].kind == actions[begin].kind) ++end;
        phases.emplace_back(begin, end);
        begin = end;
    }
    return phases;
}

std::optional<std::vector<ActionResult>> run_in_lanes(AdminApi& api, const std::vector<Action>& actions,
                                                      const ActionWatch& watch, const ActionLanes& setup) {
    const auto phases = action_phases(actions);
    std::size_t longest = 0;
    for (const auto& [begin, end] : phases) longest = std::max(longest, end - begin);
    const std::size_t count = std::min(setup.parallelism, longest);
    if (count < 2) return std::nullopt;

    Board board;
    board.outcomes.resize(actions.size());
    Lanes lanes(board, actions, api, setup, count);
    if (lanes.size() == 0) return std::nullopt;
    // The changes go over the lanes' connections only, so that no more than `parallelism` are open.
    api.client().drop_connection();

    std::vector<ActionResult> results;
    results.reserve(actions.size());
    for (const Action& action : actions) results.push_back(ActionResult{action, ActionOutcome::NotAttempted, {}});
    bool aborted = false;
    std::unique_lock lock(board.mutex);
    for (const auto& [begin, end] : phases) {
        if (!board.stop && watch.stop_requested) {
            lock.unlock();
            const bool stop = watch.stop_requested();
            lock.lock();
            board.stop = board.stop || stop;
        }
        if (board.stop) break;
        board.next = begin;
        board.end = end;
        board.limit = lanes.size();
        board.work.notify_all();
        std::size_t reported = begin;
        for (;;) {
            board.ended.wait_for(lock, kWatchInterval, [&] {
                return board.phase_over() || (reported < end && board.outcomes[reported].has_value());
            });
            // Each result in the actions' order, as soon as those before it are in.
            while (reported < end && board.outcomes[reported]) {
                results[reported] = *board.outcomes[reported];
                const std::size_t index = reported++;
                lock.unlock();
                if (watch.finished) watch.finished(results[index], index);
                lock.lock();
            }
            if (board.phase_over() && (reported == board.next)) break;
            if (!watch.stop_requested) continue;
            lock.unlock();
            const bool stop = watch.stop_requested();
            const bool abort = stop && !aborted && watch.abort_requested && watch.abort_requested();
            if (abort) {
                aborted = true;
                lanes.abort_all();
            }
            lock.lock();
            if (stop && !board.stop) {
                board.stop = true;
                board.stopping.notify_all();
            }
        }
        if (board.stop) break;
    }
    const std::exception_ptr crash = board.crash;
    lock.unlock();
    if (crash) std::rethrow_exception(crash);
    return results;
}

}  // namespace admin_cli
