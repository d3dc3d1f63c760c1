#pragma once
// The forms in which a run can write its result (-o), named once for the parser, the help,
// the completions and the writers.

#include <array>
#include <optional>
#include <string_view>

namespace admin_cli {

// Html is one self-contained page, which only the access review reports write.
enum class OutputFormat { Table, Json, Jsonl, Csv, Tsv, Name, Html };

inline constexpr std::array<std::string_view, 7> kOutputFormatNames = {"table", "json", "jsonl", "csv",
                                                                       "tsv",   "name", "html"};

constexpr std::string_view output_format_name(OutputFormat format) {
    return kOutputFormatNames[static_cast<std::size_t>(format)];
}

constexpr std::optional<OutputFormat> parse_output_format(std::string_view name) {
    for (std::size_t i = 0; i < kOutputFormatNames.size(); ++i)
        if (kOutputFormatNames[i] == name) return static_cast<OutputFormat>(i);
    return std::nullopt;
}

}  // namespace admin_cli
