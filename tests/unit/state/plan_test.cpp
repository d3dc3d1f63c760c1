// Plans as tables of live and desired states: the actions in the order they run, what is kept,
// likely renames, the guards, and the files that cannot be planned at all.
#include "state/plan.hpp"
#include "state/live_checks.hpp"
#include "state/state_file.hpp"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

namespace admin_cli {

// GoogleTest finds `PrintTo` through the argument's namespace, so these overloads stand in
// `admin_cli` itself; inside the unnamed namespace below they would not be found and a mismatch
// would be printed as raw bytes.
void PrintTo(const RenameMark& mark, std::ostream* out) {
    *out << (mark.is_group ? "group " : "service user ") << mark.from << " -> " << mark.to
         << (mark.reason == RenameReason::CaseOnly        ? " (case)"
             : mark.reason == RenameReason::Normalization ? " (normalization)"
                                                          : " (members)");
}

void PrintTo(const Guard& guard, std::ostream* out) {
    *out << guard_text(guard);
}

// A dash stands for a member without a suggestion.
void PrintTo(const MissingMember& member, std::ostream* out) {
    *out << member.name << " in " << member.group << " ~ " << member.suggestion.value_or("-");
}

namespace {

using Names = std::vector<std::string>;

struct LiveGroup {
    std::string name;
    Names members;
};

struct Live {
    Names regular = {};
    Names service = {};
    std::vector<LiveGroup> groups = {};
    // Borrows `LiveGroup`: `name` is the app and `members` are group names, not users.
    std::vector<LiveGroup> apps = {};  // an app and the groups it allows

    // Nothing is sorted or merged: regular users come first, then service users, and a name given
    // twice yields two entries, which the test of duplicate lists relies on.
    LiveState state() const {
        LiveState live;
        for (const auto& login : regular) live.users.push_back({login, 1, UserKind::Reg, {}, {}, {}});
        for (const auto& login : service) live.users.push_back({login, 1, UserKind::Svc, {}, {}, {}});
        for (const auto& group : groups) live.groups.push_back({group.name, group.members});
        for (const auto& app : apps) live.apps.push_back({app.name, {}, false, false, {}, {}, app.members, false});
        return live;
    }
};

// "+g G", "+s U", "+m G U", "-m G U", "-s U", "-g G": short enough to read a plan at a glance.
std::string short_form(const Action& action) {
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // here when a kind is added.
    switch (action.kind) {
    case ActionKind::CreateGroup:
        return "+g " + action.group;
    case ActionKind::CreateServiceUser:
        return "+s " + action.user;
    case ActionKind::AddMember:
        return "+m " + action.group + ' ' + action.user;
    case ActionKind::RemoveMember:
        return "-m " + action.group + ' ' + action.user;
    case ActionKind::DeleteServiceUser:
        return "-s " + action.user;
    case ActionKind::DeleteGroup:
        return "-g " + action.group;
    case ActionKind::LockUser:
    case ActionKind::InvalidateUser:
    case ActionKind::DeleteUser:
        break;  // offboarding's, never planned
    }
    // Matches no expected entry, so an offboarding action in a plan fails the comparison.
    return "?";
}

Names short_forms(const Plan& plan) {
    Names out;
    for (const auto& action : plan.actions) out.push_back(short_form(action));
    return out;
}

// The file goes through the real reader, so cases are written in the syntax a state file has, and
// a typing mistake in one surfaces as an exception rather than an odd plan.
Plan plan_of(const Live& live, const std::string& file, PlanOptions options = {}) {
    return compute_plan(live.state(), read_state_text(file), options);
}

// The kept lists name live objects that the file does not declare and the plan does not delete.
struct ActionCase {
    std::string what;
    Live live;
    std::string file;
    PlanOptions options;
    Names actions;
    Names kept_groups;
    Names kept_service_users;
};

TEST(Plan, ActionsKeptObjectsAndOrder) {
    // Options read prune, then force. Actions run by kind in the order of the six-kinds case, then
    // by group and user in byte order: `Z` is 0x5A, `a` is 0x61 and the accented letter starts
    // with 0xC3, so they sort that way. A membership that ends because its group or service user
    // is deleted gets no removal of its own, as with `ci-old` in `ops`. `ci-a` matches the prune
    // pattern but is spared for being named as a member, and is listed as kept.
    const ActionCase cases[] = {
        {"nothing anywhere", {}, "", {}, {}, {}, {}},
        {"the state already holds",
         {{"alice"}, {"ci"}, {{"ops", {"ci", "alice"}}}},
         "service_users = [\"ci\"]\n[groups.ops]\nmembers = [\"alice\", \"ci\"]\n",
         {},
         {},
         {},
         {}},
        {"creates, and members after their group and user",
         {{"alice"}, {}, {}},
         "service_users = [\"ci\"]\n[groups.ops]\nmembers = [\"ci\", \"alice\"]\n",
         {},
         {"+g ops", "+s ci", "+m ops alice", "+m ops ci"},
         {},
         {}},
        {"an exact list removes the rest",
         {{"alice", "bob", "carol"}, {}, {{"ops", {"bob", "alice", "carol"}}}},
         "[groups.ops]\nmembers = [\"alice\"]\n",
         {},
         {"-m ops bob", "-m ops carol"},
         {},
         {}},
        {"exclusive = false only adds",
         {{"alice", "bob", "carol"}, {}, {{"ops", {"bob"}}}},
         "[groups.ops]\nmembers = [\"alice\"]\nexclusive = false\n",
         {},
         {"+m ops alice"},
         {},
         {}},
        {"without --prune every object outside the file is kept",
         {{"alice"}, {"ci-old", "manual"}, {{"team-a", {"alice"}}, {"other", {}}}},
         "[prune]\ngroups = [\"*\"]\nservice_users = [\"*\"]\n[groups.ops]\nmembers = []\n",
         {},
         {"+g ops"},
         {"other", "team-a"},
         {"ci-old", "manual"}},
        {"--prune deletes what [prune] matches, and no membership of it one by one",
         {{"alice"},
          {"ci-old", "ci-keep", "manual"},
          {{"team-a", {"alice"}}, {"team-b", {}}, {"other", {"ci-old"}}, {"ops", {"alice", "ci-old"}}}},
         "service_users = [\"ci-keep\"]\n[groups.ops]\nmembers = [\"alice\"]\n"
         "[prune]\ngroups = [\"team-*\"]\nservice_users = [\"ci-*\"]\n",
         {true, false},
         {"-s ci-old", "-g team-a", "-g team-b"},
         {"other"},
         {"manual"}},
        {"a service user the file names as a member is not pruned",
         {{}, {"ci-a", "ci-b"}, {{"ops", {}}}},
         "[groups.ops]\nmembers = [\"ci-a\"]\n[prune]\nservice_users = [\"ci-*\"]\n",
         {true, false},
         {"+m ops ci-a", "-s ci-b"},
         {},
         {"ci-a"}},
        {"the six kinds in their order",
         {{"alice", "bob"}, {"old-bot"}, {{"ops", {"bob"}}, {"gone", {"alice"}}}},
         "service_users = [\"new-bot\"]\n[groups.ops]\nmembers = [\"alice\", \"new-bot\"]\n"
         "[groups.fresh]\nmembers = [\"bob\"]\n[prune]\ngroups = [\"gone\"]\nservice_users = [\"old-bot\"]\n",
         {true, false},
         {"+g fresh", "+s new-bot", "+m fresh bob", "+m ops alice", "+m ops new-bot", "-m ops bob", "-s old-bot",
          "-g gone"},
         {},
         {}},
        {"names in byte order, case and non-ASCII included",
         {{"b", "B", "\xc3\xa9", "a"}, {}, {}},
         "[groups.\"\xc3\xa9\"]\nmembers = [\"b\"]\n[groups.a]\nmembers = [\"\xc3\xa9\", \"B\", \"a\"]\n"
         "[groups.Z]\nmembers = []\n",
         {},
         {"+g Z", "+g a", "+g \xc3\xa9", "+m a B", "+m a a", "+m a \xc3\xa9", "+m \xc3\xa9 b"},
         {},
         {}},
    };
    for (const auto& c : cases) {
        const Plan plan = plan_of(c.live, c.file, c.options);
        EXPECT_EQ(short_forms(plan), c.actions) << c.what;
        EXPECT_EQ(plan.kept_groups, c.kept_groups) << c.what;
        EXPECT_EQ(plan.kept_service_users, c.kept_service_users) << c.what;
    }
}

TEST(Plan, ExportedOddNamesPlanNoChange) {
    const Live live{{"", "a b", "x.y", "q\"t", "A", "\xe2\x80\xae"},
                    {"svc \\ 1"},
                    {{"", {"", "a b"}}, {"x.y", {"q\"t", "svc \\ 1"}}, {"\t", {"\xe2\x80\xae"}}}};
    const std::string file =
        "service_users = [\"svc \\\\ 1\"]\n"
        "[groups.\"\"]\nmembers = [\"a b\", \"\"]\n"
        "[groups.\"x.y\"]\nmembers = [\"svc \\\\ 1\", \"q\\\"t\"]\n"
        "[groups.\"\\t\"]\nmembers = [\"\\u202E\"]\n";
    EXPECT_EQ(short_forms(plan_of(live, file)), Names{});
}

TEST(Plan, MissingMembersAndRegularUsersAreRefusedTogether) {
    // `dave` is regular here while the file declares him as a service user, a refusal of its own
    // that has to arrive together with the missing members.
    const Live live{{"alice", "Bob", "carol", "dave"}, {"ci"}, {}};
    const std::string file =
        "service_users = [\"ci\", \"dave\", \"deploy-bot\"]\n"
        "[groups.b]\nmembers = [\"zed\", \"deploy-bto\"]\n"
        "[groups.a]\nmembers = [\"alice\", \"bob\", \"caro1\", \"zed\", \"x\"]\n";
    try {
        plan_of(live, file);
        FAIL() << "planned";
    } catch (const PlanRefused& refused) {
        // Sorted by name, whatever the group: `deploy-bto` of group `b` falls between names of
        // `a`. `zed` is missing from both groups but appears once, under `a`, the first by name
        // although `b` is written first.
        const std::vector<MissingMember> missing{
            {"bob", "a", "Bob"},
            {"caro1", "a", "carol"},
            {"deploy-bto", "b", "deploy-bot"},  // a declared service user counts as a name
            {"x", "a", std::nullopt},           // two edits would change all of it
            {"zed", "a", std::nullopt},
        };
        EXPECT_EQ(refused.missing(), missing);
        // Kept apart from the missing members, because the name does exist and its kind is what is
        // wrong.
        EXPECT_EQ(refused.regular_users(), Names{"dave"});
        EXPECT_EQ(refused.kind(), ErrorKind::Failed);
        EXPECT_EQ(refused.text(),
                  "the state file cannot be planned; members neither on the gateway nor in service_users: "
                  "`bob` (in group `a`; did you mean `Bob`?), `caro1` (in group `a`; did you mean `carol`?), "
                  "`deploy-bto` (in group `b`; did you mean `deploy-bot`?), `x` (in group `a`), `zed` (in group `a`); "
                  "service_users that are regular users on the gateway: `dave`");
    }
}

TEST(Plan, AMissingMemberInAnotherUnicodeFormIsToldApart) {
    const Live live{{"caf\xc3\xa9"}, {}, {}};
    try {
        plan_of(live, "[groups.g]\nmembers = [\"cafe\xcc\x81\"]\n");
        FAIL() << "planned";
    } catch (const PlanRefused& refused) {
        // The file has `e` plus a combining accent, the gateway one precomposed letter: equal on
        // screen, different in bytes. The live spelling is offered as the suggestion.
        EXPECT_EQ(refused.missing(), (std::vector<MissingMember>{{"cafe\xcc\x81", "g", "caf\xc3\xa9"}}));
        // Escaping just the combining accent makes the two names differ visibly in the message.
        EXPECT_EQ(refused.text(),
                  "the state file cannot be planned; members neither on the gateway nor in service_users: "
                  "`cafe\\u{301}` (in group `g`; did you mean `caf\xc3\xa9`?)");
    }
}

TEST(Plan, AMemberThatIsNotAUserStaysPresent) {
    // `ghost` is listed in `ops` but is no user, so naming it there asks for nothing new and
    // cannot be refused as missing.
    const Live live{{"alice"}, {}, {{"ops", {"alice", "ghost"}}, {"dev", {"alice"}}}};
    EXPECT_EQ(short_forms(plan_of(live, "[groups.ops]\nmembers = [\"alice\", \"ghost\"]\n")), Names{});
    // With an exact list that leaves it out, the stray entry is removed like an ordinary member.
    EXPECT_EQ(short_forms(plan_of(live, "[groups.ops]\nmembers = [\"alice\"]\n")), Names{"-m ops ghost"});
    // Present in its own group only: elsewhere it is still a missing member.
    EXPECT_THROW(plan_of(live, "[groups.dev]\nmembers = [\"ghost\"]\n"), PlanRefused);
}

TEST(Plan, LiveListsNamingSomethingTwiceAreRefused) {
    // The same login as a regular and as a service user. The file is empty, so the refusal comes
    // from the live lists alone.
    Live live{{"alice"}, {"alice"}, {}};
    EXPECT_THROW(plan_of(live, ""), LiveListsRefused);
    // Replaces the whole state, so the doubled login is gone and the groups alone cause the
    // refusal.
    live = {{}, {}, {{"ops", {}}, {"ops", {}}}};
    EXPECT_THROW(plan_of(live, ""), LiveListsRefused);
}

TEST(Plan, ManyMissingMembersAreAllListed) {
    Live live{{}, {}, {}};
    std::string members;
    for (int i = 0; i < 100; ++i) {
        live.regular.push_back("user" + std::to_string(i));
        // Each name is one letter short of a live user, so all hundred are missing and close to
        // something. The comma left after the last one is allowed in a TOML array.
        members += "\"usr" + std::to_string(i) + "\", ";
    }
    try {
        plan_of(live, "[groups.g]\nmembers = [" + members + "]\n");
        FAIL() << "planned";
    } catch (const PlanRefused& refused) {
        // The list is not cut short: all the missing names come back in one refusal.
        EXPECT_EQ(refused.missing().size(), 100u);
    }
}

// Marks are expected with groups first, then service users, each sorted by the old name.
struct RenameCase {
    std::string what;
    Live live;
    std::string file;
    std::vector<RenameMark> renames;
};

TEST(Plan, LikelyRenames) {
    // Equal members count for a rename when the old object is deleted and the new one created;
    // `other`, with a different member list, is not paired. For a service user the groups it is in
    // take the place of members: `bot-old` and `bot-new` share `g` and `h`. A difference in case
    // or Unicode form is marked even if the old object is kept. Where both differ, as with `Cafe`
    // and its accented lower-case twin, the reason given is normalization.
    const RenameCase cases[] = {
        {"a deleted and a created group with equal members",
         {{"a", "b"}, {}, {{"old", {"b", "a"}}, {"other", {"a"}}}},
         "[groups.new]\nmembers = [\"a\", \"b\"]\n[prune]\ngroups = [\"*\"]\n",
         {{true, "old", "new", RenameReason::EqualMembers}}},
        {"empty member lists say nothing",
         {{}, {}, {{"old", {}}}},
         "[groups.new]\nmembers = []\n[prune]\ngroups = [\"*\"]\n",
         {}},
        {"a created group beside a kept one differing only in case",
         {{}, {}, {{"Ops", {}}}},
         "[groups.ops]\nmembers = []\n",
         {{true, "Ops", "ops", RenameReason::CaseOnly}}},
        {"service users by case and by the groups they are in",
         {{}, {"CI", "bot-old"}, {{"g", {"bot-old"}}, {"h", {"bot-old"}}}},
         "service_users = [\"ci\", \"bot-new\"]\n[groups.g]\nmembers = [\"bot-new\"]\nexclusive = false\n"
         "[groups.h]\nmembers = [\"bot-new\"]\nexclusive = false\n[prune]\nservice_users = [\"*\"]\n",
         {{false, "CI", "ci", RenameReason::CaseOnly}, {false, "bot-old", "bot-new", RenameReason::EqualMembers}}},
        {"the same text in another Unicode form, pruned or kept, and with case as well",
         {{}, {"Cafe\xcc\x81"}, {{"re\xcc\x81sume\xcc\x81", {}}, {"na\xc3\xafve", {}}}},
         "service_users = [\"caf\xc3\xa9\"]\n[groups.\"r\xc3\xa9sum\xc3\xa9\"]\nmembers = []\n"
         "[groups.\"nai\xcc\x88ve\"]\nmembers = []\n[prune]\ngroups = [\"r*\"]\n",
         {{true, "na\xc3\xafve", "nai\xcc\x88ve", RenameReason::Normalization},
          {true, "re\xcc\x81sume\xcc\x81", "r\xc3\xa9sum\xc3\xa9", RenameReason::Normalization},
          {false, "Cafe\xcc\x81", "caf\xc3\xa9", RenameReason::Normalization}}},
    };
    for (const auto& c : cases) {
        // Pruning is on throughout, so it is each file's `[prune]` table that decides whether the
        // old object is deleted or kept.
        EXPECT_EQ(plan_of(c.live, c.file, {true, false}).renames, c.renames) << c.what;
    }
}

struct GuardCase {
    std::string what;
    Live live;
    std::string file;
    bool prune = false;
    // Each guard holds its kind, the number lost, the number it is measured against, the group and
    // the apps; parts that do not apply are zero or empty.
    std::vector<Guard> guards;
};

// The first `members` users go to `big` and the rest to `other`: `group_of(11, 40)` puts u0 to u10
// in `big` and u11 to u50 in `other`. A file that names `big` alone leaves `other` out of scope.
Live group_of(std::size_t members, std::size_t extra_memberships = 0) {
    Live live;
    LiveGroup big{"big", {}};
    LiveGroup other{"other", {}};
    for (std::size_t i = 0; i < members + extra_memberships; ++i) {
        live.regular.push_back("u" + std::to_string(i));
        (i < members ? big : other).members.push_back(live.regular.back());
    }
    // Both groups are copied in after the loop, once their member lists are complete; `other` is
    // there even when it is empty.
    live.groups = {big, other};
    return live;
}

// Four groups of ten, all in the file: 44 live objects in scope (40 memberships, 4 groups).
// `kept[i]` members of group i stay.
std::pair<Live, std::string> four_teams(std::array<std::size_t, 4> kept) {
    Live live;
    std::string file;
    for (std::size_t t = 0; t < kept.size(); ++t) {
        LiveGroup team{"t" + std::to_string(t), {}};
        file += "[groups." + team.name + "]\nmembers = [";
        for (std::size_t i = 0; i < 10; ++i) {
            // The team name is part of the login, so no user is in two teams and the removals
            // simply add up.
            live.regular.push_back(team.name + "u" + std::to_string(i));
            team.members.push_back(live.regular.back());
            // Members are kept from the front, so the ones with the highest index are removed.
            if (i < kept[t]) file += '"' + live.regular.back() + "\", ";
        }
        file += "]\n";
        live.groups.push_back(team);
    }
    return {live, file};
}

TEST(Plan, GuardsAndForce) {
    const std::string empty_big = "[groups.big]\nmembers = []\n";
    // 3 + 3 + 3 + 2 = 11 removals of 44 is exactly a quarter. Keeping 7 everywhere makes it 12,
    // the smallest count over it. No team loses more than half, so the group guard stays out of
    // both.
    const auto [eleven_of_44, eleven_file] = four_teams({7, 7, 7, 8});
    const auto [twelve_of_44, twelve_file] = four_teams({7, 7, 7, 7});
    // Mass removal needs more than ten removals and more than a quarter of the scope: 10 of 21
    // passes. Emptying `big` is 11 of 12, its eleven memberships and itself. A group's own guard
    // asks for it to be left empty, or for more than half to go from a group of more than ten: 6
    // of 11 is refused, while 5 of 11 and 9 of 10 pass. It also covers groups outside the file,
    // like `ops` losing its pruned `bot`. A deleted group counts towards mass removal instead.
    const GuardCase cases[] = {
        {"more than ten removals that are exactly a quarter in scope pass", eleven_of_44, eleven_file, false, {}},
        {"one more is refused", twelve_of_44, twelve_file, false, {{GuardKind::MassRemoval, 12, 44, {}, {}}}},
        {"ten removals pass whatever the share",
         group_of(20),
         "[groups.big]\nmembers = [\"u0\", \"u1\", \"u2\", \"u3\", \"u4\", \"u5\", \"u6\", \"u7\", \"u8\", \"u9\"]\n",
         false,
         {}},
        {"groups outside the file do not dilute the share; an emptied group is named",
         group_of(11, 40),
         empty_big,
         false,
         {{GuardKind::MassRemoval, 11, 12, {}, {}}, {GuardKind::GroupLosesMembers, 11, 11, "big", {}}}},
        {"a group of one left empty",
         group_of(1, 40),
         empty_big,
         false,
         {{GuardKind::GroupLosesMembers, 1, 1, "big", {}}}},
        {"more than half of a group of eleven",
         group_of(11),
         "[groups.big]\nmembers = [\"u0\", \"u1\", \"u2\", \"u3\", \"u4\"]\n",
         false,
         {{GuardKind::GroupLosesMembers, 6, 11, "big", {}}}},
        {"half of a group of eleven, or nine of ten, pass",
         group_of(11),
         "[groups.big]\nmembers = [\"u0\", \"u1\", \"u2\", \"u3\", \"u4\", \"u5\"]\n",
         false,
         {}},
        {"nine of ten", group_of(10), "[groups.big]\nmembers = [\"u0\"]\n", false, {}},
        {"a deleted group counts with its memberships",
         group_of(11),
         "[groups.keep]\nmembers = []\n[prune]\ngroups = [\"big\"]\n",
         true,
         {{GuardKind::MassRemoval, 12, 12, {}, {}}}},
        {"a kept group that loses its only member with a pruned service user",
         {{}, {"bot"}, {{"ops", {"bot"}}}},
         "[groups.x]\nmembers = []\n[prune]\nservice_users = [\"*\"]\n",
         true,
         {{GuardKind::GroupLosesMembers, 1, 1, "ops", {}}}},
        {"a group an app allows",
         {{}, {}, {{"staff", {}}, {"web", {}}}, {{"wiki", {"staff"}}, {"chat", {"web", "staff"}}}},
         "[groups.x]\nmembers = []\n[prune]\ngroups = [\"staff\"]\n",
         true,
         {{GuardKind::GroupNamedByApp, 0, 0, "staff", {"chat", "wiki"}}}},
        {"--prune with a file that declares nothing",
         {},
         "[prune]\ngroups = [\"*\"]\n",
         true,
         {{GuardKind::PruneDeclaresNothing, 0, 0, {}, {}}}},
        {"--prune without [prune]",
         {{}, {}, {{"g", {}}}},
         "[groups.g]\nmembers = []\n",
         true,
         {{GuardKind::PruneWithoutScope, 0, 0, {}, {}}}},
        {"[prune] without --prune deletes nothing and guards nothing",
         {{}, {}, {{"g", {}}}},
         "[groups.x]\nmembers = []\n[prune]\ngroups = [\"*\"]\n",
         false,
         {}},
    };
    for (const auto& c : cases) {
        // A standing guard does not keep the plan from being computed; it is returned beside the
        // actions.
        const Plan guarded = plan_of(c.live, c.file, {c.prune, false});
        EXPECT_EQ(guarded.guards, c.guards) << c.what;
        EXPECT_EQ(guarded.acknowledged, std::vector<Guard>{}) << c.what;
        const Plan forced = plan_of(c.live, c.file, {c.prune, true});
        // Force moves the guards to `acknowledged` rather than dropping them, so what was
        // overridden can still be shown.
        EXPECT_EQ(forced.guards, std::vector<Guard>{}) << c.what;
        EXPECT_EQ(forced.acknowledged, c.guards) << c.what;
        // Forcing must not change what the plan does.
        EXPECT_EQ(forced.actions, guarded.actions) << c.what;
    }
}

TEST(Plan, EachGuardIsLiftedByItsOwnWord) {
    // Emptying `big` sets off two guards at once, which lets one be lifted while the other stands.
    const Live live = group_of(11, 40);
    const Guard mass{GuardKind::MassRemoval, 11, 12, {}, {}};
    const Guard loss{GuardKind::GroupLosesMembers, 11, 11, "big", {}};
    // This word carries the count, so permission given for eleven removals does not cover a plan
    // that has grown to twelve.
    EXPECT_EQ(guard_key(mass), "mass-removal:11");
    EXPECT_EQ(guard_key(loss), "group-loss:big");
    const struct {
        std::vector<std::string> allowed;
        // The guards left after the words are applied.
        std::vector<Guard> standing;
    } cases[] = {
        {{"mass-removal:11"}, {loss}},
        {{"mass-removal:500"}, {loss}},  // a bound above the count lifts it
        {{"mass-removal:10"}, {mass, loss}},
        {{"group-loss:big"}, {mass}},
        {{"group-loss:Big", "app-group:big"}, {mass, loss}},
        {{"group-loss:big", "mass-removal:11"}, {}},
    };
    // A bound of 10 is below the 11 removals and lifts nothing. Names are matched with case, so
    // `Big` is not `big`, and `app-group:big` names the right group under the wrong guard.
    for (const auto& c : cases) {
        PlanOptions options;
        options.allowed = c.allowed;
        const Plan plan = plan_of(live, "[groups.big]\nmembers = []\n", options);
        EXPECT_EQ(plan.guards, c.standing) << c.allowed.front();
        // A lifted guard moves to the other list, so the two always add up to the two set off
        // here.
        EXPECT_EQ(plan.guards.size() + plan.acknowledged.size(), 2u);
    }
    // `group-loss:` with nothing after it is accepted: a live group may have an empty name.
    // `prune-without-scope` concerns the whole plan and takes no argument.
    for (const auto* word : {"mass-removal:11", "app-group:x", "group-loss:", "prune-without-scope"}) {
        EXPECT_TRUE(is_guard_word(word)) << word;
    }
    // The count is required and must be a plain number, so a missing one, a letter or a minus sign
    // makes the word unknown.
    for (const auto* word : {"mass-removal", "mass-removal:x", "mass-removal:-1", "everything", ""}) {
        EXPECT_FALSE(is_guard_word(word)) << word;
    }
}

TEST(Plan, GuardTexts) {
    EXPECT_EQ(guard_text({GuardKind::MassRemoval, 12, 13, {}, {}}),
              "the plan removes or deletes 12 of 13 live memberships, groups and service users in scope "
              "(more than 10 and more than a quarter)");
    // The verb follows the number of apps: `apps ... allow` here, `app ... allows` for one.
    EXPECT_EQ(guard_text({GuardKind::GroupNamedByApp, 0, 0, "staff", {"chat", "wiki"}}),
              "the plan deletes group `staff`, which apps `chat`, `wiki` allow");
    EXPECT_EQ(guard_text({GuardKind::GroupNamedByApp, 0, 0, "staff", {"wiki"}}),
              "the plan deletes group `staff`, which app `wiki` allows");
    // The noun agrees with the size of the group, hence `1 member`.
    EXPECT_EQ(guard_text({GuardKind::GroupLosesMembers, 1, 1, "ops", {}}), "group `ops` loses 1 of its 1 member");
}

TEST(Plan, SummaryCountsEachKindAndTheMembershipsThatEnd) {
    // Both options are set, prune for the two deletions and force so that no guard is left
    // standing.
    const Plan plan = plan_of({{"alice", "bob"}, {"old-bot"}, {{"ops", {"bob", "old-bot"}}, {"gone", {"alice"}}}},
                              "service_users = [\"new-bot\"]\n[groups.ops]\nmembers = [\"alice\", \"new-bot\"]\n"
                              "[groups.fresh]\nmembers = [\"bob\"]\n[prune]\ngroups = [\"gone\"]\n"
                              "service_users = [\"old-bot\"]\n",
                              {true, true});
    // One group and one service user created, three members added, `bob` removed from `ops`, one
    // service user and one group deleted, and last the two memberships that end with those
    // deletions.
    EXPECT_EQ(summarize(plan), (PlanSummary{1, 1, 3, 1, 1, 1, 2}));
    // 1 + 1 + 3 + 1 + 1 + 1 = 8 actions; the ended memberships are consequences, not actions, and
    // are left out.
    EXPECT_EQ(summarize(plan).total(), 8u);
    // These are the memberships no removal stands for, each with the deletion that ends it. `bob`
    // leaving `ops` is an action of its own and so is missing here.
    EXPECT_EQ(plan.ended, (std::vector<EndedMembership>{{"gone", "alice", EndCause::GroupDeleted},
                                                        {"ops", "old-bot", EndCause::ServiceUserDeleted}}));
}

struct TargetCase {
    std::string what;
    std::vector<std::string> targets;
    Names actions;
};

TEST(Plan, TargetsPlanOnlyTheirObjectsAndTheCreationsTheyNeed) {
    // Without targets this file would also remove `bob` from `ops`, so a target that lets
    // unrelated work through shows up in the lists below.
    const Live live{{"alice", "bob"}, {"old-bot"}, {{"ops", {"bob"}}, {"gone", {}}, {"team-a", {}}}};
    const std::string file =
        "service_users = [\"new-bot\"]\n[groups.ops]\nmembers = [\"alice\", \"new-bot\"]\n"
        "[groups.fresh]\nmembers = [\"new-bot\"]\n[groups.team-a]\nmembers = [\"alice\"]\n"
        "[prune]\ngroups = [\"gone\"]\nservice_users = [\"old-bot\"]\n";
    // A target is a name or a glob and is matched against groups and service users alike. What a
    // chosen membership needs is created too, but no further: `fresh` brings `new-bot` without its
    // place in `ops`, and `new-bot` brings `fresh` while `alice` is not added to `ops`. A target
    // that matches nothing gives an empty plan, not an error.
    const TargetCase cases[] = {
        {"a group brings the user its members need", {"fresh"}, {"+g fresh", "+s new-bot", "+m fresh new-bot"}},
        {"a glob", {"team-*"}, {"+m team-a alice"}},
        {"a service user brings its groups' creation",
         {"new-bot"},
         {"+g fresh", "+s new-bot", "+m fresh new-bot", "+m ops new-bot"}},
        {"a deletion", {"gone", "old-bot"}, {"-s old-bot", "-g gone"}},
        {"nothing matched", {"nothing"}, {}},
    };
    for (const auto& c : cases) {
        // Pruning is on, so `gone` and `old-bot` stay out of the other plans through the targets
        // alone.
        PlanOptions options{true, false};
        options.targets = c.targets;
        EXPECT_EQ(short_forms(plan_of(live, file, options)), c.actions) << c.what;
    }
}

TEST(Plan, MissingMembersSkippedOnRequestAndEmptyNamesRefused) {
    const Live live{{"alice"}, {}, {{"ops", {"alice"}}}};
    // `alcie` is close to a live user and `gone` is not, so one skipped entry has a suggestion and
    // the other none.
    const std::string file = "[groups.ops]\nmembers = [\"alice\", \"alcie\", \"gone\"]\n";
    EXPECT_THROW(plan_of(live, file), PlanRefused);
    PlanOptions skip;
    skip.skip_missing = true;
    // The option and the file's own `missing` key must have the same effect. The key is put in
    // front because after `[groups.ops]` it would belong to that table.
    for (const auto& plan : {plan_of(live, file, skip), plan_of(live, "missing = \"skip\"\n" + file)}) {
        EXPECT_EQ(short_forms(plan), Names{});
        // What was skipped is still reported, with the same details a refusal would give.
        EXPECT_EQ(plan.skipped, (std::vector<MissingMember>{{"alcie", "ops", "alice"}, {"gone", "ops", std::nullopt}}));
    }
    // A regular user declared as a service user is never skipped.
    EXPECT_THROW(plan_of(live, "service_users = [\"alice\"]\n" + file, skip), PlanRefused);

    // Neither empty name is live, so planning these files would mean creating a group or a service
    // user without a name.
    for (const auto* empty : {"[groups.\"\"]\nmembers = []\n", "service_users = [\"\"]\n"}) {
        try {
            plan_of(live, empty);
            FAIL() << empty;
        } catch (const CoreError& error) {
            EXPECT_EQ(error.kind(), ErrorKind::Failed);
            EXPECT_NE(error.text().find("empty name"), std::string::npos) << error.text();
        }
    }
    // A live empty name is kept as any other.
    EXPECT_EQ(short_forms(plan_of({{""}, {}, {{"", {""}}}}, "[groups.\"\"]\nmembers = [\"\"]\n")), Names{});
}

}  // namespace
}  // namespace admin_cli
