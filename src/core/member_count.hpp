#pragma once
// The number of members of an aggregate, found as the most initialisers it accepts: lets a list
// written beside a struct be checked, at compile time, against the struct's members.

#include <cstddef>
#include <type_traits>

namespace admin_cli {
namespace member_count_detail {

// Converts to the type of whichever member it initialises. Only named where nothing is evaluated.
struct AnyMember {
    template <class Member>
    operator Member() const;
};

template <class Aggregate, class... Initialisers>
constexpr std::size_t count_members() {
    if constexpr (requires { Aggregate{Initialisers{}..., AnyMember{}}; })
        return count_members<Aggregate, Initialisers..., AnyMember>();
    else
        return sizeof...(Initialisers);
}

}  // namespace member_count_detail

// For aggregates without base classes or arrays; a member that is itself an aggregate counts as
// one, since each initialiser converts to it whole.
template <class Aggregate>
requires std::is_aggregate_v<Aggregate>
inline constexpr std::size_t member_count = member_count_detail::count_members<Aggregate>();

}  // namespace admin_cli
