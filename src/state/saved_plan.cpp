#include "state/saved_plan.hpp"

#include "core/error.hpp"
#include "state/action_json.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace admin_cli {
namespace {

using Json = nlohmann::json;

constexpr std::uint64_t kFormatVersion = 1;

// A saved plan is three levels deep; the parser recurses once per level, so anything much
// deeper is refused before it is parsed.
constexpr std::size_t kMaxDepth = 16;

[[noreturn]] void malformed(const std::string& what) {
    throw CoreError::invalid_data("saved plan: " + what);
}

bool nests_deeper_than(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (const char c : text) {
        if (in_string) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

bool is_digest(std::string_view text) {
    if (text.size() != 64) return false;
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

const std::string& text_member(const Json& object, const char* name, const std::string& where) {
    const auto found = object.find(name);
    if (found == object.end()) malformed(where + " has no \"" + name + '"');
    if (!found->is_string()) malformed(where + ": \"" + name + "\" is not a string");
    return found->get_ref<const std::string&>();
}

// Exactly these members, so that a misspelt or foreign member is not silently ignored.
void require_members(const Json& object, std::initializer_list<const char*> names, const std::string& where) {
    if (!object.is_object()) malformed(where + " is not an object");
    for (const auto& [name, value] : object.items()) {
        if (std::find_if(names.begin(), names.end(), [&](const char* known) { return name == known; }) == names.end()) {
            malformed(where + " has an unknown member \"" + name + '"');
        }
    }
}

Action read_action(const Json& value, std::size_t index) {
    const std::string where = "action " + std::to_string(index);
    require_members(value, {"kind", "group", "user"}, where);
    const std::string& kind_text = text_member(value, "kind", where);
    const auto kind = action_kind_named(kind_text);
    if (!kind) malformed(where + ": unknown kind " + quote_escaped(kind_text));
    Action action{*kind, {}, {}};
    if (action_takes_group(*kind)) {
        action.group = text_member(value, "group", where);
    } else if (value.contains("group")) {
        malformed(where + ": " + kind_text + " takes no \"group\"");
    }
    if (action_takes_user(*kind)) {
        action.user = text_member(value, "user", where);
    } else if (value.contains("user")) {
        malformed(where + ": " + kind_text + " takes no \"user\"");
    }
    return action;
}

}  // namespace

std::string saved_plan_text(const SavedPlan& plan) {
    Json actions = Json::array();
    for (const auto& action : plan.actions) actions.push_back(action_json(action));
    const Json document{{"version", kFormatVersion},
                        {"url", plan.url},
                        {"file_hash", plan.file_hash},
                        {"fingerprint", plan.fingerprint},
                        {"actions", std::move(actions)}};
    try {
        return document.dump(2) + '\n';
    } catch (const Json::exception& error) {
        throw CoreError::invalid_data(std::string{"saved plan: "} + error.what());
    }
}

SavedPlan read_saved_plan(std::string_view text) {
    if (nests_deeper_than(text, kMaxDepth)) malformed("nested too deeply");
    Json document;
    try {
        document = Json::parse(text);
    } catch (const Json::parse_error& error) {
        malformed("not JSON (at byte " + std::to_string(error.byte) + ')');
    } catch (const Json::out_of_range&) {
        // A number too large for any type, such as 1e400: the library's own error would escape.
        malformed("a number is out of range");
    }
    require_members(document, {"version", "url", "file_hash", "fingerprint", "actions"}, "the document");
    const auto version = document.find("version");
    if (version == document.end() || !version->is_number_unsigned() ||
        version->get<std::uint64_t>() != kFormatVersion) {
        malformed("\"version\" is not " + std::to_string(kFormatVersion));
    }
    SavedPlan plan;
    plan.url = text_member(document, "url", "the document");
    plan.file_hash = text_member(document, "file_hash", "the document");
    plan.fingerprint = text_member(document, "fingerprint", "the document");
    if (!is_digest(plan.file_hash)) malformed("\"file_hash\" is not a SHA-256 digest in hex");
    if (!is_digest(plan.fingerprint)) malformed("\"fingerprint\" is not a SHA-256 digest in hex");
    const auto actions = document.find("actions");
    if (actions == document.end() || !actions->is_array()) malformed("\"actions\" is not an array");
    plan.actions.reserve(actions->size());
    for (const auto& value : *actions) {
        plan.actions.push_back(read_action(value, plan.actions.size()));
        // The order of the kinds is what keeps access from lapsing; a plan out of it was not
        // made here.
        if (plan.actions.size() > 1 && plan.actions.back().kind < plan.actions[plan.actions.size() - 2].kind) {
            malformed("action " + std::to_string(plan.actions.size() - 1) + " is out of order");
        }
    }
    return plan;
}

}  // namespace admin_cli
