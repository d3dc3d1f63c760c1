#pragma once
// The journal as the admin API's change observer: an intent line before each change is sent,
// an outcome line once its fate is known, to the file and, when asked, to syslog. Safe to be
// told from several threads at once.

#include "journal/journal_entry.hpp"
#include "rpc/admin_api.hpp"

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace admin_cli {

struct JournalTarget {
    std::string path;                          // empty: no file
    std::optional<std::string> syslog_socket;  // none: nothing sent to syslog
    bool required = false;                     // a change whose intent is not written is refused
};

class JournalRecorder final : public ChangeObserver {
  public:
    using Warn = std::function<void(const std::string&)>;
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // `warn` is told once, at the first line that cannot be written (standard error when
    // empty); `clock` gives each line's time (the system's when empty).
    JournalRecorder(JournalTarget target, JournalRunFacts facts, Warn warn = {}, Clock clock = {});

    // Fails with Failed when the intent cannot be written to the file and the journal is
    // required; otherwise a failure is one warning and the change goes ahead.
    std::uint64_t before_change(std::string_view method, const nlohmann::json& params) override;
    void after_change(std::uint64_t change, std::string_view method, const nlohmann::json& params, ChangeFate fate,
                      const CoreError* failure) noexcept override;

  private:
    // Writes the line everywhere it goes; a failure to write the file is rethrown when
    // `refuse_on_failure`, else warned about once.
    void record(const JournalEntry& entry, bool refuse_on_failure);
    void warn_once(const std::string& problem);

    JournalTarget target_;
    JournalRunFacts facts_;
    Warn warn_;
    Clock clock_;
    std::atomic<std::uint64_t> next_change_{1};
    std::atomic<bool> warned_{false};
};

// "done", "failed", "unknown".
std::string_view change_fate_name(ChangeFate fate);

}  // namespace admin_cli
