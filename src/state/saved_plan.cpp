/*
 * Writes a plan as JSON and reads it back strictly. Reading goes through parse_strictly, which
 * checks the nesting and then lets the library's SAX parser drive a DocumentBuilder; the builder
 * fills a Json document and notes byte offsets. Reader then checks that document member by member
 * and turns any fault into a LocatedError with line and column. A hash over scope, acknowledged
 * guards and actions is stored on writing and computed again as the last check on reading. Both
 * sides use hashed_part, so a change to it makes plans already saved fail that check.
 */
#include "state/saved_plan.hpp"

#include "core/error.hpp"
#include "state/action_json.hpp"
#include "config/located_error.hpp"
#include "state/sha256_hex.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <map>
#include <optional>
#include <utility>

namespace admin_cli {
namespace {

using Json = nlohmann::json;

// 2: the scope, the acknowledged guards and the hash came in; a plan of version 1 carries
// none of them and cannot be judged again at apply.
constexpr std::uint64_t kFormatVersion = 2;

// A saved plan is three levels deep; anything much deeper is refused before it is parsed.
constexpr std::size_t kMaxDepth = 16;

// Counts open brackets outside strings, without matching their kinds, since the parser reports
// malformed text later. With a limit of 16, the 17th bracket open at once gives true.
bool nests_deeper_than(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (const char c : text) {
        if (in_string) {
            // The character after a backslash is skipped whatever it is, so an escaped quote does
            // not end the string and the second of two backslashes does not escape what follows.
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
            // The depth test on closing brackets keeps a stray one from wrapping the unsigned
            // count below zero.
            if (++depth > limit) return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

// The parser reads through this, so that each event knows how far into the text it is.
class CountingIterator {
  public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    // The counter belongs to the caller and is shared by all copies of the iterator, so the count
    // stays right when the parser copies or moves the one it was given. It must outlive the parse.
    CountingIterator(const char* at, std::size_t* consumed) : at_(at), consumed_(consumed) {}
    reference operator*() const { return *at_; }
    CountingIterator& operator++() {
        ++at_;
        ++*consumed_;
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const CountingIterator& other) const { return at_ == other.at_; }

  private:
    const char* at_;
    std::size_t* consumed_;
};

// The offset is a byte index from 0 into the whole text; Reader::malformed turns it into line and
// column.
struct Failure {
    std::size_t offset = 0;
    std::string text;
};

// Builds the document like the library's own reader, but refuses a member given twice (the
// library keeps the last, which may not be the one a reviewer read) and keeps where each
// top-level member and each action begins.
class DocumentBuilder {
  public:
    DocumentBuilder(std::string_view text, const std::size_t* consumed) : text_(text), consumed_(consumed) {}

    // Each event returns true to go on or false to stop the parser; false comes only from fail(),
    // so a stopped parse has its reason in `failure`.
    bool null() { return put(Json{}); }
    bool boolean(bool value) { return put(Json(value)); }
    bool number_integer(Json::number_integer_t value) { return put(Json(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return put(Json(value)); }
    bool number_float(Json::number_float_t value, const std::string&) { return put(Json(value)); }
    bool string(std::string& value) { return put(Json(std::move(value))); }
    bool binary(Json::binary_t&) { return fail(here(), "binary value"); }
    bool start_object(std::size_t) { return open(Json::object()); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(std::string& name) {
        Json& object = *stack_.back();
        const std::size_t at = key_start();
        // Must come before the lookup by operator[] below, which inserts the name and would make
        // every member look like a duplicate.
        if (object.contains(name)) return fail(at, "member " + quote_escaped(name) + " given twice");
        // A stack of one means the key belongs to the outermost object. Keys of nested objects
        // leave top_member_ alone, so it still names the top-level member being filled.
        if (stack_.size() == 1) {
            top_member_ = name;
            member_offsets.emplace(name, at);
        }
        // Creates a null placeholder and remembers it; the next value event overwrites it through
        // slot_.
        slot_ = &object[name];
        return true;
    }
    bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& error) {
        // The library counts the bytes read, so the offending byte is one before; a position of 0
        // stays 0.
        const std::size_t at = position > 0 ? position - 1 : 0;
        // 406 is the library's id for a number too large to represent, such as 1e999. It is valid
        // JSON, so it gets a text of its own.
        if (error.id == 406) return fail(at, "number out of range: " + quote_escaped(token));
        const std::string what = error.what();
        const std::size_t bracket = what.find(']');
        const std::size_t colon = what.find(": ", bracket == std::string::npos ? 0 : bracket);
        std::string detail = colon != std::string::npos     ? what.substr(colon + 2)
                             : bracket != std::string::npos ? what.substr(bracket + 2)
                                                            : what;
        return fail(at, "not JSON: " + detail);
    }

    Json document;
    std::optional<Failure> failure;
    std::map<std::string, std::size_t> member_offsets;  // top-level members
    // One offset per element of "actions", in the same order, so that an index into the array is
    // also an index here.
    std::vector<std::size_t> action_offsets;

  private:
    // The last byte read. For an object or array that is its opening bracket, because the start
    // event comes before anything further is read.
    std::size_t here() const { return *consumed_ > 0 ? *consumed_ - 1 : 0; }
    // The opening quote of the key just read, whose closing quote is the last byte read.
    std::size_t key_start() const {
        std::size_t at = here();
        while (at > 0) {
            --at;
            // A quote within a key has a backslash before it, whereas the opening one follows a
            // brace, comma or white space. In {"a\"b":1} the walk starts at offset 6, passes the
            // quote at 4 and stops at 1.
            if (text_[at] == '"' && (at == 0 || text_[at - 1] != '\\')) return at;
        }
        return at;
    }
    bool fail(std::size_t offset, std::string text) {
        // The first failure wins, as it is the nearest to the cause.
        if (!failure) failure = Failure{offset, std::move(text)};
        return false;
    }
    // Stores a value where the parse now stands (the root, the end of the open array, or the slot
    // of the last key) and returns its address, so that a container can be filled in place.
    Json* place(Json value) {
        if (stack_.empty()) {
            document = std::move(value);
            return &document;
        }
        Json& top = *stack_.back();
        if (top.is_array()) {
            // Two open containers with "actions" as the current top-level member mean the array
            // itself is on top. An action's own contents lie deeper and are not recorded.
            if (stack_.size() == 2 && top_member_ == "actions") action_offsets.push_back(here());
            top.push_back(std::move(value));
            return &top.back();
        }
        *slot_ = std::move(value);
        return slot_;
    }
    bool put(Json value) {
        place(std::move(value));
        return true;
    }
    bool open(Json value) {
        // The stacked pointers stay valid although arrays move their elements when they grow: a
        // parent gets its next element only after the child on top of it has closed.
        stack_.push_back(place(std::move(value)));
        return true;
    }
    bool close() {
        stack_.pop_back();
        return true;
    }

    std::string_view text_;
    // Points to a local of parse_strictly, so here() and key_start() may be used only during the
    // parse. Afterwards just the public fields are read.
    const std::size_t* consumed_;
    std::vector<Json*> stack_;
    Json* slot_ = nullptr;
    std::string top_member_;
};

// What the hash covers, in one canonical form.
std::string hashed_part(const Json& scope, const Json& acknowledged, const Json& actions) {
    // Json keeps object members sorted by name and the dump has no white space, so layout and
    // member order in the file do not affect the hash, while the order of array entries does. The
    // strict handler throws a Json exception on text that is not UTF-8.
    const Json covered{{"scope", scope}, {"acknowledged", acknowledged}, {"actions", actions}};
    return sha256_hex(covered.dump(-1, ' ', false, Json::error_handler_t::strict));
}

Json scope_json(const ManagedScope& scope) {
    return Json{{"groups", scope.groups}, {"service_users", scope.service_users}};
}

class Reader {
  public:
    Reader(std::string_view text, DocumentBuilder& built) : text_(text), built_(built) {}

    // Does not return, which lets the checks below use a value right after testing it.
    [[noreturn]] void malformed(std::size_t offset, const std::string& what) const {
        const TextPosition at = position_in(text_, offset);
        throw LocatedError(
            "saved plan, line " + std::to_string(at.line) + ", column " + std::to_string(at.column) + ": " + what,
            at.line, at.column);
    }
    [[noreturn]] void malformed_member(const char* name, const std::string& what) const {
        const auto found = built_.member_offsets.find(name);
        malformed(found == built_.member_offsets.end() ? 0 : found->second, what);
    }

    // The reference points into the builder's document and lives as long as the builder does.
    const Json& member(const char* name) const {
        const auto found = built_.document.find(name);
        if (found == built_.document.end()) malformed(0, std::string{"the document has no \""} + name + '"');
        return *found;
    }

    const std::string& text_member(const char* name) const {
        const Json& value = member(name);
        if (!value.is_string()) malformed_member(name, std::string{'"'} + name + "\" is not a string");
        return value.get_ref<const std::string&>();
    }

    // Entries have no offsets of their own, so a bad one is reported at the offset passed in: a
    // number in the scope's groups is shown at the "scope" key.
    std::vector<std::string> text_list(const Json& value, const char* name, std::size_t offset) const {
        if (!value.is_array()) malformed(offset, std::string{'"'} + name + "\" is not an array of strings");
        std::vector<std::string> out;
        out.reserve(value.size());
        for (const auto& entry : value) {
            if (!entry.is_string()) malformed(offset, std::string{'"'} + name + "\" is not an array of strings");
            out.push_back(entry.get<std::string>());
        }
        return out;
    }

    // Exactly these members, so that a misspelt or foreign member is not silently ignored.
    void require_members(const Json& object, std::initializer_list<const char*> names, const std::string& where,
                         std::size_t offset) const {
        // Refuses unknown names only. An absent member is caught where it is read: in member(), in
        // the `text` lambda of action(), or by the test on "scope".
        if (!object.is_object()) malformed(offset, where + " is not an object");
        for (const auto& [name, value] : object.items()) {
            if (std::find_if(names.begin(), names.end(), [&](const char* known) { return name == known; }) ==
                names.end()) {
                // Only top-level members have recorded offsets, and `where` decides whether to
                // look there, so the caller must pass exactly "the document" for it. An unknown
                // member inside an action is reported at the start of that action.
                const auto at =
                    where == "the document" ? built_.member_offsets.find(name) : built_.member_offsets.end();
                malformed(at == built_.member_offsets.end() ? offset : at->second,
                          where + " has an unknown member " + quote_escaped(name));
            }
        }
    }

    // The kind is read first because it decides the rest: a field it takes must be there as a
    // string, and one it does not take must be absent, even if empty.
    Action action(const Json& value, std::size_t index) const {
        const std::size_t offset = index < built_.action_offsets.size() ? built_.action_offsets[index] : 0;
        const std::string where = "action " + std::to_string(index);
        require_members(value, {"kind", "group", "user"}, where, offset);
        const auto text = [&](const char* name) -> const std::string& {
            const auto found = value.find(name);
            if (found == value.end()) malformed(offset, where + " has no \"" + name + '"');
            if (!found->is_string()) malformed(offset, where + ": \"" + name + "\" is not a string");
            return found->get_ref<const std::string&>();
        };
        const std::string& kind_text = text("kind");
        const auto kind = action_kind_named(kind_text);
        if (!kind) malformed(offset, where + ": unknown kind " + quote_escaped(kind_text));
        Action out{*kind, {}, {}};
        if (action_takes_group(*kind)) {
            out.group = text("group");
        } else if (value.contains("group")) {
            malformed(offset, where + ": " + kind_text + " takes no \"group\"");
        }
        if (action_takes_user(*kind)) {
            out.user = text("user");
        } else if (value.contains("user")) {
            malformed(offset, where + ": " + kind_text + " takes no \"user\"");
        }
        return out;
    }

  private:
    std::string_view text_;
    DocumentBuilder& built_;
};

// 32 bytes as 64 lowercase hex digits; uppercase is refused.
bool is_digest(std::string_view text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(),
                                            [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Reports bad text through `failure` instead of throwing, and the document may then be half built,
// so callers must look at `failure` before the document.
DocumentBuilder parse_strictly(std::string_view text) {
    std::size_t consumed = 0;
    DocumentBuilder built{text, &consumed};
    if (nests_deeper_than(text, kMaxDepth)) {
        built.failure = Failure{0, "nested too deeply"};
        return built;
    }
    try {
        // The parser's result is not needed, as `failure` tells the same and why. By default the
        // library also refuses anything but white space after the document.
        Json::sax_parse(CountingIterator{text.data(), &consumed},
                        CountingIterator{text.data() + text.size(), &consumed}, &built);
    } catch (const Json::exception& error) {  // the library's own checks, such as invalid UTF-8
        if (!built.failure) built.failure = Failure{consumed > 0 ? consumed - 1 : 0, error.what()};
    }
    return built;
}

}  // namespace

namespace {

Json actions_json(const SavedPlan& plan) {
    Json actions = Json::array();
    for (const auto& action : plan.actions) actions.push_back(action_json(action));
    return actions;
}

}  // namespace

// Gives the same value that saved_plan_text stores as "actions_hash". Names that are not UTF-8 let
// the library's exception through here, while saved_plan_text turns it into a CoreError.
std::string saved_plan_actions_hash(const SavedPlan& plan) {
    return hashed_part(scope_json(plan.scope), plan.acknowledged, actions_json(plan));
}

std::string saved_plan_text(const SavedPlan& plan) {
    const Json actions = actions_json(plan);
    const Json scope = scope_json(plan.scope);
    const Json acknowledged = plan.acknowledged;
    // Hashing and the final dump both throw on invalid UTF-8, so both sit inside the try.
    try {
        const Json document{{"version", kFormatVersion},
                            {"url", plan.url},
                            {"file_hash", plan.file_hash},
                            {"fingerprint", plan.fingerprint},
                            {"scope", scope},
                            {"acknowledged", acknowledged},
                            {"actions", actions},
                            {"actions_hash", hashed_part(scope, acknowledged, actions)}};
        return document.dump(2) + '\n';
    } catch (const Json::exception& error) {
        throw CoreError::invalid_data(std::string{"saved plan: "} + error.what());
    }
}

SavedPlan read_saved_plan(std::string_view text) {
    DocumentBuilder built = parse_strictly(text);
    const Reader read{text, built};
    // Must come first: after a failed parse the checks below would blame missing members instead
    // of the real cause.
    if (built.failure) read.malformed(built.failure->offset, built.failure->text);
    const Json& document = built.document;
    read.require_members(
        document, {"version", "url", "file_hash", "fingerprint", "scope", "acknowledged", "actions", "actions_hash"},
        "the document", 0);
    const Json& version = read.member("version");
    // Tested before the other members are read, so that a version 1 plan without "scope" is told
    // about its version, not about the missing member. The type test refuses "2" and 2.0 as well.
    if (!version.is_number_unsigned() || version.get<std::uint64_t>() != kFormatVersion) {
        read.malformed_member("version", "\"version\" is not " + std::to_string(kFormatVersion) +
                                             " (a plan saved by another version: make the plan again)");
    }
    SavedPlan plan;
    plan.url = read.text_member("url");
    plan.file_hash = read.text_member("file_hash");
    plan.fingerprint = read.text_member("fingerprint");
    if (!is_digest(plan.file_hash)) read.malformed_member("file_hash", "\"file_hash\" is not a SHA-256 digest in hex");
    if (!is_digest(plan.fingerprint))
        read.malformed_member("fingerprint", "\"fingerprint\" is not a SHA-256 digest in hex");

    const Json& scope = read.member("scope");
    // member() has already thrown if "scope" is absent, so this lookup finds an entry and does not
    // insert one at offset 0.
    const std::size_t scope_at = built.member_offsets["scope"];
    read.require_members(scope, {"groups", "service_users"}, "\"scope\"", scope_at);
    // Needed before the lookups below, since operator[] on a const Json requires the key to exist.
    if (!scope.contains("groups") || !scope.contains("service_users"))
        read.malformed(scope_at, "\"scope\" needs \"groups\" and \"service_users\"");
    plan.scope.groups = read.text_list(scope["groups"], "groups", scope_at);
    plan.scope.service_users = read.text_list(scope["service_users"], "service_users", scope_at);
    if (!std::is_sorted(plan.scope.groups.begin(), plan.scope.groups.end()) ||
        !std::is_sorted(plan.scope.service_users.begin(), plan.scope.service_users.end()))
        read.malformed(scope_at, "\"scope\" is not in byte order");
    const Json& acknowledged = read.member("acknowledged");
    plan.acknowledged = read.text_list(acknowledged, "acknowledged", built.member_offsets["acknowledged"]);

    const Json& actions = read.member("actions");
    if (!actions.is_array()) read.malformed_member("actions", "\"actions\" is not an array");
    plan.actions.reserve(actions.size());
    for (const auto& value : actions) {
        const std::size_t index = plan.actions.size();
        plan.actions.push_back(read.action(value, index));
        // The order of the kinds is what keeps access from lapsing; a plan out of it was not
        // made here.
        if (index > 0 && plan.actions[index].kind < plan.actions[index - 1].kind) {
            read.malformed(built.action_offsets[index], "action " + std::to_string(index) + " is out of order");
        }
    }
    const std::string& hash = read.text_member("actions_hash");
    // Hashes the parsed values, not the raw text, so a reformatted file still matches and a
    // changed name, an added guard word or a dropped action does not. Coming last, it leaves
    // faults of form to the checks above, which can point at the exact place.
    if (hash != hashed_part(scope, acknowledged, actions)) {
        read.malformed_member("actions_hash",
                              "\"actions_hash\" does not match the actions, scope and acknowledged guards: the plan "
                              "was edited or cut short; make it again with plan --out");
    }
    return plan;
}

// A loose test of shape: with exceptions off, text that is not JSON gives a discarded value, which
// is no object, hence false. A plan with another version or a wrong hash still gives true, and
// read_saved_plan is what refuses it with a reason.
bool looks_like_saved_plan(std::string_view text) {
    const Json document = Json::parse(text, nullptr, false);
    return document.is_object() && document.contains("version") && document.contains("fingerprint") &&
           document.contains("actions");
}

}  // namespace admin_cli
