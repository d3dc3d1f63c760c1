/*
 * Turns a SelectError value into one line of text for the operator, picking the wording by kind
 * and quoting the subject in it.
 */
#include "select/select_error.hpp"

namespace admin_cli {

std::string select_error_text(const SelectError& error) {
    switch (error.kind) {
    case SelectError::Kind::UnknownField:
        return "unknown field '" + error.subject + "'" +
               (error.suggestion.empty() ? "" : "; did you mean '" + error.suggestion + "'?");
    case SelectError::Kind::EmptyField:
        return "empty field name in '" + error.subject + "'";
    case SelectError::Kind::MalformedCondition:
        return "malformed condition '" + error.subject +
               "': expected FIELD=VALUE, FIELD!=VALUE, FIELD<WHEN or FIELD>WHEN";
    // For these kinds `suggestion` holds what the field takes, printed after the subject.
    case SelectError::Kind::BadComparison:
    case SelectError::Kind::BadValue:
        return "invalid condition '" + error.subject + "': " + error.suggestion;
    }
    // Reached only with a value outside the enumerators.
    return "invalid selection '" + error.subject + "'";
}

}  // namespace admin_cli
