#pragma once
// Help pages and usage lines for the command tree, in one layout for every command.

#include <CLI/CLI.hpp>

#include <string>

namespace admin_cli {

// "Usage: admin-cli user create [OPTIONS] <USER>"
std::string usage_line(const CLI::App& app);

class HelpFormatter : public CLI::FormatterBase {
  public:
    std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override;
};

}  // namespace admin_cli
