/*
 * Compares two sets of access rows by user, application and group; other fields such as the last
 * login play no part. Each side is turned into a hash set of keys, and the other side's rows are
 * tested against it, once for gains and once for losses. The keys view the rows' strings, so the
 * rows must outlive the sets.
 */
#include "review/access_diff.hpp"

#include <algorithm>
#include <functional>
#include <tuple>
#include <unordered_set>

namespace admin_cli {
namespace {

struct Key {
    std::string_view user;
    std::string_view app;
    std::string_view group;
    friend bool operator==(const Key&, const Key&) = default;
};

// Multiplying between steps makes the hash depend on which field holds which name.
struct KeyHash {
    std::size_t operator()(const Key& key) const noexcept {
        const std::hash<std::string_view> hash;
        std::size_t h = hash(key.user);
        h = h * 1'000'003 ^ hash(key.app);
        return h * 1'000'003 ^ hash(key.group);
    }
};

using KeySet = std::unordered_set<Key, KeyHash>;

KeySet keys_of(std::span<const AccessRow> rows) {
    KeySet keys;
    keys.reserve(rows.size());
    for (const AccessRow& row : rows)
        if (!row.app.empty()) keys.insert({row.user, row.app, row.group});
    return keys;
}

// Appends the rows of `rows` whose key `other` lacks, each once.
std::size_t add_missing(std::vector<AccessChange>& changes, const char* change, std::span<const AccessRow> rows,
                        const KeySet& other) {
    KeySet seen;
    std::size_t added = 0;
    for (const AccessRow& row : rows) {
        const Key key{row.user, row.app, row.group};
        // The insert comes last, so `seen` holds just the keys that were reported.
        if (row.app.empty() || other.contains(key) || !seen.insert(key).second) continue;
        changes.push_back({change, row.user, row.app, row.group});
        ++added;
    }
    return added;
}

}  // namespace

AccessCounts count_changes(const std::vector<AccessChange>& changes, std::span<const std::size_t> shown) {
    AccessCounts counts;
    for (const std::size_t i : shown) ++(changes[i].change == "+" ? counts.gained : counts.lost);
    return counts;
}

AccessDiff diff_access(std::span<const AccessRow> old_rows, std::span<const AccessRow> new_rows) {
    AccessDiff diff;
    // A user moved from group dev to ops, both granting wiki, yields one gain and one loss
    // although wiki stays reachable.
    diff.gained = add_missing(diff.changes, "+", new_rows, keys_of(old_rows));
    diff.lost = add_missing(diff.changes, "-", old_rows, keys_of(new_rows));
    // "+" precedes "-" in byte order, which puts a gain first on a tie.
    std::ranges::sort(diff.changes, {},
                      [](const AccessChange& c) { return std::tie(c.user, c.app, c.group, c.change); });
    return diff;
}

}  // namespace admin_cli
