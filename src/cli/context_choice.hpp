#pragma once
// Which gateway or gateways a run talks to. `-c FILE` names one and the settings file is not
// read; otherwise the contexts of the settings file decide: --context, else HOLVANE_CONTEXT,
// else its default_context. Nothing is ever written back: the choice is made anew each run, so
// that no terminal can switch another's target.

#include "command/args.hpp"

#include <vector>

namespace admin_cli {

struct ChosenTargets {
    // One run per gateway, in the order given, each with its target filled in; a run without
    // contexts is the arguments unchanged.
    std::vector<Args> runs;
    // Several contexts were asked for (a list, or --all-contexts): results are labelled.
    bool fleet = false;
};

// The environment a choice reads, passed in so that tests need not set the process's own.
struct ChoiceEnvironment {
    const char* holvane_settings = nullptr;
    const char* xdg_config_home = nullptr;
    const char* home = nullptr;
    const char* holvane_context = nullptr;
};
ChoiceEnvironment process_choice_environment();

// Fails with Failed when contexts are defined and none is chosen (listing them), for an unknown
// or repeated name (with the name probably meant), or when a context is named and none is
// defined; with InvalidData or Io for a settings file that cannot be used.
ChosenTargets choose_targets(const Args& args, const ChoiceEnvironment& environment);

// The context names of the settings file, for the shells; none on any failure.
std::vector<std::string> defined_context_names(const ChoiceEnvironment& environment);

}  // namespace admin_cli
