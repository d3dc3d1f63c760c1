/*
 * Reads the operator's settings text into a Settings value and works out where that file lies. In
 * read_settings_text the text becomes a TOML document, the record readers turn that into a
 * SettingsFile, `default_context` is checked against the contexts, and only then are paths and
 * URLs rewritten. Trouble in the records travels as a ConfigReadError, which gathers position and
 * key on its way out and becomes a CoreError at the top. The readers are constants shared by every
 * call.
 */
#include "settings/settings.hpp"

#include "config/duration_value.hpp"
#include "config/named_document.hpp"
#include "config/record_reader.hpp"
#include "config/value_readers.hpp"
#include "core/error.hpp"

#include <algorithm>
#include <utility>

namespace admin_cli {
namespace {

constexpr std::string_view kWhat = "settings file";

// `name` has no entry here, since read_contexts fills it from the table's key.
const RecordReader<ContextSettings> kContext{"context",
                                             UnknownKeys::reject,
                                             Positional::refused,
                                             {
                                                 key("config", &ContextSettings::config, read_text),
                                                 key("url", &ContextSettings::url, read_text),
                                                 key("key_file", &ContextSettings::key_file, read_text),
                                                 key("timeout", &ContextSettings::timeout, read_duration),
                                                 key("ca_file", &ContextSettings::ca_file, read_text),
                                                 key("confirm", &ContextSettings::confirm, read_boolean),
                                             }};

const RecordReader<JournalSettings> kJournal{"journal",
                                             UnknownKeys::reject,
                                             Positional::refused,
                                             {
                                                 key("enabled", &JournalSettings::enabled, read_boolean),
                                                 key("path", &JournalSettings::path, read_text),
                                                 key("syslog", &JournalSettings::syslog, read_boolean),
                                                 key("syslog_socket", &JournalSettings::syslog_socket, read_text),
                                                 key("required", &JournalSettings::required, read_boolean),
                                             }};

JournalSettings read_journal(const toml::node& value) {
    return kJournal(value);
}

// Points the error at `at` and throws, so the checks that call it go on only when their rule held.
[[noreturn]] void refuse(const toml::node& at, std::string message, std::string problem, std::string expected) {
    ConfigReadError error{std::move(message), std::move(problem), std::move(expected)};
    error.locate(at.source());
    throw error;
}

// What makes a context usable beyond its keys' kinds.
void check_context(const ContextSettings& context, const toml::node& at) {
    if (context.name.empty()) refuse(at, "a context needs a name", "an empty name", "a name");
    if (context.name.find(kContextListSeparator) != std::string::npos)
        refuse(at, "a context name cannot hold ','", "a ',' in the name", "a name without ','");
    // The two are equal when both are set and when neither is, so this one test catches both
    // mistakes.
    if (context.config.has_value() == context.url.has_value())
        refuse(at, "a context needs either `config` or `url`", context.config ? "both keys" : "neither key",
               "`config`, or `url` with optional `key_file` and `timeout`");
    // After the test above, `config` being set means `url` is not. `ca_file` and `confirm` may
    // stand beside either.
    if (context.config && (context.key_file || context.timeout))
        refuse(at, "`key_file` and `timeout` go with `url`; a context with `config` takes them from that file",
               "a key beside `config`", "`config` alone, or `url` with `key_file` and `timeout`");
}

// `ops.key` from `/home/op` gives `/home/op/ops.key`; from `/` it gives `/ops.key`, without a
// doubled slash. The parts are joined as text, so a `..` stays as written.
std::string absolute_from(const std::string& directory, std::string path) {
    if (path.starts_with('/')) return path;
    return directory + (directory.ends_with('/') ? "" : "/") + path;
}

struct Contexts {
    std::vector<ContextSettings> list;
};

Contexts read_contexts(const toml::node& value) {
    const auto* table = value.as_table();
    if (table == nullptr)
        throw ConfigReadError{"context: expected a table", "found " + std::string{kind_of(value)},
                              "a table of contexts by name"};
    // The table holds its keys sorted; the operator's order is the order in the file.
    std::vector<std::pair<const toml::key*, const toml::node*>> in_file_order;
    for (const auto& [name, entry] : *table) in_file_order.emplace_back(&name, &entry);
    std::ranges::stable_sort(in_file_order, [](const auto& a, const auto& b) {
        const toml::source_position& x = a.second->source().begin;
        const toml::source_position& y = b.second->source().begin;
        return std::pair{x.line, x.column} < std::pair{y.line, y.column};
    });
    Contexts contexts;
    for (const auto& [key, node] : in_file_order) {
        const toml::key& name = *key;
        const toml::node& entry = *node;
        try {
            ContextSettings context = kContext(entry);
            // The name must be in place before check_context, which refuses an empty one.
            context.name = std::string{name.str()};
            check_context(context, entry);
            contexts.list.push_back(std::move(context));
        } catch (ConfigReadError& error) {
            // The error is caught by reference and rethrown with a bare `throw`, so what is added
            // here reaches the outer handler in the same object.
            error.locate(entry.source());
            error.enter_key(name.str());
            throw;
        }
    }
    return contexts;
}

// What the top-level reader fills; paths are still as written in the file until read_settings_text
// rewrites them.
struct SettingsFile {
    Contexts context;
    std::optional<std::string> default_context;
    JournalSettings journal;
};

// The top-level record: each later table of the file is one more key here.
const RecordReader<SettingsFile> kSettingsFile{"settings",
                                               UnknownKeys::reject,
                                               Positional::refused,
                                               {
                                                   key("default_context", &SettingsFile::default_context, read_text),
                                                   key("context", &SettingsFile::context, read_contexts),
                                                   key("journal", &SettingsFile::journal, read_journal),
                                               }};

std::string what_of(const std::string& path) {
    return std::string{kWhat} + " " + path;
}

}  // namespace

// The pointer goes into `contexts`, so it lasts only while this Settings does and the vector is
// not changed. Null means no exact match.
const ContextSettings* Settings::find(std::string_view name) const {
    for (const ContextSettings& context : contexts)
        if (context.name == name) return &context;
    return nullptr;
}

std::vector<std::string> Settings::names() const {
    std::vector<std::string> all;
    for (const ContextSettings& context : contexts) all.push_back(context.name);
    return all;
}

// `/etc/a.toml` gives `/etc`, `/a.toml` gives `/`, and a bare `a.toml` gives `.`, the current
// directory.
std::string settings_directory(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Parsing stands outside the `try`, so its failures leave as parse_named_document throws them; the
// handler covers only reading and checking the records.
Settings read_settings_text(std::string_view text, const std::string& path) {
    const std::string what = what_of(path);
    const toml::table document = parse_named_document(what, text);
    SettingsFile file;
    try {
        file = kSettingsFile(document);
        if (file.default_context) {
            bool known = false;
            for (const ContextSettings& context : file.context.list)
                known = known || context.name == *file.default_context;
            if (!known) {
                ConfigReadError error{"`default_context` names no context of this file", "an unknown name",
                                      "the name of a [context.NAME] table"};
                // The key is present, as `default_context` was read from it, so get() finds a
                // node.
                error.locate(document.get("default_context")->source());
                error.enter_key("default_context");
                // Caught by the handler just below, so it is reported in the same form as the
                // readers' errors.
                throw error;
            }
        }
    } catch (const ConfigReadError& error) {
        throw CoreError::invalid_data(read_error_line(what, error));
    }
    const std::string directory = settings_directory(path);
    for (ContextSettings& context : file.context.list) {
        for (std::optional<std::string>* given : {&context.config, &context.key_file, &context.ca_file})
            if (*given) **given = absolute_from(directory, std::move(**given));
        // As a client file's: the base URL without its trailing '/'.
        if (context.url)
            while (context.url->ends_with('/')) context.url->pop_back();
    }
    for (std::optional<std::string>* given : {&file.journal.path, &file.journal.syslog_socket})
        if (*given) **given = absolute_from(directory, std::move(**given));
    return Settings{std::move(file.context.list), std::move(file.default_context), std::move(file.journal)};
}

// Takes the variables' values as arguments, null standing for unset, and touches neither the
// environment nor the disk.
std::optional<SettingsLocation> settings_location(const char* holvane_settings, const char* xdg_config_home,
                                                  const char* home) {
    const std::string_view kFile = "/holvane/admin-cli.toml";
    // An empty variable counts as unset. The path is kept as given, relative or not.
    if (holvane_settings != nullptr && *holvane_settings != '\0') return SettingsLocation{holvane_settings, true};
    // A relative value is passed over, not refused, and HOME is tried next. `/cfg` gives
    // `/cfg/holvane/admin-cli.toml`.
    if (xdg_config_home != nullptr && *xdg_config_home == '/')
        return SettingsLocation{std::string{xdg_config_home} + std::string{kFile}, false};
    if (home != nullptr && *home != '\0')
        return SettingsLocation{std::string{home} + "/.config" + std::string{kFile}, false};
    return std::nullopt;
}

}  // namespace admin_cli
