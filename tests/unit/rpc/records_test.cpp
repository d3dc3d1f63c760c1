#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "rpc/records.hpp"

namespace admin_cli {

// Field lists that disagree with their structs, which the records' compile-time check refuses.
struct MissingField {
    std::string name;
    std::string url;
};
struct RepeatedField {
    std::string name;
    std::string url;
};
struct ExtraField {
    std::string name;
};

template <>
inline constexpr auto record_fields<MissingField> = std::tuple{field<member_kind::Text>("name", &MissingField::name)};
template <>
inline constexpr auto record_fields<RepeatedField> = std::tuple{field<member_kind::Text>("name", &RepeatedField::name),
                                                                field<member_kind::Text>("url", &RepeatedField::name)};
template <>
inline constexpr auto record_fields<ExtraField> = std::tuple{field<member_kind::Text>("name", &ExtraField::name),
                                                             field<member_kind::Text>("alias", &ExtraField::name)};

static_assert(!fields_cover_members<MissingField>());
static_assert(!fields_cover_members<RepeatedField>());
static_assert(!fields_cover_members<ExtraField>());

static_assert(member_count<UserInfo> == 6);
static_assert(member_count<Duration> == 2);
static_assert(member_count<Empty> == 0);

namespace {

// The dispatch by index reaches each field, and only that one.
TEST(RecordFields, VisitFieldReachesTheFieldOfEachIndex) {
    for (std::size_t index = 0; index < field_count<AdminAppView>; ++index) {
        std::size_t visits = 0;
        std::string_view name;
        visit_field<AdminAppView>(index, [&](const auto& field) {
            ++visits;
            name = field.name;
        });
        std::size_t position = 0;
        std::string_view expected;
        for_each_field<AdminAppView>([&](const auto& field) {
            if (position++ == index) expected = field.name;
        });
        EXPECT_EQ(visits, 1u) << index;
        EXPECT_EQ(name, expected) << index;
    }
    std::size_t visits = 0;
    visit_field<AdminAppView>(field_count<AdminAppView>, [&](const auto&) { ++visits; });
    EXPECT_EQ(visits, 0u) << "an index past the last field visits nothing";
}

}  // namespace
}  // namespace admin_cli
