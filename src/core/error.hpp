#pragma once
// The one error value of the program. Every failure becomes a CoreError, is thrown, and is
// caught once in main, which prints its report form.

#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace admin_cli {

// Every kind once, in its order, with whether it carries a text: the enumeration, the names
// and the bare kinds all come from this one list.
#define ADMIN_CLI_ERROR_KINDS(KIND)               \
    KIND(AppAlreadyExists, bare)                  \
    KIND(HostAlreadyExists, bare)                 \
    KIND(Io, with_text)                           \
    KIND(Failed, with_text)                       \
    KIND(NotImplemented, bare)                    \
    KIND(Crypto, with_text)                       \
    KIND(AccessDenied, with_text)                 \
    KIND(AccessDeniedMoreDataRequired, with_text) \
    KIND(RpcMethodNotFound, with_text)            \
    KIND(InvalidData, with_text)                  \
    KIND(NotFound, with_text)                     \
    KIND(Database, with_text)                     \
    KIND(Timeout, bare)

enum class ErrorKind {
#define ADMIN_CLI_KIND_MEMBER(name, text) name,
    ADMIN_CLI_ERROR_KINDS(ADMIN_CLI_KIND_MEMBER)
#undef ADMIN_CLI_KIND_MEMBER
};

std::string_view kind_name(ErrorKind kind);

// True for the four kinds that never carry a text.
bool kind_is_bare(ErrorKind kind);

class CoreError : public std::exception {
  public:
    // For the bare kinds; a text given to them is ignored.
    explicit CoreError(ErrorKind kind);
    CoreError(ErrorKind kind, std::string text);

    static CoreError failed(std::string text) { return {ErrorKind::Failed, std::move(text)}; }
    static CoreError io(std::string text) { return {ErrorKind::Io, std::move(text)}; }
    static CoreError crypto(std::string text) { return {ErrorKind::Crypto, std::move(text)}; }
    static CoreError invalid_data(std::string text) { return {ErrorKind::InvalidData, std::move(text)}; }

    ErrorKind kind() const noexcept { return kind_; }
    // Empty for the bare kinds.
    const std::string& text() const noexcept { return text_; }

    // `Kind("escaped text")` or `Kind`; always one line.
    std::string report() const;

    const char* what() const noexcept override { return text_.c_str(); }

    // What lies behind the error, for the log only: the report line stays as it is, while this
    // names the file, the address or the system's reason an operator needs to act on it.
    CoreError& with_cause(std::string_view target, std::string cause) & {
        cause_target_ = target;
        cause_ = std::move(cause);
        return *this;
    }
    CoreError&& with_cause(std::string_view target, std::string cause) && {
        return std::move(with_cause(target, std::move(cause)));
    }
    // Empty when no layer added one.
    const std::string& cause() const noexcept { return cause_; }
    std::string_view cause_target() const noexcept { return cause_target_; }

  private:
    ErrorKind kind_;
    std::string text_;
    std::string_view cause_target_;  // a log target, always a string literal
    std::string cause_;
};

// Writes `text` as a double-quoted string with quotes, backslashes and every non-printable
// character escaped, so that the result never spans lines.
std::string quote_escaped(std::string_view text);

}  // namespace admin_cli
