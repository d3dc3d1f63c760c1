#pragma once
// `config check`: the configuration loading of a run, and nothing after it. No key file is
// read or created and nothing is sent, so an edited file can be checked before it is used.

#include "command/args.hpp"
#include "core/error.hpp"

#include <string>

namespace admin_cli {

// A failure that the check explains: the error report stays the run's own, and the
// explanation follows it on the standard error stream.
class ExplainedFailure : public CoreError {
  public:
    ExplainedFailure(const CoreError& error, std::string explanation)
        : CoreError(error), explanation_(std::move(explanation)) {}
    const std::string& explanation() const noexcept { return explanation_; }

  private:
    std::string explanation_;
};

// The text for standard output. Fails as a run would after loading (the URL included, with
// the transport's own text); a file of neither shape fails with an ExplainedFailure that says
// why, unless `silent`.
std::string check_configuration(const Args& args);

}  // namespace admin_cli
