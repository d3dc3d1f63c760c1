/*
 * Renders plans, apply results, failures and offboardings, as text for people or as JSON for
 * programs. The text builders append their sections to one string, and the group and service user
 * sections first regroup the actions by name in maps and sorted vectors, because the plan lists
 * them in execution order. Those containers hold views and pointers into the plan, which must stay
 * alive and unchanged while it is rendered. The JSON builders assemble a document and leave
 * terminal escaping to pretty, which treats the whole output once; the text builders escape each
 * name or message as they append it.
 */
#include "output/plan_report.hpp"

#include "core/error.hpp"
#include "core/terminal_text.hpp"
#include "output/json_terminal_safe.hpp"
#include "config/located_error.hpp"
#include "state/action_json.hpp"
#include "state/unicode_names.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <map>
#include <string_view>
#include <tuple>

namespace admin_cli {
namespace {

using Json = nlohmann::json;

// A name that would read ambiguously bare (empty, with blanks, quotes or characters that are
// not plainly printable) is shown quoted and escaped; either way nothing reaches the terminal
// that could act on it.
std::string shown(std::string_view name) {
    // Spelled out, a name in another normalization form never prints like its look-alike.
    if (!is_nfc(name)) return '"' + spelled_out(name) + '"';
    // Quoting must add exactly two bytes, the quotes themselves, so an escape that lengthens the
    // name rules out the bare form: ops takes 5 bytes quoted and stays bare. Spaces and single
    // quotes are tested on their own, since they need not change the length.
    const bool plain = !name.empty() && quote_escaped(name).size() == name.size() + 2 &&
                       std::none_of(name.begin(), name.end(), [](char c) { return c == ' ' || c == '\''; });
    return terminal_safe_text(plain ? std::string{name} : quote_escaped(name));
}

// Only a count of exactly 1 takes the singular, so zero reads "0 groups".
std::string counted(std::size_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + ' ' + std::string{count == 1 ? one : many};
}

std::string summary_line(const PlanSummary& summary) {
    if (summary.total() == 0) return "No changes.\n";
    // Built apart from the plan line because it is left out altogether at zero, whereas the six
    // counts of the plan line are written even when they are zero.
    const std::string ended =
        summary.memberships_ended == 0
            ? std::string{}
            : counted(summary.memberships_ended, "membership", "memberships") + " end with the deletions.\n";
    return "Plan: " + counted(summary.groups_created, "group", "groups") + " to create, " +
           counted(summary.service_users_created, "service user", "service users") + " to create, " +
           counted(summary.members_added, "member", "members") + " to add, " +
           counted(summary.members_removed, "member", "members") + " to remove, " +
           counted(summary.service_users_deleted, "service user", "service users") + " to delete, " +
           counted(summary.groups_deleted, "group", "groups") + " to delete.\n" + ended;
}

std::string_view reason_text(RenameReason reason) {
    switch (reason) {
    case RenameReason::CaseOnly:
        return "differs only in case";
    case RenameReason::Normalization:
        return "the same text in another Unicode form";
    // Leaves the switch for the shared return below, which also gives a value outside the
    // enumerators some wording.
    case RenameReason::EqualMembers:
        break;
    }
    return "same members";
}

// These words become the "kind" member in guard_json, so renaming one changes what scripts reading
// the JSON have to match.
std::string_view guard_name(GuardKind kind) {
    switch (kind) {
    case GuardKind::MassRemoval:
        return "mass_removal";
    case GuardKind::GroupNamedByApp:
        return "group_named_by_app";
    case GuardKind::GroupLosesMembers:
        return "group_loses_members";
    case GuardKind::PruneDeclaresNothing:
        return "prune_declares_nothing";
    case GuardKind::PruneWithoutScope:
        return "prune_without_scope";
    }
    return "unknown";
}

// The rename marks by the object they create, looked up once per created object.
class RenameNotes {
  public:
    // Groups and service users get separate maps because one name may exist as both. The maps
    // store pointers to the marks in plan.renames, so the plan has to outlive this object. If two
    // marks share a target, emplace keeps the first.
    explicit RenameNotes(const Plan& plan) {
        for (const auto& mark : plan.renames) (mark.is_group ? groups_ : users_).emplace(mark.to, &mark);
    }
    // The suffix of a created object's line.
    std::string operator()(bool is_group, std::string_view created) const {
        const auto& marks = is_group ? groups_ : users_;
        const auto found = marks.find(created);
        if (found == marks.end()) return {};
        const RenameMark& mark = *found->second;
        return " (likely a rename of " + shown(mark.from) + ": " + std::string{reason_text(mark.reason)} + ')';
    }

  private:
    std::map<std::string_view, const RenameMark*> groups_;
    std::map<std::string_view, const RenameMark*> users_;
};

// Groups in byte order, each with its members under it; the actions arrive in execution order,
// where a group's creation, its member changes and its deletion lie apart.
void write_groups(std::string& out, const Plan& plan, const RenameNotes& rename_note) {
    // The mark starts as '~' and only a create or delete action replaces it, so a group met solely
    // through member changes or ended memberships shows as changed.
    struct GroupLines {
        char mark = '~';
        std::vector<std::pair<char, std::string_view>> members;
        std::vector<std::pair<std::string_view, std::string_view>> ended;  // user, why
    };
    std::map<std::string_view, GroupLines> groups;
    // Ended memberships have no action of their own under the group, so they are put in the map
    // too. Deleting the service user bot, a member of dev, thus yields "~ group dev" with "- bot
    // (with the service user)" under it, even if no action names dev.
    for (const auto& ended : plan.ended) {
        groups[ended.group].ended.emplace_back(
            ended.user, ended.cause == EndCause::GroupDeleted ? " (with the group)" : " (with the service user)");
    }
    for (const auto& action : plan.actions) {
        switch (action.kind) {
        case ActionKind::CreateGroup:
            groups[action.group].mark = '+';
            break;
        case ActionKind::DeleteGroup:
            groups[action.group].mark = '-';
            break;
        case ActionKind::AddMember:
            groups[action.group].members.emplace_back('+', action.user);
            break;
        case ActionKind::RemoveMember:
            groups[action.group].members.emplace_back('-', action.user);
            break;
        // The other kinds must not index the map: operator[] would create an entry and print a
        // group line that stands for nothing.
        default:
            break;
        }
    }
    for (auto& [name, lines] : groups) {
        // The mark is appended by itself because adding a char to a string literal would move a
        // pointer instead of joining text.
        out += lines.mark;
        out += " group " + shown(name);
        if (lines.mark == '+') out += rename_note(true, name);
        out += '\n';
        // Orders by user first and mark second, so additions and removals interleave by name.
        // Should one user have both, '+' comes before '-' by its byte value. The ended memberships
        // follow separately, in the plan's order.
        std::sort(lines.members.begin(), lines.members.end(), [](const auto& a, const auto& b) {
            return std::tie(a.second, a.first) < std::tie(b.second, b.first);
        });
        for (const auto& [mark, user] : lines.members) {
            out += "    ";
            out += mark;
            out += ' ' + shown(user) + '\n';
        }
        for (const auto& [user, why] : lines.ended) out += "    - " + shown(user) + std::string{why} + '\n';
    }
}

void write_service_users(std::string& out, const Plan& plan, const RenameNotes& rename_note) {
    std::vector<std::pair<std::string_view, char>> users;
    for (const auto& action : plan.actions) {
        if (action.kind == ActionKind::CreateServiceUser) users.emplace_back(action.user, '+');
        if (action.kind == ActionKind::DeleteServiceUser) users.emplace_back(action.user, '-');
    }
    // Pairs compare by name and then by mark, so creations and deletions form one list in byte
    // order.
    std::sort(users.begin(), users.end());
    // Only memberships that end because of the service user are gathered here; those that end with
    // a deleted group appear under that group alone.
    std::map<std::string_view, std::vector<std::string_view>> groups_lost;
    for (const auto& ended : plan.ended) {
        if (ended.cause == EndCause::ServiceUserDeleted) groups_lost[ended.user].push_back(ended.group);
    }
    for (const auto& [name, mark] : users) {
        out += mark;
        out += " service user " + shown(name);
        if (mark == '+') out += rename_note(false, name);
        out += '\n';
        // The map is keyed by name alone, so the mark is checked as well: a creation under the
        // same name must not list the groups lost by the deletion.
        if (const auto lost = groups_lost.find(name); mark == '-' && lost != groups_lost.end()) {
            for (const auto group : lost->second) out += "    - group " + shown(group) + '\n';
        }
    }
}

// The groups with the most changes, for a plan too long to read whole: the ones to look at first.
constexpr std::size_t kBusiestShown = 5;

void write_busiest_groups(std::string& out, const Plan& plan) {
    std::map<std::string_view, std::size_t> changes;
    for (const auto& action : plan.actions) {
        // Actions that take no group are skipped, or they would all be counted under whatever
        // their unused group field holds.
        if (action_takes_group(action.kind)) ++changes[action.group];
    }
    // Ended memberships weigh the same as actions: a group with one removed member and two ended
    // memberships counts 3.
    for (const auto& ended : plan.ended) ++changes[ended.group];
    // With five groups or fewer the line would only repeat the list below. The early return also
    // guarantees that the resize further down cuts the vector and never pads it with empty
    // entries.
    if (changes.size() <= kBusiestShown) return;
    std::vector<std::pair<std::string_view, std::size_t>> busiest{changes.begin(), changes.end()};
    // The vector comes from a map and so starts in name order; a stable sort keeps that order
    // among equal counts, which makes the cut at five repeatable. With dev and ops both at 4, dev
    // comes first.
    std::stable_sort(busiest.begin(), busiest.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    busiest.resize(kBusiestShown);
    out += "Most changes:";
    const char* separator = " ";
    for (const auto& [name, count] : busiest) {
        out += separator + shown(name) + " (" + std::to_string(count) + ')';
        separator = ", ";
    }
    out += '\n';
}

void write_kept(std::string& out, const Plan& plan, const PlanView& view) {
    // The full listing replaces the count line, so the hint about --show-kept is not printed once
    // the option is in use.
    if (view.show_kept) {
        for (const auto& name : plan.kept_groups) out += "= group " + shown(name) + " (kept)\n";
        for (const auto& name : plan.kept_service_users) out += "= service user " + shown(name) + " (kept)\n";
        return;
    }
    const std::size_t groups = plan.kept_groups.size();
    const std::size_t users = plan.kept_service_users.size();
    if (groups + users == 0) return;
    std::string what;
    if (groups > 0) what = counted(groups, "group", "groups");
    if (groups > 0 && users > 0) what += " and ";
    if (users > 0) what += counted(users, "service user", "service users");
    // Verb and pronoun follow the sum of both counts, not either one: one group alone "is kept"
    // and the option "lists it", while one group and one service user "are kept" and it "lists
    // them".
    const bool one = groups + users == 1;
    out += "= " + what + " outside the file " + (one ? "is" : "are") + " kept; --show-kept lists " +
           (one ? "it" : "them") + '\n';
}

// The text is a sentence and is only made terminal-safe, whereas the key goes through shown, so a
// key containing blanks appears quoted as one word.
std::string guard_line(const Guard& guard) {
    return terminal_safe_text(guard_text(guard)) + " (--allow " + shown(guard_key(guard)) + ')';
}

Json guard_json(const Guard& guard) {
    Json entry{{"kind", guard_name(guard.kind)}, {"allow", guard_key(guard)}, {"text", guard_text(guard)}};
    // The fields removals and live_total serve two kinds under different member names: a mass
    // removal reports them as "removals" and "live_total", a group losing members as
    // "members_lost" and "members". The remaining kinds carry only the three common members.
    switch (guard.kind) {
    case GuardKind::MassRemoval:
        entry["removals"] = guard.removals;
        entry["live_total"] = guard.live_total;
        break;
    case GuardKind::GroupNamedByApp:
        entry["group"] = guard.group;
        entry["apps"] = guard.apps;
        break;
    case GuardKind::GroupLosesMembers:
        entry["group"] = guard.group;
        entry["members_lost"] = guard.removals;
        entry["members"] = guard.live_total;
        break;
    default:
        break;
    }
    return entry;
}

Json guards_json(const std::vector<Guard>& guards) {
    // Starting from Json::array() makes an empty list print as [], where a default-constructed
    // Json would print null.
    Json out = Json::array();
    for (const auto& guard : guards) out.push_back(guard_json(guard));
    return out;
}

Json missing_json(const std::vector<MissingMember>& missing) {
    Json out = Json::array();
    for (const auto& member : missing) {
        Json entry{{"name", member.name}, {"group", member.group}};
        // Without a suggestion the member is absent rather than null, so readers have to test for
        // its presence.
        if (member.suggestion) entry["suggestion"] = *member.suggestion;
        out.push_back(std::move(entry));
    }
    return out;
}

// Used both for the numbered steps of offboard_text and for outcome_line, so a step reads the same
// before it is sent and after it has run.
std::string action_text(const Action& action) {
    switch (action.kind) {
    case ActionKind::CreateGroup:
        return "create group " + shown(action.group);
    case ActionKind::CreateServiceUser:
        return "create service user " + shown(action.user);
    case ActionKind::AddMember:
        return "add " + shown(action.user) + " to group " + shown(action.group);
    case ActionKind::RemoveMember:
        return "remove " + shown(action.user) + " from group " + shown(action.group);
    case ActionKind::DeleteServiceUser:
        return "delete service user " + shown(action.user);
    case ActionKind::DeleteGroup:
        return "delete group " + shown(action.group);
    case ActionKind::LockUser:
        return "lock user " + shown(action.user) + " with a random password";
    case ActionKind::InvalidateUser:
        return "invalidate user " + shown(action.user);
    case ActionKind::DeleteUser:
        return "delete user " + shown(action.user);
    }
    return {};
}

// The order here has to match the numeric values of the enumerators, from 0 to 3. outcome_counts
// uses the value as an index, outcome_text pairs counts[i] with kOutcomes[i], and outcome_json
// reads the four positions directly. A new outcome therefore needs an entry here and a summary
// member there, or its index would fall outside the array.
constexpr std::array kOutcomes{ActionOutcome::Done, ActionOutcome::Failed, ActionOutcome::NotAttempted,
                               ActionOutcome::OutcomeUnknown};

std::array<std::size_t, kOutcomes.size()> outcome_counts(const std::vector<ActionResult>& results) {
    std::array<std::size_t, kOutcomes.size()> counts{};
    for (const auto& result : results) ++counts[static_cast<std::size_t>(result.outcome)];
    return counts;
}

// Names come from the gateway as valid UTF-8; should one not be, the report is still written,
// as it may be the only account of what an apply did.
std::string pretty(const Json& value) {
    // The replace handler writes U+FFFD for invalid bytes, where the default strict one would
    // throw. The false argument turns off the library's own ASCII escaping, so printable non-ASCII
    // names stay readable and terminal_safe_json escapes only what it must.
    return terminal_safe_json(value.dump(2, ' ', false, Json::error_handler_t::replace)) + '\n';
}

}  // namespace

std::string plan_text(const Plan& plan, const PlanView& view) {
    std::string out = summary_line(summarize(plan));
    write_busiest_groups(out, plan);
    // What blocks or narrows the plan is written ahead of the change lists, so it is not lost
    // below a long listing.
    for (const auto& guard : plan.guards) out += "! refused unless allowed: " + guard_line(guard) + '\n';
    for (const auto& guard : plan.acknowledged) out += "! allowed: " + guard_line(guard) + '\n';
    for (const auto& member : plan.skipped) {
        out += "! left out: member " + shown(member.name) + " of group " + shown(member.group) +
               " is on neither the gateway nor the file";
        if (member.suggestion) out += " (did you mean " + shown(*member.suggestion) + "?)";
        out += '\n';
    }
    const RenameNotes rename_notes{plan};
    write_groups(out, plan, rename_notes);
    write_service_users(out, plan, rename_notes);
    write_kept(out, plan, view);
    return out;
}

std::string plan_json(const Plan& plan) {
    Json actions = Json::array();
    for (const auto& action : plan.actions) actions.push_back(action_json(action));
    const PlanSummary summary = summarize(plan);
    Json renames = Json::array();
    for (const auto& mark : plan.renames) {
        // Since renames is an array, the braced name-value pairs are appended to it as one object.
        renames.push_back({{"object", mark.is_group ? "group" : "service_user"},
                           {"from", mark.from},
                           {"to", mark.to},
                           {"reason", mark.reason == RenameReason::CaseOnly        ? "case_only"
                                      : mark.reason == RenameReason::Normalization ? "normalization"
                                                                                   : "same_members"}});
    }
    Json ended = Json::array();
    for (const auto& membership : plan.ended) {
        ended.push_back({{"group", membership.group},
                         {"user", membership.user},
                         {"with", membership.cause == EndCause::GroupDeleted ? "group" : "service_user"}});
    }
    // The braces become an object only because each element is a pair that starts with a string;
    // one element of another shape would turn the list into an array. nlohmann::json keeps members
    // sorted by name, so the order written here is not the order printed.
    const Json document{
        {"actions", std::move(actions)},
        {"summary",
         {{"groups_created", summary.groups_created},
          {"service_users_created", summary.service_users_created},
          {"members_added", summary.members_added},
          {"members_removed", summary.members_removed},
          {"service_users_deleted", summary.service_users_deleted},
          {"groups_deleted", summary.groups_deleted},
          {"memberships_ended", summary.memberships_ended},
          {"total", summary.total()}}},
        {"ended", std::move(ended)},
        {"fingerprint", plan.fingerprint},
        {"kept", {{"groups", plan.kept_groups}, {"service_users", plan.kept_service_users}}},
        {"renames", std::move(renames)},
        {"guards", guards_json(plan.guards)},
        {"acknowledged", guards_json(plan.acknowledged)},
        {"skipped_members", missing_json(plan.skipped)},
    };
    return pretty(document);
}

std::string outcome_line(const ActionResult& result) {
    std::string line = std::string{action_outcome_name(result.outcome)} + ": " + action_text(result.action);
    // The detail is free text rather than a name, so it is escaped without quotes, and an empty
    // one leaves no trailing colon.
    if (!result.detail.empty()) line += ": " + terminal_safe_text(result.detail);
    return line;
}

std::string outcome_text(const std::vector<ActionResult>& results) {
    std::string out;
    for (const auto& result : results) out += outcome_line(result) + '\n';
    const auto counts = outcome_counts(results);
    out += "Applied: ";
    // Outcomes with a zero count are named too, so the line keeps one shape: "Applied: 2 done, 1
    // failed, 0 not attempted, 0 outcome unknown."
    for (std::size_t i = 0; i < kOutcomes.size(); ++i) {
        if (i > 0) out += ", ";
        out += std::to_string(counts[i]) + ' ' + std::string{action_outcome_name(kOutcomes[i])};
    }
    out += ".\n";
    return out;
}

std::string outcome_json(const std::vector<ActionResult>& results) {
    Json entries = Json::array();
    for (const auto& result : results) {
        Json entry = action_json(result.action);
        entry["outcome"] = action_outcome_name(result.outcome);
        if (!result.detail.empty()) entry["detail"] = result.detail;
        entries.push_back(std::move(entry));
    }
    const auto counts = outcome_counts(results);
    const Json document{
        {"results", std::move(entries)},
        {"summary",
         {{"done", counts[0]}, {"failed", counts[1]}, {"not_attempted", counts[2]}, {"outcome_unknown", counts[3]}}}};
    return pretty(document);
}

std::string failure_json(const CoreError& error) {
    Json entry{{"kind", kind_name(error.kind())}, {"message", error.text()}};
    // The casts look at the dynamic type, so the error must arrive by reference to the object
    // thrown; a CoreError copied out of it would lose these members. The tests are independent,
    // each adding its own members, and a plain CoreError yields just kind and message.
    if (const auto* located = dynamic_cast<const LocatedError*>(&error)) {
        entry["line"] = located->line();
        entry["column"] = located->column();
    }
    if (const auto* guarded = dynamic_cast<const PlanGuarded*>(&error))
        entry["guards"] = guards_json(guarded->guards());
    if (const auto* refused = dynamic_cast<const PlanRefused*>(&error)) {
        entry["missing"] = missing_json(refused->missing());
        entry["regular_users"] = refused->regular_users();
    }
    // The doubled braces make an object with one member; a single pair would give the two-element
    // array ["error", {...}].
    return pretty(Json{{"error", std::move(entry)}});
}

std::string offboard_text(const OffboardPlan& plan, bool keep) {
    std::string out = "Offboarding " + counted(plan.users.size(), "user", "users");
    out += keep ? "; each stays, locked and in no group:\n" : "; each is deleted:\n";
    for (const OffboardedUser& user : plan.users) {
        out += "- user " + shown(user.login) + (user.kind == UserKind::Reg ? " (regular)" : " (service)");
        // A user in no group ends the line here, which avoids a count of zero followed by a colon
        // and an empty list.
        if (user.groups.empty()) {
            out += ", in no group\n";
            continue;
        }
        out += ", in " + counted(user.groups.size(), "group", "groups") + ':';
        const char* separator = " ";
        for (const std::string& group : user.groups) {
            out += separator + shown(group);
            separator = ", ";
        }
        out += '\n';
    }
    // Steps keep the order of plan.actions, since that is the order they are sent in, and are
    // numbered from 1.
    for (std::size_t i = 0; i < plan.actions.size(); ++i)
        out += std::to_string(i + 1) + ". " + action_text(plan.actions[i]) + '\n';
    return out;
}

}  // namespace admin_cli
