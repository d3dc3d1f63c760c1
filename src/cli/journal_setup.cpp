/*
 * Decides whether and where a run is journaled, and gathers the facts its entries carry.
 * journal_target lays the environment over the settings file's table. open_journal joins that
 * target with the run's facts in a recorder, or returns null when the journal is off.
 */
#include "cli/journal_setup.hpp"

#include "config/file_text.hpp"
#include "core/file_system.hpp"
#include "core/random_secret.hpp"
#include "journal/journal_file.hpp"
#include "journal/key_fingerprint.hpp"
#include "journal/syslog_send.hpp"
#include "review/report_header.hpp"
#include "settings/settings.hpp"

#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string_view>
#include <variant>

namespace admin_cli {
namespace {

// Merges the call operators of several lambdas into one object, so std::visit can pick a handler
// by the command's type.
template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};

// The words of the changing commands, as the operator typed them.
std::string command_words(const Command& command) {
    // An exact handler wins over the generic last one, which gives an empty string. A new changing
    // command therefore compiles without a handler here, but its entries would carry no command
    // words. The handlers must all return the same type, as std::visit requires.
    return std::visit(Overloaded{
                          [](const CreateGroupCommand&) { return "group create"; },
                          [](const DeleteGroupCommand&) { return "group delete"; },
                          [](const AddUserToGroupCommand&) { return "group add-user"; },
                          [](const RemoveUserFromGroupCommand&) { return "group remove-user"; },
                          [](const CreateUserCommand&) { return "user create"; },
                          [](const DeleteUserCommand&) { return "user delete"; },
                          [](const SetPasswordCommand&) { return "user password"; },
                          [](const InvalidateCommand&) { return "user invalidate"; },
                          [](const IssueAppTokenCommand&) { return "user issue-app-token"; },
                          [](const ApplyCommand&) { return "apply"; },
                          [](const OffboardCommand&) { return "user offboard"; },
                          [](const auto&) { return ""; },
                      },
                      command);
}

// Uses the effective user id. The lookup can succeed yet find no entry, which is why `found` is
// tested too; user 1000 without an entry becomes "uid 1000". The name points into `buffer`, so it
// is copied out on return.
std::string operating_system_user() {
    passwd entry{};
    passwd* found = nullptr;
    std::string buffer(16384, '\0');
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        return found->pw_name;
    return "uid " + std::to_string(::geteuid());
}

// The array starts zeroed and its last byte is withheld from the call, so the name is terminated
// even if it was cut short. A failed call gives an empty name.
std::string host_name() {
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

// The [journal] table of the settings file, when there is one; a file that cannot be read is a
// failure here too, since it may require the journal.
JournalSettings journal_settings(const JournalEnvironment& environment) {
    // No location or no file gives default settings rather than an error.
    const auto location =
        settings_location(environment.holvane_settings, environment.xdg_config_home, environment.home);
    if (!location || !path_exists(location->path)) return {};
    return read_settings_text(read_text_file(location->path), location->path).journal;
}

}  // namespace

// An unset variable is a null pointer. The others point into the process environment, so they are
// to be read before anything changes it.
JournalEnvironment process_journal_environment() {
    return {std::getenv("HOLVANE_JOURNAL"), std::getenv("HOLVANE_SETTINGS"), std::getenv("XDG_CONFIG_HOME"),
            std::getenv("XDG_STATE_HOME"), std::getenv("HOME")};
}

// An unset variable and an empty one count alike: the settings file then decides.
std::optional<JournalTarget> journal_target(const JournalEnvironment& environment) {
    const std::string_view named = environment.holvane_journal != nullptr ? environment.holvane_journal : "";
    // This comes before the settings file is read, so "off" works even when that file cannot be
    // parsed.
    if (named == "off") return std::nullopt;
    const JournalSettings settings = journal_settings(environment);
    // A path in the variable turns the journal on by itself: with `enabled = false` and
    // HOLVANE_JOURNAL=/tmp/j the target is /tmp/j. The syslog and `required` settings still come
    // from the file.
    if (named.empty() && !settings.enabled) return std::nullopt;
    JournalTarget target;
    target.path = !named.empty()  ? std::string{named}
                  : settings.path ? *settings.path
                                  : default_journal_path(environment.xdg_state_home, environment.home);
    if (settings.syslog) target.syslog_socket = settings.syslog_socket.value_or(kDefaultSyslogSocket);
    target.required = settings.required;
    return target;
}

std::unique_ptr<JournalRecorder> open_journal(const Args& args, const Run& run, std::optional<std::string> plan_hash) {
    std::optional<JournalTarget> target = journal_target(process_journal_environment());
    if (!target) return nullptr;
    // Gathered once per run, so the recorder has one run identifier for all it writes. The key is
    // recorded as a fingerprint, and only when the run has a public point.
    JournalRunFacts facts{
        .run = random_hex(8),
        .os_user = operating_system_user(),
        .host = host_name(),
        .key = run.public_point ? std::optional<std::string>{key_fingerprint(*run.public_point)} : std::nullopt,
        .url = masked_url(run.configuration.config.url),
        .context = args.target.context,
        .command = command_words(args.command),
        .plan = std::move(plan_hash),
    };
    return std::make_unique<JournalRecorder>(std::move(*target), std::move(facts));
}

}  // namespace admin_cli
