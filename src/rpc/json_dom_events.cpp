/*
 * Converts between JSON trees and streams of events, in both directions. The builder takes events
 * and grows a tree, keeping a stack of pointers to the containers still open, the innermost last;
 * replay walks a finished tree and emits the matching events. Start and end events have to
 * balance, since the builder pops its stack unchecked.
 */
#include "rpc/json_dom_events.hpp"

namespace admin_cli {

using nlohmann::json;

std::string_view type_name(const JsonScalar& value) {
    switch (value.type) {
    case JsonScalar::Type::Null:
        return "null";
    case JsonScalar::Type::Boolean:
        return "boolean";
    case JsonScalar::Type::String:
        return "string";
    default:
        return "number";
    }
}

void JsonValueBuilder::restart() {
    root_ = json{};
    open_.clear();
}

json& JsonValueBuilder::place(json value) {
    if (open_.empty()) {
        root_ = std::move(value);
        return root_;
    }
    json& parent = *open_.back();
    if (parent.is_array()) {
        // Growing the array may move its elements, yet no pointer in open_ breaks: earlier
        // siblings were popped when they ended.
        parent.push_back(std::move(value));
        return parent.back();
    }
    // A repeated key finds its old slot, so the last value wins.
    json& slot = parent[key_];
    slot = std::move(value);
    return slot;
}

void JsonValueBuilder::scalar(const JsonScalar& value) {
    switch (value.type) {
    case JsonScalar::Type::Null:
        place(nullptr);
        break;
    case JsonScalar::Type::Boolean:
        place(value.boolean);
        break;
    case JsonScalar::Type::Integer:
        place(value.integer);
        break;
    case JsonScalar::Type::Unsigned:
        place(value.unsigned_integer);
        break;
    case JsonScalar::Type::Float:
        place(value.floating);
        break;
    case JsonScalar::Type::String:
        // Moves the text out of the caller's string, whose contents must not be relied on
        // afterwards.
        place(std::move(*value.text));
        break;
    }
}

void JsonValueBuilder::start_object() {
    open_.push_back(&place(json::object()));
}
void JsonValueBuilder::key(std::string& name) {
    // One key is enough for any depth: place uses it before a nested object can overwrite it.
    key_ = std::move(name);
}
void JsonValueBuilder::end_object() {
    open_.pop_back();
}
void JsonValueBuilder::start_array() {
    open_.push_back(&place(json::array()));
}
void JsonValueBuilder::end_array() {
    open_.pop_back();
}

// For a string the scalar points at text, so text has to outlive it.
JsonScalar scalar_of(const json& value, std::string& text) {
    JsonScalar scalar;
    switch (value.type()) {
    case json::value_t::boolean:
        scalar.type = JsonScalar::Type::Boolean;
        scalar.boolean = value.get<bool>();
        break;
    case json::value_t::number_integer:
        scalar.type = JsonScalar::Type::Integer;
        scalar.integer = value.get<std::int64_t>();
        break;
    case json::value_t::number_unsigned:
        scalar.type = JsonScalar::Type::Unsigned;
        scalar.unsigned_integer = value.get<std::uint64_t>();
        break;
    case json::value_t::number_float:
        scalar.type = JsonScalar::Type::Float;
        scalar.floating = value.get<double>();
        break;
    case json::value_t::string:
        scalar.type = JsonScalar::Type::String;
        text = value.get<std::string>();
        scalar.text = &text;
        break;
    default:
        break;
    }
    return scalar;
}

// Walks with its own stack instead of recursion, so deep nesting does not use up the call stack.
// An object whose key a holds the array [1] gives start_object, key, start_array, scalar,
// end_array, end_object.
void replay(const json& value, JsonEvents& events) {
    // Each entry is a container being walked and the position of its next child.
    struct Open {
        const json* container;
        json::const_iterator next;
    };
    std::vector<Open> open;
    std::string name;
    auto visit = [&](const json& item) {
        if (item.is_structured()) {
            item.is_object() ? events.start_object() : events.start_array();
            open.push_back({&item, item.begin()});
            return;
        }
        events.scalar(scalar_of(item, name));
    };
    visit(value);
    while (!open.empty()) {
        Open& top = open.back();
        if (top.next == top.container->end()) {
            // Read before the pop, which leaves top dangling.
            const bool object = top.container->is_object();
            open.pop_back();
            object ? events.end_object() : events.end_array();
            continue;
        }
        // Stepped forward before visit, which may grow open and so invalidate top.
        auto child = top.next++;
        if (top.container->is_object()) {
            name = child.key();
            events.key(name);
        }
        visit(*child);
    }
}

}  // namespace admin_cli
