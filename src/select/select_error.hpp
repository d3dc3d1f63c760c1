#pragma once
// Why a selection typed on the command line cannot be used, as values; the usage error's text
// is made from them once, at the edge.

#include <string>
#include <string_view>

namespace admin_cli {

struct SelectError {
    enum class Kind {
        UnknownField,        // `subject` is the name; `suggestion` a near field name, or empty
        EmptyField,          // an empty name in --columns or --sort-by
        MalformedCondition,  // `subject` is the expression: no field or no comparison in it
        BadComparison,       // `subject` is the expression: the comparison does not fit the field's kind
        BadValue,            // `subject` is the expression: the value is no date, age or number
    };
    Kind kind;
    std::string subject;
    std::string suggestion;  // for UnknownField; for the others, what the field takes
    friend bool operator==(const SelectError&, const SelectError&) = default;
};

std::string select_error_text(const SelectError& error);

}  // namespace admin_cli
