#pragma once
// Names looked up in constant time, so that a review stays linear in the sizes of its lists.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace admin_cli {

// The position of each name in a list of records; the first one wins when a name repeats.
class NameIndex {
  public:
    template <class Record>
    NameIndex(std::span<const Record> records, std::string Record::*name) {
        index_.reserve(records.size());
        for (std::size_t i = 0; i < records.size(); ++i) index_.emplace(records[i].*name, i);
    }

    std::optional<std::size_t> find(std::string_view name) const {
        const auto found = index_.find(name);
        if (found == index_.end()) return std::nullopt;
        return found->second;
    }
    bool contains(std::string_view name) const { return index_.contains(name); }

  private:
    // The views point into the records, which outlive the index.
    std::unordered_map<std::string_view, std::size_t> index_;
};

}  // namespace admin_cli
