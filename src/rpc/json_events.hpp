#pragma once
// The events of one JSON value as a streaming parser reports them, so that a reply's result can
// be decoded while it is read, without a document tree in between.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace admin_cli {

// One JSON value that is not a container. Non-negative integers arrive as Unsigned, negative
// ones as Integer, everything else numeric as Float (as the parser classifies them).
struct JsonScalar {
    enum class Type { Null, Boolean, Integer, Unsigned, Float, String };
    Type type = Type::Null;
    bool boolean = false;
    std::int64_t integer = 0;
    std::uint64_t unsigned_integer = 0;
    double floating = 0;
    std::string* text = nullptr;  // for String; the receiver may move from it
};

// The type's name as error messages show it: "null", "boolean", "number", "string".
std::string_view type_name(const JsonScalar& value);
inline constexpr std::string_view kObjectName = "object";
inline constexpr std::string_view kArrayName = "array";

// Receives the events of one value. Receivers record their own failures and report them when
// asked for their result, so that a malformed body can still be told apart first.
class JsonEvents {
  public:
    virtual ~JsonEvents() = default;
    // Forgets everything received: a later member of the same name replaces an earlier one.
    virtual void restart() = 0;
    // The size of the text the events come from, before the first event; a receiver may size
    // its storage from it.
    virtual void expect_bytes(std::size_t /*bytes*/) {}
    virtual void scalar(const JsonScalar& value) = 0;
    virtual void start_object() = 0;
    virtual void key(std::string& name) = 0;
    virtual void end_object() = 0;
    virtual void start_array() = 0;
    virtual void end_array() = 0;
};

}  // namespace admin_cli
