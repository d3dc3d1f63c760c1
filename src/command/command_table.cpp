/*
 * Describes the command line as one constant table and answers questions about it. A command entry
 * ties a space-separated path to its operands, options, output formats and a build function. Once
 * arguments have been gathered into a CommandValues, that function looks them up by name and
 * returns the typed Command. The tree of commands is not stored: parent_of derives it from the
 * paths, and children_of from parent_of. The remaining functions split exclusion lists, check
 * output formats and parse numbers. The tables are constants, so the one state read here besides
 * them is the values a CommandValues holds.
 */
#include "command/command_table.hpp"

#include "core/ascii.hpp"
#include "core/finding_kinds.hpp"

#include <algorithm>
#include <array>

// g++ 12 warns about every member a designated initializer leaves to its default, which is the
// point of writing the table this way.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif

namespace admin_cli {
namespace {

// These belong to the entry with the empty path, the root of the command tree. An `excludes` text
// holds long names separated by commas without spaces, because excluded_by cuts at the comma and
// trims nothing: "config,context" yields "config" and "context".
constexpr OptionEntry kRootOptions[] = {
    {.short_name = 'c',
     .long_name = "config",
     .value_name = "CONFIG",
     .arity = Arity::One,
     .default_value = kDefaultConfigPath,
     .summary = "Read the configuration from this file",
     .kind = OperandKind::File},
    {.long_name = "context",
     .value_name = "NAME",
     .arity = Arity::One,
     .help = "Run against this context of the settings file (NAME,NAME,... for several)",
     .summary = "Run against this named context of the settings file; several, comma-separated, for the "
                "read commands",
     .kind = OperandKind::Context,
     .excludes = "config"},
    {.long_name = "all-contexts",
     .help = "Run against every context of the settings file",
     .summary = "Run a read command against every context of the settings file at once",
     .excludes = "config,context"},
    {.short_name = 's', .long_name = "silent", .summary = "Print no confirmation for commands that return no data"},
    {.short_name = 'j', .long_name = "json", .help = "Output in JSON format", .summary = "Print results as JSON"},
    {.short_name = 'o',
     .long_name = "output",
     .value_name = "FORMAT",
     .arity = Arity::One,
     .help = "Output format: table, json, jsonl, csv, tsv, name or html",
     .summary = "Print results as table (the default), json, jsonl, csv, tsv, name or html (the reports' page)",
     .kind = OperandKind::Format},
};

// The options of the list commands and the reports, which choose and order what is shown.
constexpr OptionEntry kColumns = {.long_name = "columns",
                                  .value_name = "FIELDS",
                                  .arity = Arity::One,
                                  .help = "Show these fields, in this order (comma-separated)",
                                  .summary = "Show only these fields, in this order (comma-separated field names)",
                                  .kind = OperandKind::Columns};
constexpr OptionEntry kNoHeaders = {.long_name = "no-headers",
                                    .help = "Leave out the header row",
                                    .summary = "Leave out the header row of table, csv and tsv"};
// Being repeatable, this option is read with list(), since text() would return just the first key
// and lose the tie-breakers. The leading minus of a descending key stays in the text and is left
// for the command to interpret.
constexpr OptionEntry kSortBy = {.long_name = "sort-by",
                                 .value_name = "FIELD",
                                 .arity = Arity::Repeated,
                                 .help = "Sort by this field; -FIELD sorts descending; repeat for ties",
                                 .summary = "Sort by this field (-FIELD: descending); repeat to break ties",
                                 .kind = OperandKind::SortKey};
// The conditions travel as unparsed text: list_options copies them as given, and no step here
// splits field, operator and value.
constexpr OptionEntry kWhere = {
    .long_name = "where",
    .value_name = "EXPR",
    .arity = Arity::Repeated,
    .help = "Show only records for which FIELD=VALUE, FIELD!=VALUE, FIELD<WHEN or FIELD>WHEN holds",
    .summary = "Show only the records for which the condition holds (all of them, when repeated)",
    .kind = OperandKind::Condition};
constexpr OptionEntry kRawCells = {
    .long_name = "raw-cells",
    .help = "Do not prefix csv and tsv cells that a spreadsheet would run",
    .summary = "Write csv and tsv cells that start with =, +, -, @, a tab or a carriage return as they are"};
// The list commands, `history` and `report diff` take their list options from this array. `report
// access` and `report hygiene` name the same five entries one by one among their own, so a sixth
// option has to be added there too, and read in list_options, before it works everywhere.
constexpr OptionEntry kListOptions[] = {kColumns, kNoHeaders, kSortBy, kWhere, kRawCells};

// A command that names no format set is limited to table and json by fits_output, so an entry
// needs one of these arrays to offer more. Html is left out here because it belongs to the reports
// that can draw a page.
constexpr OutputFormat kAllFormats[] = {OutputFormat::Table, OutputFormat::Json, OutputFormat::Jsonl,
                                        OutputFormat::Csv,   OutputFormat::Tsv,  OutputFormat::Name};
// The reports with a page of their own.
constexpr OutputFormat kPageFormats[] = {OutputFormat::Table, OutputFormat::Json, OutputFormat::Jsonl,
                                         OutputFormat::Csv,   OutputFormat::Tsv,  OutputFormat::Name,
                                         OutputFormat::Html};
// A token is one record without a name.
constexpr OutputFormat kTokenFormats[] = {OutputFormat::Table, OutputFormat::Json, OutputFormat::Jsonl,
                                          OutputFormat::Csv, OutputFormat::Tsv};

// Gathers the shared list options for each command that takes them. The names must equal the
// `long_name` of the entries above exactly: a misspelt one still compiles and reads as an option
// that was not given.
ListOptions list_options(const CommandValues& v) {
    ListOptions options;
    // Assigned under a condition so that without --columns the member keeps its own default,
    // instead of receiving the empty string text() returns for an absent name.
    if (v.flag("columns")) options.columns = v.text("columns");
    options.no_headers = v.flag("no-headers");
    options.sort_by = v.list("sort-by");
    options.where = v.list("where");
    options.raw_cells = v.flag("raw-cells");
    return options;
}

// A name to be created is new to the gateway; any other is one it knows, which shells offer.
constexpr PositionalEntry kNewGroup[] = {{"GROUP", "name of the group"}};
constexpr PositionalEntry kNewUser[] = {{"USER", "name of the user"}};
// The unnamed initializers here and in the neighbouring arrays rely on PositionalEntry starting
// with value name, summary and kind, in that order. The value name is also the key under which a
// build function asks for the operand, so "GROUP" here must match v.text("GROUP") there.
constexpr PositionalEntry kGroup[] = {{"GROUP", "name of the group", OperandKind::Group}};
constexpr PositionalEntry kUser[] = {{"USER", "name of the user", OperandKind::User}};
// The order of the entries is the order of the operands: the group comes first, then the user.
// Copying the single entries keeps their wording and kind the same as in the commands that take
// one operand.
constexpr PositionalEntry kGroupAndUser[] = {kGroup[0], kUser[0]};

constexpr OptionEntry kPasswordStdin = {.long_name = "password-stdin",
                                        .help = "Read the password from standard input",
                                        .summary = "Read the password from standard input instead of the terminal"};

// Contexts marked `confirm` ask for their name before a change; scripts say --yes instead.
constexpr OptionEntry kYes = {.long_name = "yes",
                              .help = "Do not ask for the context's name before changing",
                              .summary =
                                  "Make the change without asking for the context's name (for a context "
                                  "with confirm = true)"};
constexpr OptionEntry kYesOnly[] = {kYes};

// --password-stdin is rebuilt from kPasswordStdin instead of copied whole, because here it also
// has to exclude --service: a service user has no password to read. A field added to
// kPasswordStdin later is not carried over unless it is named here as well.
constexpr OptionEntry kCreateUserOptions[] = {
    {.short_name = 'r', .long_name = "service", .summary = "Create a service user, which has no password"},
    {.long_name = kPasswordStdin.long_name,
     .help = kPasswordStdin.help,
     .summary = kPasswordStdin.summary,
     .excludes = "service"},
    kYes,
};
constexpr OptionEntry kSetPasswordOptions[] = {kPasswordStdin, kYes};

// The user is a required option here and not an operand, so its key is the lower-case "user",
// while the other user commands look up "USER". Lookups compare names exactly, so the two are
// different keys.
constexpr OptionEntry kIssueTokenOptions[] = {
    {.short_name = 'u',
     .long_name = "user",
     .value_name = "USER",
     .arity = Arity::One,
     .required = true,
     .summary = "User the token is issued to",
     .kind = OperandKind::User},
    {.short_name = 'a',
     .long_name = "app",
     .value_name = "APPS",
     .arity = Arity::Repeated,
     .help = "List of application HOST NAMES",
     .summary = "Host name of an application the token is valid for",
     .kind = OperandKind::AppHost},
    {.short_name = 'x',
     .long_name = "exp",
     .value_name = "EXP",
     .arity = Arity::One,
     .help = "Expiration time in days (can exceed the limits)",
     .summary = "Days until the token expires (default: the gateway's)",
     .kind = OperandKind::Days},
    kYes,
};

// `repeated` lets one run name several users. The build function therefore reads this operand with
// list(), as text() would keep the first user and drop the others.
constexpr PositionalEntry kUsers[] = {
    {.value_name = "USER", .summary = "name of a user", .kind = OperandKind::User, .repeated = true}};
// The limits and the default are written out as numbers in these texts, while the code takes them
// from kMaxParallelism and kDefaultParallelism. Changing a constant means changing the wording
// with it.
constexpr OptionEntry kParallelism = {
    .long_name = "parallelism",
    .value_name = "N",
    .arity = Arity::One,
    .help = "Send up to N changes of a kind at once, over N connections (default: 4)",
    .summary =
        "Have up to N requests in flight at once within each kind of change, over up to N connections "
        "(1 to 64; the default is 4); 1 sends one change after the other",
    .kind = OperandKind::Parallelism};

// --yes has its own entry here because it covers more than kYes: it skips the question about the
// steps as well as the typing of the context's name. The build function hands the flag to the
// command.
constexpr OptionEntry kOffboardOptions[] = {
    {.long_name = "keep",
     .help = "Keep the accounts, locked, instead of deleting them",
     .summary = "Keep each account, locked: a regular user first gets a random password nobody is shown; a service "
                "user keeps none"},
    {.long_name = "yes",
     .help = "Do not ask before changing",
     .summary = "Offboard without asking, and without typing a confirm context's name"},
    kParallelism,
};

// The values of these filters reach the command as plain text through optional_text, including the
// duration of --since, which is not parsed in this table.
constexpr OptionEntry kHistoryFilters[] = {
    {.long_name = "since",
     .value_name = "DURATION",
     .arity = Arity::One,
     .help = "Only changes made within this long, such as 7d or 12h",
     .summary = "Only the changes whose intent was recorded within this long before now, such as 7d or 12h"},
    {.long_name = "user",
     .value_name = "USER",
     .arity = Arity::One,
     .help = "Only changes to this user",
     .summary = "Only the changes whose params name this user",
     .kind = OperandKind::User},
    {.long_name = "group",
     .value_name = "GROUP",
     .arity = Arity::One,
     .help = "Only changes to this group",
     .summary = "Only the changes whose params name this group",
     .kind = OperandKind::Group},
    {.long_name = "run",
     .value_name = "ID",
     .arity = Arity::One,
     .help = "Only the changes of this run",
     .summary = "Only the changes of the run with this identifier"},
};
// The filters, then what every list command takes.
constexpr auto kHistoryOptions = [] {
    // An array initializer cannot splice in another array, so the entries are copied in a lambda
    // that runs at compile time. The size is the sum of both sources, currently 4 + 5 = 9, and
    // follows them when either grows.
    std::array<OptionEntry, std::size(kHistoryFilters) + std::size(kListOptions)> all{};
    std::size_t at = 0;
    // `at` runs on through both loops, so the list options start where the filters end. Since the
    // size is the exact sum, no default-built entry is left at the end.
    for (const OptionEntry& option : kHistoryFilters) all[at++] = option;
    for (const OptionEntry& option : kListOptions) all[at++] = option;
    return all;
}();

constexpr OptionEntry kPrune = {.long_name = "prune",
                                .help = "Delete what the file's [prune] table names and the file does not keep",
                                .summary =
                                    "Also delete the groups and service users outside the file that its "
                                    "[prune] table names"};

// Shared by `plan` and `apply`, like the three entries after it and kPrune. plan_scope_options
// reads these four for both commands, while --prune is passed separately.
constexpr OptionEntry kAllow = {.long_name = "allow",
                                .value_name = "GUARD",
                                .arity = Arity::Repeated,
                                .help = "Lift one safety check, named as the plan names it (e.g. mass-removal:40)",
                                .summary = "Lift the safety check the plan names GUARD, and no other"};
constexpr OptionEntry kTarget = {.long_name = "target",
                                 .value_name = "NAME",
                                 .arity = Arity::Repeated,
                                 .help = "Plan only these groups and service users (globs allowed)",
                                 .summary =
                                     "Plan only the groups and service users NAME matches, with the "
                                     "creations they need"};
constexpr OptionEntry kSkipMissing = {.long_name = "skip-missing",
                                      .help = "Leave out members that are not on the gateway, with a warning",
                                      .summary =
                                          "Plan without the members that are on neither the gateway nor "
                                          "the file, listing them as warnings"};
constexpr OptionEntry kShowKept = {.long_name = "show-kept",
                                   .help = "List the groups and service users outside the file",
                                   .summary = "List each group and service user outside the file that is kept"};

// The order of the values must follow PlanScopeOptions: two lists, then two flags. The lists have
// the same type, as do the flags, so swapping allow and target would compile and turn lifted
// safety checks into targets.
PlanScopeOptions plan_scope_options(const CommandValues& v) {
    return PlanScopeOptions{v.list("allow"), v.list("target"), v.flag("skip-missing"), v.flag("show-kept")};
}

constexpr PositionalEntry kStateFile[] = {{"FILE", "the state file", OperandKind::File}};
// The entries shared with `apply` appear here as they are. There they go through
// not_with_saved_plan, because that command can also run from a saved plan.
constexpr OptionEntry kPlanOptions[] = {
    kPrune,
    {.long_name = "detailed-exitcode",
     .help = "Exit with 3 when there are changes, 5 when a safety check stops them",
     .summary = "Exit with status 3 when there are changes, 5 when a safety check would stop them, 0 when "
                "there are none"},
    kAllow,
    kTarget,
    kSkipMissing,
    kShowKept,
    {.long_name = "out",
     .value_name = "PLAN",
     .arity = Arity::One,
     .help = "Save the plan for apply --plan",
     .summary = "Save the plan to this file, for apply --plan",
     .kind = OperandKind::File},
};

// The duration is handed to the command as text, or as nothing when the option is absent. The
// default named in the wording is not an entry default, so the command has to work it out from the
// configured time-out.
constexpr OptionEntry kDoctorOptions[] = {
    {.long_name = "max-time",
     .value_name = "DURATION",
     .arity = Arity::One,
     .help = "Bound the whole walk (default: twice the configured time-out)",
     .summary = "End the whole walk after this long, such as 5s or 1m; the default is twice the configured time-out"},
};

// `unless` names the option that takes this operand's place: `apply FILE` and `apply --plan PLAN`
// are the two forms. The build function reads both as optional, so the command can see which one
// was given.
constexpr PositionalEntry kStateFileOrPlan[] = {
    {.value_name = "FILE", .summary = "the state file", .kind = OperandKind::File, .unless = "plan"}};
// A plan option that a saved plan cannot take: it carries its own.
constexpr OptionEntry not_with_saved_plan(OptionEntry entry) {
    // The entry arrives by value, so marking it leaves the shared constant, which `plan` also
    // uses, unchanged. The assignment replaces an existing exclusion list instead of extending it.
    // That is harmless for the entries passed below, none of which has one, but an entry with its
    // own exclusions would lose them.
    entry.excludes = "plan";
    return entry;
}

// The wrapped options shape or override a plan while it is being made, which a saved plan has
// already settled. --yes and --parallelism concern the run itself and stay usable with --plan. The
// long name "plan" is also written in not_with_saved_plan and in kStateFileOrPlan, so renaming the
// option means changing all three.
constexpr OptionEntry kApplyOptions[] = {
    not_with_saved_plan(kPrune),
    {.long_name = "yes", .help = "Do not ask before changing", .summary = "Make the changes without asking"},
    not_with_saved_plan({.long_name = "force",
                         .help = "Change even what a safety check refuses",
                         .summary = "Make the changes even when any safety check refuses them"}),
    not_with_saved_plan(kAllow),
    not_with_saved_plan(kTarget),
    not_with_saved_plan(kSkipMissing),
    not_with_saved_plan(kShowKept),
    {.long_name = "plan",
     .value_name = "PLAN",
     .arity = Arity::One,
     .help = "Run a plan saved by plan --out",
     .summary = "Make exactly the changes of a plan saved by plan --out, without asking",
     .kind = OperandKind::File},
    kParallelism,
};

// Keeps "not given" apart from "given as an empty text", which text() alone returns as the same
// empty string. It works for operands as well as options, because flag() tests for presence under
// a name and nothing else: without a NEW operand, `report diff` gets nullopt here.
std::optional<std::string> optional_text(const CommandValues& values, std::string_view name) {
    if (!values.flag(name)) return std::nullopt;
    return values.text(name);
}

// Independent of the html output format that kPageFormats allows: this option carries a
// destination to the command as text, with "-" passed on unchanged for the command to recognise.
constexpr OptionEntry kHtmlPage = {
    .long_name = "html",
    .value_name = "FILE",
    .arity = Arity::One,
    .help = "Write a self-contained HTML page to FILE (-: standard output, instead of the table)",
    .summary =
        "Write the report as one self-contained HTML page to this file, "
        "or to standard output for -",
    .kind = OperandKind::File};
// With a single choice, the presence of --by says everything, and the build function passes it on
// as a flag. A second choice would need the chosen value passed as well, or both would look the
// same to the command.
constexpr std::string_view kByChoices[] = {"app"};
constexpr OptionEntry kReportAccessOptions[] = {
    {.long_name = "user",
     .value_name = "GLOB",
     .arity = Arity::Repeated,
     .help = "Only users whose login matches (* and ?)",
     .summary = "Only the users whose login matches this pattern (* and ?); repeatable",
     .kind = OperandKind::User},
    {.long_name = "app",
     .value_name = "GLOB",
     .arity = Arity::Repeated,
     .help = "Only applications whose name or a host matches",
     .summary = "Only the applications whose name or one of whose hosts matches this pattern; repeatable",
     .kind = OperandKind::AppHost},
    {.long_name = "group",
     .value_name = "GLOB",
     .arity = Arity::Repeated,
     .help = "Only access granted by a matching group",
     .summary = "Only the access granted by a group whose name matches this pattern; repeatable",
     .kind = OperandKind::Group},
    {.long_name = "by",
     .value_name = "app",
     .arity = Arity::One,
     .help = "Group the rows per application, with counts",
     .summary = "Group the rows per application, with counts of rows, users and groups",
     .choices = kByChoices},
    {.long_name = "all-users",
     .help = "Also list the users who reach no application",
     .summary = "Also list the users who reach no application, with an empty application"},
    kHtmlPage,
    kColumns,
    kNoHeaders,
    kSortBy,
    kWhere,
    kRawCells,
};
// The default of --inactive stands here for the option's description and again in the build
// function, which uses its own copy when the option is absent. The two have to be changed
// together. --fail-on is a list in one value, so `comma_list` goes with the choices and
// comma_items later splits it.
constexpr OptionEntry kReportHygieneOptions[] = {
    {.long_name = "inactive",
     .value_name = "DURATION",
     .arity = Arity::One,
     .default_value = "90d",
     .help = "A regular user not logged in for this long is stale",
     .summary = "A regular user in groups who has not logged in for this long (or never) is a finding"},
    {.long_name = "fail-on",
     .value_name = "KINDS",
     .arity = Arity::One,
     .help = "Exit with 5 when a finding of these kinds is present",
     .summary = "Exit with status 5 when a finding of one of these comma-separated kinds is present",
     .choices = kFindingKindIds,
     .comma_list = true},
    kHtmlPage,
    kColumns,
    kNoHeaders,
    kSortBy,
    kWhere,
    kRawCells,
};
// The second operand is optional, and leaving it out has a meaning of its own: the build function
// passes nullopt, and the comparison is then with the live gateway.
constexpr PositionalEntry kReportDiffFiles[] = {
    {"OLD", "a saved report access -j file", OperandKind::File},
    {.value_name = "NEW",
     .summary = "a newer saved file; the live gateway when left out",
     .kind = OperandKind::File,
     .optional = true},
};

// Splits at each comma and keeps empty items, so n commas give n + 1 items: "a,,b" becomes "a", ""
// and "b", and an empty text becomes one empty item. Callers that want no items for an absent
// option must test for that first, as `report hygiene` does.
std::vector<std::string> comma_items(const std::string& text) {
    std::vector<std::string> items;
    std::size_t start = 0;
    // For "ab,c" the first search finds index 2, stores "ab" and moves `start` to 3; the second
    // finds no comma and ends the loop.
    for (std::size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
        items.push_back(text.substr(start, comma - start));
    // The item after the last comma has no comma to end it, so it is added here. When the text
    // ends in a comma, `start` equals its length, which substr accepts and answers with an empty
    // item.
    items.push_back(text.substr(start));
    return items;
}

// Each path except the root's must have its leading words as an entry of their own, or parent_of
// finds no parent and the command is missing from children_of. Entries without `build` only group
// others. children_of keeps the order of this table. A build function must ask for names its own
// entry declares, since an unknown name reads as absent, not as an error.
constexpr CommandEntry kCommands[] = {
    {.path = "", .summary = "Administer a holvane gateway", .options = kRootOptions},
    {.path = "test",
     .summary = "Check that the admin interface answers and accepts the key",
     .build = [](const CommandValues&) { return Command{TestCommand{}}; }},
    {.path = "app", .summary = "Published applications"},
    {.path = "app list",
     .summary = "List the published applications",
     .options = kListOptions,
     .build = [](const CommandValues& v) { return Command{ListAppsCommand{list_options(v)}}; },
     .formats = kAllFormats},
    {.path = "group", .summary = "Groups and their members"},
    {.path = "group list",
     .summary = "List the groups and their members",
     .options = kListOptions,
     .build = [](const CommandValues& v) { return Command{ListGroupsCommand{list_options(v)}}; },
     .formats = kAllFormats},
    {.path = "group create",
     .summary = "Create a group",
     .positionals = kNewGroup,
     .options = kYesOnly,
     .build = [](const CommandValues& v) { return Command{CreateGroupCommand{v.text("GROUP")}}; }},
    {.path = "group delete",
     .summary = "Delete a group",
     .positionals = kGroup,
     .options = kYesOnly,
     .build = [](const CommandValues& v) { return Command{DeleteGroupCommand{v.text("GROUP")}}; }},
    {.path = "group add-user",
     .summary = "Add a user to a group",
     .positionals = kGroupAndUser,
     .options = kYesOnly,
     .build =
         [](const CommandValues& v) {
             // Both arguments are strings, so the compiler would not notice if they were swapped.
             // The order here has to follow the command's own members, whatever the order on the
             // command line.
             return Command{AddUserToGroupCommand{v.text("GROUP"), v.text("USER")}};
         }},
    {.path = "group remove-user",
     .summary = "Remove a user from a group",
     .positionals = kGroupAndUser,
     .options = kYesOnly,
     .build =
         [](const CommandValues& v) {
             return Command{RemoveUserFromGroupCommand{v.text("GROUP"), v.text("USER")}};
         }},
    {.path = "user", .summary = "Users, their passwords and tokens"},
    {.path = "user list",
     .summary = "List the users",
     .options = kListOptions,
     .build = [](const CommandValues& v) { return Command{ListUsersCommand{list_options(v)}}; },
     .formats = kAllFormats},
    {.path = "user create",
     .summary = "Create a user with a password, or a service user",
     .positionals = kNewUser,
     .options = kCreateUserOptions,
     .build =
         [](const CommandValues& v) {
             // Service and password-stdin are neighbouring flags of one type, so their order
             // matters. The password itself is not among the values: the command learns just where
             // to read it from.
             return Command{CreateUserCommand{v.text("USER"), v.flag("service"), v.flag("password-stdin")}};
         }},
    {.path = "user delete",
     .summary = "Delete a user",
     .positionals = kUser,
     .options = kYesOnly,
     .build = [](const CommandValues& v) { return Command{DeleteUserCommand{v.text("USER")}}; }},
    {.path = "user password",
     .summary = "Set a user's password",
     .positionals = kUser,
     .options = kSetPasswordOptions,
     .build =
         [](const CommandValues& v) {
             return Command{SetPasswordCommand{v.text("USER"), v.flag("password-stdin")}};
         }},
    {.path = "user invalidate",
     .summary = "Invalidate a user on the gateway",
     .positionals = kUser,
     .options = kYesOnly,
     .build = [](const CommandValues& v) { return Command{InvalidateCommand{v.text("USER")}}; }},
    {.path = "user issue-app-token",
     .summary = "Issue an application token for a user",
     .options = kIssueTokenOptions,
     .build =
         [](const CommandValues& v) {
             // Without --exp, days() returns nullopt, which keeps "use the gateway's default"
             // distinct from any number the user could type.
             return Command{IssueAppTokenCommand{v.text("user"), v.list("app"), v.days("exp")}};
         },
     .formats = kTokenFormats},
    {.path = "user offboard",
     .summary = "Take users' access away: sessions, groups, then the account",
     .description = "Invalidates each user's sessions, removes them from every group and deletes the account "
                    "(with --keep: locks it instead), after showing the steps and asking",
     .positionals = kUsers,
     .options = kOffboardOptions,
     .build =
         [](const CommandValues& v) {
             // kDefaultParallelism is supplied at this point, so the command receives a usable
             // number whether or not the option was given.
             return Command{OffboardCommand{v.list("USER"), v.flag("keep"), v.flag("yes"),
                                            v.parallelism("parallelism", kDefaultParallelism)}};
         }},
    {.path = "history",
     .summary = "List the changes the journal recorded, with their outcome",
     .description = "Reads the journal of changes this host's runs made: one row per change, its outcome or "
                    "\"no outcome recorded\"",
     .options = kHistoryOptions,
     .build =
         [](const CommandValues& v) {
             // Four optional texts in a row share one type: since, user, group and run must stay
             // in this order, because a mix-up would compile and filter by the wrong thing.
             return Command{HistoryCommand{optional_text(v, "since"), optional_text(v, "user"),
                                           optional_text(v, "group"), optional_text(v, "run"), list_options(v)}};
         },
     .formats = kAllFormats},
    {.path = "version",
     .summary = "Print the program's version",
     .build = [](const CommandValues&) { return Command{VersionCommand{}}; }},
    {.path = "config", .summary = "The configuration file"},
    {.path = "config check",
     .summary = "Check the configuration and show what a run would use",
     .build = [](const CommandValues&) { return Command{CheckConfigCommand{}}; }},
    {.path = "doctor",
     .summary = "Check each step a run takes and say where and why it fails",
     .description = "Walks a run's steps, sending at most one signed admin.test: one row per check, a hint for "
                    "each problem, status 1 when a check fails",
     .options = kDoctorOptions,
     .build = [](const CommandValues& v) { return Command{DoctorCommand{optional_text(v, "max-time")}}; }},
    {.path = "export",
     .summary = "Print the groups, their members and the service users as a state file",
     .build = [](const CommandValues&) { return Command{ExportCommand{}}; }},
    {.path = "plan",
     .summary = "Show the changes that would make the gateway match a state file",
     .positionals = kStateFile,
     .options = kPlanOptions,
     .build =
         [](const CommandValues& v) {
             // The prune and detailed-exitcode flags are adjacent and of one type, so they must
             // keep the command's order. A missing --out becomes nullopt, meaning that no plan is
             // to be saved.
             return Command{PlanCommand{v.text("FILE"), v.flag("prune"), v.flag("detailed-exitcode"),
                                        optional_text(v, "out"), plan_scope_options(v)}};
         }},
    {.path = "apply",
     .summary = "Make the gateway match a state file, or run a saved plan",
     .positionals = kStateFileOrPlan,
     .options = kApplyOptions,
     .build =
         [](const CommandValues& v) {
             // FILE and --plan are read the same way although one is an operand and the other an
             // option. Three flags follow in the order prune, yes, force; swapping the last two
             // would turn a skipped question into an overridden safety check.
             return Command{ApplyCommand{optional_text(v, "FILE"), optional_text(v, "plan"), v.flag("prune"),
                                         v.flag("yes"), v.flag("force"), plan_scope_options(v),
                                         v.parallelism("parallelism", kDefaultParallelism)}};
         }},
    {.path = "report", .summary = "Access review reports from the gateway's users, groups and applications"},
    {.path = "report access",
     .summary = "List who reaches which application through which group",
     .options = kReportAccessOptions,
     .build =
         [](const CommandValues& v) {
             // The three pattern lists share a type and must stay in the order user, app, group.
             // An absent filter arrives as an empty list.
             return Command{ReportAccessCommand{v.list("user"), v.list("app"), v.list("group"), v.flag("by"),
                                                v.flag("all-users"), optional_text(v, "html"), list_options(v)}};
         },
     .formats = kPageFormats},
    {.path = "report hygiene",
     .summary = "List stale accounts and loose ends in groups and allow lists",
     .options = kReportHygieneOptions,
     .build =
         [](const CommandValues& v) {
             // An absent --fail-on has to become an empty list explicitly: text() would return an
             // empty string, and comma_items would turn that into one item with an empty name.
             return Command{
                 ReportHygieneCommand{v.flag("inactive") ? v.text("inactive") : "90d",
                                      v.flag("fail-on") ? comma_items(v.text("fail-on")) : std::vector<std::string>{},
                                      optional_text(v, "html"), list_options(v)}};
         },
     .formats = kPageFormats},
    {.path = "report diff",
     .summary = "Show the access gained and lost between two saved reports, or since one",
     .positionals = kReportDiffFiles,
     .options = kListOptions,
     .build =
         [](const CommandValues& v) {
             return Command{ReportDiffCommand{v.text("OLD"), optional_text(v, "NEW"), list_options(v)}};
         },
     .formats = kAllFormats},
};

}  // namespace

// Maps a kind of operand to the name of the list its values come from, or to an empty view when
// there is no such list. The views refer to string literals and stay valid for the whole run.
std::string_view name_list_of(OperandKind kind) {
    switch (kind) {
    case OperandKind::Group:
        return "groups";
    case OperandKind::User:
        return "users";
    case OperandKind::AppHost:
        return "hosts";
    case OperandKind::Context:
        return "contexts";
    // The kinds without a list are spelled out instead of being caught by a default label, so a
    // compiler that checks switches over enumerations can point here when a kind is added.
    case OperandKind::Name:
    case OperandKind::File:
    case OperandKind::Days:
    case OperandKind::Parallelism:
    case OperandKind::Format:
    case OperandKind::Columns:
    case OperandKind::SortKey:
    case OperandKind::Condition:
        break;
    }
    return {};
}

// An empty format set stands for table and json, not for "no output" or "any format". So `group
// create` fits json but not csv, `report access` fits html, and `user issue-app-token` fits csv
// but not name.
bool fits_output(const CommandEntry& command, OutputFormat format) {
    if (command.formats.empty()) return format == OutputFormat::Table || format == OutputFormat::Json;
    return std::ranges::find(command.formats, format) != command.formats.end();
}

// The span refers to the one static table, so pointers to its entries stay valid for the whole run
// and can be compared to tell commands apart.
std::span<const CommandEntry> command_table() {
    return kCommands;
}

// Gives the last word of the path: "group add-user" has its last space at index 5, so the result
// is "add-user". A path without a space is returned whole, and the root's name is empty.
std::string_view command_name(const CommandEntry& command) {
    const auto space = command.path.rfind(' ');
    return space == std::string_view::npos ? command.path : command.path.substr(space + 1);
}

// Finds the parent by cutting the last word off the path and searching the table for the rest:
// "report access" leads to "report", and "test" to the empty path of the root. It goes by the text
// of the path, so a copy of an entry works too.
const CommandEntry* parent_of(const CommandEntry& command) {
    // The root has to be stopped here. Its path has no space either, so the search below would
    // return the root as its own parent; a walk upwards would not end, and the root would be
    // listed among its own children.
    if (command.path.empty()) return nullptr;
    const auto space = command.path.rfind(' ');
    const std::string_view parent =
        space == std::string_view::npos ? std::string_view{} : command.path.substr(0, space);
    for (const CommandEntry& candidate : kCommands)
        if (candidate.path == parent) return &candidate;
    // Reached when the table has no entry for the leading words, so nullptr does not by itself
    // prove that the command is the root.
    return nullptr;
}

// Compares addresses, so `command` must be the entry inside the table, as reached through
// command_table() or parent_of. A copy with the same path would get an empty result. Direct
// children alone are returned: the root yields "group" but not "group list".
std::vector<const CommandEntry*> children_of(const CommandEntry& command) {
    std::vector<const CommandEntry*> children;
    for (const CommandEntry& candidate : kCommands)
        if (parent_of(candidate) == &command) children.push_back(&candidate);
    return children;
}

// The basis of the other lookups. A null result means the name was not given, while an empty list
// means it was given without a value, and the callers treat these differently. The pointer leads
// into this object's own storage, so it must not outlive the object or a change to its values.
const std::vector<std::string>* CommandValues::find(std::string_view name) const {
    for (const auto& [key, values] : given_)
        if (key == name) return &values;
    return nullptr;
}

// Returns the first value, and an empty string both for an absent name and for one without a
// value. Use flag() or optional_text where that difference matters, and list() for anything that
// can be repeated.
std::string CommandValues::text(std::string_view name) const {
    const auto* values = find(name);
    return values == nullptr || values->empty() ? std::string{} : values->front();
}

// Tests for presence alone, so it also serves options that take a value: --by and --columns are
// checked this way.
bool CommandValues::flag(std::string_view name) const {
    return find(name) != nullptr;
}

std::vector<std::string> CommandValues::list(std::string_view name) const {
    const auto* values = find(name);
    return values == nullptr ? std::vector<std::string>{} : *values;
}

// An absent option and a value that parse_days rejects both give nullopt, so a caller cannot tell
// a bad number from a missing one by this result.
std::optional<std::uint64_t> CommandValues::days(std::string_view name) const {
    const auto* values = find(name);
    if (values == nullptr || values->empty()) return std::nullopt;
    return parse_days(values->front());
}

// The fallback also replaces a value that parse_parallelism refuses: "0" yields the fallback, not
// zero and not an error. A message about a bad value has to come from calling parse_parallelism
// directly.
std::size_t CommandValues::parallelism(std::string_view name, std::size_t fallback) const {
    const auto* values = find(name);
    if (values == nullptr || values->empty()) return fallback;
    return parse_parallelism(values->front()).value_or(fallback);
}

// Cuts the exclusion list into names. The views point into the entry's own text, so nothing is
// copied. For "config,context" the first pass takes "config" and leaves "context"; the second
// finds no comma, takes the rest and ends the loop. An empty list gives no names, and a trailing
// comma adds none, unlike in comma_items.
std::vector<std::string_view> excluded_by(const OptionEntry& option) {
    std::vector<std::string_view> names;
    for (std::string_view rest = option.excludes; !rest.empty();) {
        const auto comma = rest.find(',');
        names.push_back(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    }
    return names;
}

// Sets no range of its own, so zero is not singled out here the way parse_parallelism does it.
std::optional<std::uint64_t> parse_days(std::string_view digits) {
    return parse_decimal<std::uint64_t>(digits);
}

std::optional<std::size_t> parse_parallelism(std::string_view text) {
    // The emptiness test must come first, because front() on an empty view is undefined. Requiring
    // a digit at the start turns away signs and leading spaces, such as "+4" or "-1", whatever the
    // number parser would make of them.
    if (text.empty() || !is_ascii_digit(text.front())) return std::nullopt;
    const auto number = parse_decimal<std::size_t>(text);
    // The test for a missing number has to precede the two that dereference it. Zero is refused
    // because no request could then be in flight; kMaxParallelism itself is still accepted.
    if (!number || *number == 0 || *number > kMaxParallelism) return std::nullopt;
    return number;
}

}  // namespace admin_cli
