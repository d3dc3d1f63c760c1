/*
 * Turns the arguments, a few environment variables and the settings file into the list of argument
 * sets to run. choose_targets loads the settings, lets requested decide which names were asked for
 * and by what source, then looks up each name and copies the arguments with that context's target
 * filled in. The loaded path and the source travel along because the error messages quote them.
 * The list is built whole before it is returned, so one bad name fails the entire choice.
 */
#include "cli/context_choice.hpp"

#include "config/file_text.hpp"
#include "config/near_key.hpp"
#include "core/error.hpp"
#include "core/file_system.hpp"
#include "settings/settings.hpp"

#include <cstdlib>
#include <optional>

namespace admin_cli {
namespace {

struct LoadedSettings {
    std::string path;
    Settings settings;
};

// No settings file at the usual place means no contexts; a file named by HOLVANE_SETTINGS must
// exist, since whoever named it meant it to be used.
std::optional<LoadedSettings> load_settings(const ChoiceEnvironment& environment) {
    const auto location =
        settings_location(environment.holvane_settings, environment.xdg_config_home, environment.home);
    if (!location) return std::nullopt;
    if (!path_exists(location->path)) {
        if (!location->named) return std::nullopt;
        throw CoreError::failed("Settings file not found: '" + location->path +
                                "', named by HOLVANE_SETTINGS; create it or unset HOLVANE_SETTINGS");
    }
    return LoadedSettings{location->path, read_settings_text(read_text_file(location->path), location->path)};
}

// Empty pieces are kept: a trailing separator adds an empty name, and an empty list gives one
// empty name. The result therefore has at least one element, and a size above 1 tells a list from
// a single name.
std::vector<std::string> split_names(const std::string& list) {
    std::vector<std::string> names;
    std::string::size_type start = 0;
    for (;;) {
        const auto comma = list.find(kContextListSeparator, start);
        names.push_back(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) return names;
        start = comma + 1;
    }
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names) out += (out.empty() ? "" : ", ") + name;
    return out;
}

struct Request {
    std::vector<std::string> names;
    std::string source;  // how the names were given, for the messages
    bool fleet = false;
};

// The first source that applies wins, in the order of the tests here. An empty HOLVANE_CONTEXT
// counts as unset, while an empty --context value is still a request. --all-contexts is a fleet
// even with a single context, and may yield no names at all; choose_targets refuses that case
// through its `defined` test.
std::optional<Request> requested(const Args& args, const ChoiceEnvironment& environment,
                                 const std::optional<LoadedSettings>& loaded) {
    if (args.all_contexts)
        return Request{loaded ? loaded->settings.names() : std::vector<std::string>{}, "--all-contexts", true};
    if (args.context) {
        auto names = split_names(*args.context);
        const bool fleet = names.size() > 1;
        return Request{std::move(names), "--context", fleet};
    }
    if (environment.holvane_context != nullptr && *environment.holvane_context != '\0') {
        auto names = split_names(environment.holvane_context);
        const bool fleet = names.size() > 1;
        return Request{std::move(names), "HOLVANE_CONTEXT", fleet};
    }
    if (loaded && loaded->settings.default_context)
        return Request{{*loaded->settings.default_context}, "default_context", false};
    return std::nullopt;
}

// The reference comes from `loaded`, so the caller has to keep `loaded` alive while it uses the
// context.
const ContextSettings& find_context(const LoadedSettings& loaded, const std::string& name, const Request& request) {
    if (const ContextSettings* context = loaded.settings.find(name)) return *context;
    const std::vector<std::string> names = loaded.settings.names();
    std::string message = "Unknown context '" + name + "' (from " + request.source + ")";
    // These are views into `names`, which has to stay alive until the suggestion has been put into
    // the message.
    const std::vector<std::string_view> candidates(names.begin(), names.end());
    const auto near = near_key(name, candidates);
    message += near ? "; did you mean '" + std::string{*near} + "'?" : std::string{"."};
    throw CoreError::failed(message + " The contexts of " + loaded.path + " are: " + joined(names));
}

// The context's config path replaces the one in `args` only where the context has one. The target
// is replaced as a whole, and the other arguments carry over unchanged.
Args targeted(const Args& args, const ContextSettings& context, const std::string& settings_file) {
    Args run = args;
    if (context.config) run.config = *context.config;
    run.target = RunTarget{.context = context.name,
                           .url = context.url,
                           .key_file = context.key_file,
                           .timeout = context.timeout,
                           .settings_file = settings_file,
                           .ca_file = context.ca_file,
                           .confirm = context.confirm};
    return run;
}

}  // namespace

// The initialisers follow the field order of ChoiceEnvironment. The pointers belong to the process
// environment and are null for unset variables.
ChoiceEnvironment process_choice_environment() {
    return {std::getenv("HOLVANE_SETTINGS"), std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"),
            std::getenv("HOLVANE_CONTEXT")};
}

ChosenTargets choose_targets(const Args& args, const ChoiceEnvironment& environment) {
    // -c is an explicit target of its own; the parser refuses it beside --context.
    if (args.config_given) return {{args}, false};
    const std::optional<LoadedSettings> loaded = load_settings(environment);
    const std::optional<Request> request = requested(args, environment, loaded);
    const bool defined = loaded && !loaded->settings.contexts.empty();
    if (!request) {
        if (!defined) return {{args}, false};
        throw CoreError::failed(
            "No context chosen: name one with --context NAME, set HOLVANE_CONTEXT, or set "
            "default_context in " +
            loaded->path + ". The contexts are: " + joined(loaded->settings.names()));
    }
    // Past this check `loaded` holds a value, since `defined` is true only then; the loop below
    // dereferences it without asking again.
    if (!defined)
        throw CoreError::failed(request->source + " asks for a context, but no context is defined" +
                                (loaded ? " in " + loaded->path : std::string{" (there is no settings file)"}) +
                                "; define [context.NAME] tables there, or name a configuration file with -c");
    ChosenTargets chosen{{}, request->fleet};
    std::vector<std::string> seen;
    for (const std::string& name : request->names) {
        // This comes before the lookup: with the names a, a the first is found and added, and the
        // second fails here.
        for (const std::string& earlier : seen)
            if (earlier == name) throw CoreError::failed("Context '" + name + "' is named twice in " + request->source);
        seen.push_back(name);
        chosen.runs.push_back(targeted(args, find_context(*loaded, name, *request), loaded->path));
    }
    return chosen;
}

std::vector<std::string> defined_context_names(const ChoiceEnvironment& environment) {
    try {
        const std::optional<LoadedSettings> loaded = load_settings(environment);
        return loaded ? loaded->settings.names() : std::vector<std::string>{};
    } catch (const CoreError&) {
        // A missing file named by HOLVANE_SETTINGS, an error in choose_targets, ends here as an
        // empty list.
        return {};
    }
}

}  // namespace admin_cli
