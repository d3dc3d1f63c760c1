#include "http/name_lookup.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <system_error>
#include <thread>

namespace admin_cli {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// What the lookup thread and the waiter share. The pipe's both ends belong to it, so the
// thread's write can never reach a descriptor number the waiter closed and the process reused,
// nor raise SIGPIPE; the waiter watches a duplicate of the reading end.
struct NameLookup::Shared {
    Shared() {
        if (::pipe2(pipe, O_CLOEXEC) != 0) throw std::system_error(errno, std::system_category(), "pipe2");
    }
    ~Shared() {
        ::close(pipe[0]);
        ::close(pipe[1]);
    }
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;

    int pipe[2] = {-1, -1};
    std::mutex mutex;
    boost::system::error_code error;
    std::vector<tcp::endpoint> found;
};

namespace {

int duplicate(int descriptor) {
    const int copy = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) throw std::system_error(errno, std::system_category(), "fcntl");
    return copy;
}

}  // namespace

NameLookup::NameLookup(const asio::any_io_executor& executor, const std::string& host, std::uint16_t port)
    : shared_(std::make_shared<Shared>()), ready_(executor, duplicate(shared_->pipe[0])) {
    std::thread([shared = shared_, host, port] {
        // Asio's synchronous resolve is getaddrinfo on this thread, with the flags and the
        // error values of its asynchronous one.
        asio::io_context own;
        tcp::resolver resolver(own);
        boost::system::error_code error;
        const auto results = resolver.resolve(host, std::to_string(port), error);
        {
            std::lock_guard lock(shared->mutex);
            shared->error = error;
            for (const auto& entry : results) shared->found.push_back(entry.endpoint());
        }
        const char done = 1;
        while (::write(shared->pipe[1], &done, 1) < 0 && errno == EINTR) {}
    }).detach();
}

NameLookup::~NameLookup() = default;

asio::awaitable<std::vector<tcp::endpoint>> NameLookup::addresses() {
    co_await ready_.async_wait(asio::posix::descriptor_base::wait_read, asio::use_awaitable);
    std::vector<tcp::endpoint> found;
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->error) throw boost::system::system_error(shared_->error);
        found = shared_->found;
    }
    co_return found;
}

void NameLookup::cancel() {
    boost::system::error_code ignored;
    ready_.cancel(ignored);
}

}  // namespace admin_cli
