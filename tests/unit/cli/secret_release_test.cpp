// Every heap block that held a secret is wiped before it is freed. This binary replaces the
// global operator new and delete, and while a watch is armed it looks through each block being
// freed for the secret the test handed in.
#include <utility>  // before Asio: Boost 1.74 misses it under C++23

#include "admin/admin_key.hpp"
#include "admin/key_file_text.hpp"
#include "admin/secret_bytes.hpp"
#include "cli/execute.hpp"
#include "core/secret.hpp"
#include "key_test_support.hpp"

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <malloc.h>
#include <netinet/in.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

namespace {

// The watched secret lives outside the heap, so the watch never finds its own copy.
std::atomic<const void*> g_secret{nullptr};
std::atomic<std::size_t> g_secret_size{0};
std::atomic<int> g_unwiped_blocks{0};

void inspect(void* block) noexcept {
    const void* secret = g_secret.load();
    if (secret == nullptr || block == nullptr) return;
    if (::memmem(block, ::malloc_usable_size(block), secret, g_secret_size.load()) != nullptr) ++g_unwiped_blocks;
}

void* allocate(std::size_t size, std::size_t alignment = 0) noexcept {
    if (size == 0) size = 1;
    if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
    void* block = nullptr;
    return ::posix_memalign(&block, alignment, size) == 0 ? block : nullptr;
}

void* allocate_or_throw(std::size_t size, std::size_t alignment = 0) {
    void* block = allocate(size, alignment);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void release(void* block) noexcept {
    inspect(block);
    std::free(block);
}

}  // namespace

// Both halves are replaced, so that every block comes from malloc and goes back to free.
void* operator new(std::size_t size) {
    return allocate_or_throw(size);
}
void* operator new[](std::size_t size) {
    return allocate_or_throw(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocate_or_throw(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocate_or_throw(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate(size, static_cast<std::size_t>(alignment));
}
void operator delete(void* block) noexcept {
    release(block);
}
void operator delete[](void* block) noexcept {
    release(block);
}
void operator delete(void* block, std::size_t) noexcept {
    release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    release(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
    release(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
    release(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
    release(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
    release(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    release(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    release(block);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    release(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    release(block);
}

namespace admin_cli {
namespace {

using namespace admin_cli::testing;

// Long enough to need a heap block in any string, and found nowhere by chance.
constexpr char kPassword[] = "Wiped-Before-Free/9c41e7a2-hunter2";
constexpr std::size_t kPasswordSize = sizeof kPassword - 1;

// Counts the blocks freed with `secret` in them from construction to unwiped().
class FreedBlockWatch {
  public:
    FreedBlockWatch(const void* secret, std::size_t size) {
        g_unwiped_blocks = 0;
        g_secret_size = size;
        g_secret = secret;
    }
    ~FreedBlockWatch() { g_secret = nullptr; }
    FreedBlockWatch(const FreedBlockWatch&) = delete;
    FreedBlockWatch& operator=(const FreedBlockWatch&) = delete;

    int unwiped() {
        g_secret = nullptr;
        return g_unwiped_blocks.load();
    }
};

// The watch looks for the password without its first bytes: clearing a string writes a NUL over
// the first one, and what is left behind is no less a leak.
constexpr std::size_t kSkipped = 8;

FreedBlockWatch watch_password() {
    return {kPassword + kSkipped, kPasswordSize - kSkipped};
}

// The watch itself must see a block freed unwiped, or every test below proves nothing.
// A silent run of `command` with the configuration given by -c.
Args silent_run(const std::string& config, Command command) {
    Args args;
    args.config = config;
    args.config_given = true;
    args.silent = true;
    args.command = std::move(command);
    return args;
}

TEST(SecretRelease, WatchSeesAnUnwipedBlock) {
    FreedBlockWatch watch = watch_password();
    { const std::string plain{kPassword}; }
    {
        std::string cleared{kPassword};
        cleared.clear();
    }
    EXPECT_EQ(watch.unwiped(), 2);
}

TEST(SecretRelease, SecretTypesWipeWhatTheyFree) {
    FreedBlockWatch watch = watch_password();
    { const SecretString secret{std::string{kPassword}}; }
    {
        SecretString from{std::string{kPassword}};
        SecretString to{std::move(from)};
        SecretString other{std::string{"replaced"}};
        other = std::move(to);
    }
    {
        SecretBuffer growing{4};  // grows several times on the way
        for (char c : std::string_view{kPassword}) growing.push_back(c);
        growing.append(kPassword);
        const SecretString taken = growing.take();
    }
    {
        SecretBytes bytes{std::span{reinterpret_cast<const std::uint8_t*>(kPassword), kPasswordSize}};
        SecretBytes moved{std::move(bytes)};
        SecretBytes assigned{4};
        assigned = std::move(moved);
    }
    EXPECT_EQ(watch.unwiped(), 0);
}

// The private scalar: read from the file, decoded, made into a key; and a newly made key.
TEST(SecretRelease, KeyLoadingWipesThePrivateScalar) {
    ScratchDir dir;
    const std::string path = (dir / "admin.pem").string();
    static_cast<void>(load_admin_key(path));  // makes the key file
    static std::array<std::uint8_t, p256::scalar_size> scalar;
    {
        const P256KeyPair pair = decode_key_file_text(read_file(path));
        std::memcpy(scalar.data(), pair.scalar.data(), scalar.size());
    }
    FreedBlockWatch watch{scalar.data(), scalar.size()};
    static_cast<void>(load_admin_key(path));
    static_cast<void>(decode_key_file_text(read_file(path)));
    EXPECT_EQ(watch.unwiped(), 0);
}

// A one-shot gateway on loopback that answers any call with a null result and notes whether
// the request carried the password. Its buffer is static: it must not be the block found.
class LoopbackGateway {
  public:
    LoopbackGateway() : listener_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener_, 1) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("loopback listener");
        port_ = ntohs(address.sin_port);
    }
    ~LoopbackGateway() {
        if (server_.joinable()) server_.join();
        ::close(listener_);
    }

    void serve_once() {
        server_ = std::thread([this] {
            const int peer = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (peer < 0) return;
            static char request[64 * 1024];
            std::size_t size = 0;
            while (size < sizeof request) {
                const ssize_t n = ::read(peer, request + size, sizeof request - size);
                if (n <= 0) break;
                size += static_cast<std::size_t>(n);
                if (complete(request, size)) break;
            }
            carried_password_ = ::memmem(request, size, kPassword, kPasswordSize) != nullptr;
            std::memset(request, 0, sizeof request);
            constexpr char reply[] =
                "HTTP/1.1 200 OK\r\ncontent-type: application/json\r\ncontent-length: 38\r\n\r\n"
                R"({"jsonrpc":"2.0","id":1,"result":null})";
            static_cast<void>(::write(peer, reply, sizeof reply - 1));
            ::close(peer);
        });
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    bool carried_password() {
        if (server_.joinable()) server_.join();
        return carried_password_;
    }

  private:
    // Head and body are in once the body has the length the head announced.
    static bool complete(const char* data, std::size_t size) {
        const std::string_view text{data, size};
        const auto head_end = text.find("\r\n\r\n");
        const auto field = text.find("content-length: ");
        if (head_end == text.npos || field == text.npos) return false;
        return size >= head_end + 4 + std::strtoul(data + field + 16, nullptr, 10);
    }

    int listener_;
    unsigned short port_ = 0;
    std::thread server_;
    bool carried_password_ = false;
};

// A client file and a key for a real run against the loopback gateway.
struct RunFiles {
    ScratchDir dir;
    std::string config;
    explicit RunFiles(const LoopbackGateway& gateway) : config((dir / "client.toml").string()) {
        write_file(config, "url = \"" + gateway.url() + "\"\nkey_file = \"admin.pem\"\n");
        static_cast<void>(load_admin_key((dir / "admin.pem").string()));
    }
};

// `user password` and `user create` with the password on standard input: the input buffer,
// the params, the request body and whatever the transport did with it.
TEST(SecretRelease, PasswordFromStandardInputIsWipedEverywhere) {
    for (const Command& command :
         {Command{SetPasswordCommand{"bob", true}}, Command{CreateUserCommand{"bob", false, true}}}) {
        LoopbackGateway gateway;
        RunFiles files{gateway};
        int input[2];
        ASSERT_EQ(::pipe(input), 0);
        ASSERT_EQ(::write(input[1], kPassword, kPasswordSize), static_cast<ssize_t>(kPasswordSize));
        ASSERT_EQ(::write(input[1], "\n", 1), 1);
        ::close(input[1]);
        const int saved_stdin = ::dup(STDIN_FILENO);
        ::dup2(input[0], STDIN_FILENO);
        ::close(input[0]);

        gateway.serve_once();
        boost::asio::io_context io{1};
        const Args args = silent_run(files.config, command);
        FreedBlockWatch watch = watch_password();
        EXPECT_NO_THROW(execute_command(args, io));
        const int unwiped = watch.unwiped();
        ::dup2(saved_stdin, STDIN_FILENO);
        ::close(saved_stdin);
        EXPECT_TRUE(gateway.carried_password());
        EXPECT_EQ(unwiped, 0);
    }
}

// Typed at the prompt: the run goes on in a child whose controlling terminal is a
// pseudo-terminal; the child's exit status is the count of unwiped blocks (100: the run failed).
TEST(SecretRelease, PasswordTypedAtThePromptIsWipedEverywhere) {
    LoopbackGateway gateway;
    RunFiles files{gateway};
    int terminal = -1;
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        boost::asio::io_context io{1};
        const Args args = silent_run(files.config, SetPasswordCommand{"bob", false});
        FreedBlockWatch watch = watch_password();
        try {
            execute_command(args, io);
        } catch (...) {
            ::_exit(100);
        }
        ::_exit(std::min(watch.unwiped(), 99));
    }
    gateway.serve_once();
    // Type only once echo is off: switching it off flushes what was typed before.
    for (int i = 0; i < 1000; ++i) {
        struct termios settings {};
        if (::tcgetattr(terminal, &settings) == 0 && (settings.c_lflag & ECHO) == 0) break;
        ::usleep(10'000);
    }
    ASSERT_EQ(::write(terminal, kPassword, kPasswordSize), static_cast<ssize_t>(kPasswordSize));
    ASSERT_EQ(::write(terminal, "\r", 1), 1);
    // Drain what the child writes, so that it never blocks on a full terminal.
    std::thread drain([terminal] {
        char sink[256];
        while (::read(terminal, sink, sizeof sink) > 0) {}
    });
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(terminal);
    drain.join();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_TRUE(gateway.carried_password());
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace admin_cli
