// Which contexts a run targets: -c ignores them, then --context, HOLVANE_CONTEXT and the
// default in that order; and each way a choice is refused.
#include "cli/context_choice.hpp"
#include "failure_report.hpp"
#include "key_test_support.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace admin_cli {
namespace {

using testing::ScratchDir;
using testing::write_file;

// The order of the tables matters: choosing all contexts and the lists in the refusals both follow
// it. The text starts with a newline so that a test can put a top-level key in front, which TOML
// allows only before the first table.
constexpr const char* kContexts = R"(
[context.staging]
config = "staging.toml"
[context.production]
url = "https://gw.example"
ca_file = "ca.pem"
confirm = true
[context.eu]
url = "http://eu.example"
)";

// The part of a choice these tests compare: the context names in run order and whether the runs
// count as a fleet.
struct Choice {
    std::vector<std::string> contexts;  // empty: the run as given
    bool fleet = false;
    friend bool operator==(const Choice&, const Choice&) = default;
};

// A run without a context name adds nothing to the list, so a plain run compares equal to an empty
// choice.
Choice choice_of(const ChosenTargets& chosen) {
    Choice choice{{}, chosen.fleet};
    for (const Args& run : chosen.runs)
        if (!run.target.context.empty()) choice.contexts.push_back(run.target.context);
    return choice;
}

TEST(ContextChoice, OptionThenEnvironmentThenDefault) {
    ScratchDir dir;
    const std::string settings = (dir / "settings.toml").string();
    struct Case {
        std::string top;  // before the contexts
        std::optional<std::string> option;
        bool all = false;
        const char* environment = nullptr;
        bool config_given = false;
        Choice expected;
    };
    // The rows take the sources away one by one. With default "eu", environment "staging" and
    // option "production", the option wins; without the option the environment does. A
    // comma-separated list keeps its own order, all contexts beat the environment and follow the
    // file's order, and a given configuration file sets both the environment and the default
    // aside.
    const Case cases[] = {
        {"default_context = \"eu\"", std::nullopt, false, nullptr, false, {{"eu"}, false}},
        {"default_context = \"eu\"", std::nullopt, false, "staging", false, {{"staging"}, false}},
        {"default_context = \"eu\"", "production", false, "staging", false, {{"production"}, false}},
        {"", "eu,staging", false, nullptr, false, {{"eu", "staging"}, true}},
        {"", std::nullopt, false, "eu,production", false, {{"eu", "production"}, true}},
        {"", std::nullopt, true, "eu", false, {{"staging", "production", "eu"}, true}},
        {"default_context = \"eu\"", std::nullopt, false, "eu", true, {{}, false}},
    };
    for (const Case& c : cases) {
        // Each case rewrites the same file, so the top-level key of one case does not reach the
        // next.
        write_file(settings, c.top + kContexts);
        Args args;
        args.context = c.option;
        args.all_contexts = c.all;
        args.config_given = c.config_given;
        // A null pointer stands for a variable that is not set; the first pointer borrows from
        // settings, which outlives the loop.
        const ChoiceEnvironment environment{settings.c_str(), nullptr, nullptr, c.environment};
        EXPECT_EQ(choice_of(choose_targets(args, environment)), c.expected) << c.top << " " << c.option.value_or("");
    }
}

TEST(ContextChoice, EachContextCarriesItsOwnSettings) {
    ScratchDir dir;
    const std::string settings = (dir / "settings.toml").string();
    write_file(settings, kContexts);
    Args args;
    args.context = "staging,production";
    const ChosenTargets chosen = choose_targets(args, {settings.c_str(), nullptr, nullptr, nullptr});
    ASSERT_EQ(chosen.runs.size(), 2u);
    // A relative path is resolved against the directory of the settings file, so "staging.toml"
    // becomes a path inside the scratch directory, as does "ca.pem" below.
    EXPECT_EQ(chosen.runs[0].config, (dir / "staging.toml").string());
    // The staging table has no url, and none is borrowed from the other chosen context.
    EXPECT_EQ(chosen.runs[0].target.url, std::nullopt);
    const RunTarget& production = chosen.runs[1].target;
    EXPECT_EQ(production.url, "https://gw.example");
    EXPECT_EQ(production.ca_file, (dir / "ca.pem").string());
    EXPECT_TRUE(production.confirm);
    EXPECT_EQ(production.settings_file, settings);
}

TEST(ContextChoice, Refusals) {
    ScratchDir dir;
    const std::string settings = (dir / "settings.toml").string();
    const std::string empty = (dir / "empty.toml").string();
    // This path is named but never written, unlike the empty file, because the two are refused
    // with different words.
    const std::string missing = (dir / "missing.toml").string();
    write_file(settings, kContexts);
    write_file(empty, "");
    struct Case {
        std::string file;
        std::optional<std::string> option;
        const char* environment;
        std::string report;
    };
    // Each report is compared whole, so it must name the source of the bad choice (option or
    // variable), the file read, and the contexts in file order. "prodution" is one letter short of
    // a known name and so earns a suggestion.
    const Case cases[] = {
        {settings, std::nullopt, nullptr,
         "Failed(\"No context chosen: name one with --context NAME, set HOLVANE_CONTEXT, or set default_context in " +
             settings + ". The contexts are: staging, production, eu\")"},
        {settings, "prodution", nullptr,
         "Failed(\"Unknown context 'prodution' (from --context); did you mean 'production'? The contexts of " +
             settings + " are: staging, production, eu\")"},
        {settings, std::nullopt, "eu,eu", "Failed(\"Context 'eu' is named twice in HOLVANE_CONTEXT\")"},
        {empty, "eu", nullptr,
         "Failed(\"--context asks for a context, but no context is defined in " + empty +
             "; define [context.NAME] tables there, or name a configuration file with -c\")"},
        {missing, std::nullopt, nullptr,
         "Failed(\"Settings file not found: '" + missing +
             "', named by HOLVANE_SETTINGS; create it or unset HOLVANE_SETTINGS\")"},
    };
    for (const Case& c : cases) {
        Args args;
        args.context = c.option;
        const ChoiceEnvironment environment{c.file.c_str(), nullptr, nullptr, c.environment};
        EXPECT_EQ(failure_of([&] { choose_targets(args, environment); }), c.report);
    }
    // Without a settings file, or one without contexts, a run is as it always was.
    Args plain;
    // The extra parentheses around Choice keep the comma inside its braces from splitting the
    // macro's arguments.
    EXPECT_EQ(choice_of(choose_targets(plain, {empty.c_str(), nullptr, nullptr, nullptr})), (Choice{{}, false}));
    // A directory without settings is accepted quietly, while a file named outright by
    // HOLVANE_SETTINGS must exist.
    EXPECT_EQ(choice_of(choose_targets(plain, {nullptr, (dir / "xdg").c_str(), nullptr, nullptr})),
              (Choice{{}, false}));
}

}  // namespace
}  // namespace admin_cli
