#pragma once
// A configuration reader's failure and where in the document it happened. Its text is the
// reader's own message, which is all a run may show; the key path, the position, the form the
// reader expected and a near key name travel beside it for `config check` and the doctor.

#include "core/error.hpp"

#include "config/toml.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace admin_cli {

struct SourcePosition {
    std::uint32_t line = 0;  // from 1
    std::uint32_t column = 0;

    friend bool operator==(const SourcePosition&, const SourcePosition&) = default;
};

// "a string", "an integer", "a table", ...: how a failure names the value it found.
std::string_view kind_of(const toml::node& value);

class ConfigReadError : public CoreError {
  public:
    // `problem` is what is wrong with the value itself; `expected` the form the reader wanted.
    ConfigReadError(std::string message, std::string problem, std::string expected);
    // Another reader's failure, its message standing for the problem.
    explicit ConfigReadError(const CoreError& error, std::string expected = {});

    const std::string& problem() const noexcept { return problem_; }
    const std::string& expected() const noexcept { return expected_; }
    const std::optional<std::string>& suggestion() const noexcept { return suggestion_; }
    const std::optional<SourcePosition>& position() const noexcept { return position_; }
    // How many keys the readers on the way matched before they failed: the reader that got
    // further into a document is the likelier intended shape.
    std::size_t progress() const noexcept { return progress_; }
    // "listener[0].tls.cert"; empty for the document itself.
    std::string key_path() const;

    // Unwinding outwards, each reader adds the key or index it was reading and how many keys it
    // had matched; the innermost position wins.
    void enter_key(std::string_view name);
    void enter_index(std::size_t index);
    void add_progress(std::size_t keys) noexcept { progress_ += keys; }
    void locate(const toml::source_region& source);
    void suggest(std::string key) { suggestion_ = std::move(key); }

  private:
    std::string problem_;
    std::string expected_;
    std::optional<std::string> suggestion_;
    std::optional<SourcePosition> position_;
    std::vector<std::string> segments_;  // innermost first
    std::size_t progress_ = 0;
};

// Runs `read` and turns any other CoreError it throws into a ConfigReadError that expects
// `expected`, so that every failure below a record reader says what form was wanted.
template <class Read>
auto expecting(std::string_view expected, Read read) {
    try {
        return read();
    } catch (const ConfigReadError&) {
        throw;
    } catch (const CoreError& error) {
        throw ConfigReadError{error, std::string{expected}};
    }
}

}  // namespace admin_cli
