"""Groups, members and service users kept in a file: export, plan and apply against the
gateway double, with what is sent, in which order, and what is refused before anything is."""
import json
import os

import pytest

from conftest import report_line, run
from gateway_double import Reply
from support_present import client_config
from support_state import CHANGES, READS, StateDouble, answer_on_terminal, cli, config, gateway, state_file  # noqa: F401

SECRET = "secret-"  # every regular user's password in these tests starts so


def no_secret_in(*texts):
    return all(SECRET not in text and "admin-password" not in text for text in texts)


ODD_NAMES = ["", "a.b", "with space", 'q"uote', "back\\slash", "ünïcødé", "tab\there", "[x]", "#hash"]


def test_export_round_trip_plans_no_change_for_odd_names(gateway, cli, tmp_path):
    for name in ODD_NAMES:
        gateway.add_user("svc " + name, "svc")
        gateway.add_user("reg " + name, "reg", groups=[name])
        gateway.store.groups.setdefault(name, []).append("svc " + name)
    exported = cli("export")
    assert (exported.status, exported.stderr) == (0, "")
    assert exported.stdout.startswith(f"# admin-cli export of {gateway.url} at ")
    path = state_file(tmp_path, exported.stdout)
    before = len(gateway.requests)
    planned = cli("plan", "--detailed-exitcode", path)
    assert (planned.status, planned.stdout, planned.stderr) == (0, "No changes.\n", "")
    assert gateway.methods(before) == READS
    assert no_secret_in(exported.stdout, planned.stdout)


def test_second_apply_changes_nothing_and_only_reads(gateway, cli, tmp_path):
    gateway.add_user("alice")
    path = state_file(tmp_path, 'service_users = ["ci"]\n[groups.ops]\nmembers = ["alice", "ci"]\n')
    first = cli("apply", "--yes", "--parallelism", "1", path)
    assert (first.status, first.stderr) == (0, "")
    assert gateway.changes() == [
        ("admin.group.create", {"group": "ops"}),
        ("admin.user.create", {"password": "", "user": "ci"}),
        ("admin.group.add_user", {"group": "ops", "user": "alice"}),
        ("admin.group.add_user", {"group": "ops", "user": "ci"}),
    ]
    assert gateway.store.users["ci"].kind == "svc"
    before = len(gateway.requests)
    second = cli("apply", "--yes", path)
    assert (second.status, second.stdout, second.stderr) == (
        0, "No changes.\n= 1 group outside the file is kept; --show-kept lists it\n", "")
    assert gateway.methods(before) == READS


def test_plan_exit_statuses(gateway, cli, tmp_path):
    changing = state_file(tmp_path, "[groups.ops]\nmembers = []\n")
    assert cli("plan", changing).status == 0
    assert cli("plan", "--detailed-exitcode", changing).status == 3
    broken = state_file(tmp_path, '[groups.ops]\nmembers = []\nmembrs = ["x"]\n', "broken.toml")
    before = len(gateway.requests)
    result = cli("plan", "--detailed-exitcode", broken)
    assert (result.status, result.stdout) == (1, "")
    assert result.stderr.startswith('Error: InvalidData("') and "line 3, column 1" in result.stderr
    assert "did you mean `members`" in result.stderr
    assert len(gateway.requests) == before  # a broken file needs no gateway
    bad_option = cli("plan", "--detailed-exit", changing)
    assert (bad_option.status, bad_option.stdout) == (2, "")
    assert bad_option.stderr.startswith("error: ")


@pytest.mark.parametrize("args, message", [
    (["apply"], "the following required argument was not provided: <FILE> (or '--plan <PLAN>')"),
    (["apply", "f.toml", "--plan", "p.json"], "the argument '--plan <PLAN>' cannot be used with '<FILE>'"),
    (["apply", "--plan", "p.json", "--prune"], "the argument '--prune' cannot be used with '--plan'"),
    (["plan"], "the following required argument was not provided: <FILE>"),
    *[(["apply", "f.toml", "--parallelism", n], f"invalid value '{n}' for '--parallelism <N>': expected a whole "
       "number from 1 to 64") for n in ("0", "65", "+4", "four")],
])
def test_apply_takes_a_file_or_a_saved_plan(cli, gateway, args, message):
    result = cli(*args)
    assert (result.status, result.stdout) == (2, "")
    assert result.stderr.startswith(f"error: {message}\n")
    assert gateway.requests == []


def test_missing_members_and_kind_conflicts_are_refused_with_suggestions(gateway, cli, tmp_path):
    gateway.add_user("alice")
    gateway.add_user("bob")
    path = state_file(tmp_path, 'service_users = ["alice", "ci"]\n'
                                '[groups.ops]\nmembers = ["Alice", "bobb", "ci", "zed-nobody-knows"]\n')
    result = cli("apply", "--yes", "--force", path)
    assert (result.status, result.stdout) == (1, "")
    # A declared service user (ci) is not missing; every missing name is listed at once.
    assert result.stderr == report_line(
        "Failed", "the state file cannot be planned; members neither on the gateway nor in service_users: "
        "`Alice` (in group `ops`; did you mean `alice`?), `bobb` (in group `ops`; did you mean `bob`?), "
        "`zed-nobody-knows` (in group `ops`); service_users that are regular users on the gateway: `alice`")
    assert gateway.changes() == []
    assert gateway.methods() == READS


def test_actions_run_in_the_order_of_their_kinds(gateway, cli, tmp_path):
    gateway.add_user("alice", groups=["keep"])
    gateway.add_user("bob", groups=["keep"])
    gateway.add_user("old-bot", "svc", groups=["old", "keep"])
    path = state_file(tmp_path, 'service_users = ["new-bot"]\n'
                                '[groups.keep]\nmembers = ["alice", "new-bot"]\n'
                                '[groups.new]\nmembers = ["bob"]\n'
                                '[groups.admins]\nmembers = ["admin"]\n'
                                '[prune]\ngroups = ["old"]\nservice_users = ["*-bot"]\n')
    result = cli("apply", "--yes", "--prune", "--parallelism", "1", path)
    assert (result.status, result.stderr) == (0, "")
    assert gateway.changes() == [
        ("admin.group.create", {"group": "new"}),
        ("admin.user.create", {"password": "", "user": "new-bot"}),
        ("admin.group.add_user", {"group": "keep", "user": "new-bot"}),
        ("admin.group.add_user", {"group": "new", "user": "bob"}),
        # old-bot leaves keep with its account, not one membership at a time
        ("admin.group.remove_user", {"group": "keep", "user": "bob"}),
        ("admin.user.delete", {"user": "old-bot"}),
        ("admin.group.delete", {"group": "old"}),
    ]
    assert result.stdout.endswith("Applied: 7 done, 0 failed, 0 not attempted, 0 outcome unknown.\n")
    assert no_secret_in(result.stdout)


def test_a_group_that_is_not_exclusive_keeps_members_added_by_hand(gateway, cli, tmp_path):
    gateway.add_user("alice", groups=["contractors"])
    gateway.add_user("carol")
    path = state_file(tmp_path, '[groups.contractors]\nmembers = ["carol"]\nexclusive = false\n'
                                '[groups.admins]\nmembers = ["admin"]\n')
    result = cli("apply", "--yes", path)
    assert result.status == 0
    assert gateway.changes() == [("admin.group.add_user", {"group": "contractors", "user": "carol"})]


def test_prune_deletes_only_what_its_table_names(gateway, cli, tmp_path):
    gateway.add_user("ci-1", "svc")
    gateway.add_user("deploy", "svc")
    gateway.store.groups.update({"team-a": [], "other": []})
    body = '[groups.admins]\nmembers = ["admin"]\n'
    scoped = state_file(tmp_path, body + '[prune]\ngroups = ["team-*"]\nservice_users = ["ci-?"]\n')

    kept = cli("plan", scoped)
    assert kept.status == 0
    assert kept.stdout == "No changes.\n= 2 groups and 2 service users outside the file are kept; --show-kept lists them\n"
    assert cli("plan", "--show-kept", scoped).stdout == (
        "No changes.\n= group other (kept)\n= group team-a (kept)\n= service user ci-1 (kept)\n"
        "= service user deploy (kept)\n")
    assert cli("apply", "--yes", scoped).stdout == kept.stdout

    unscoped = state_file(tmp_path, body, "unscoped.toml")
    refused = cli("apply", "--yes", "--prune", unscoped)
    assert (refused.status, refused.stdout) == (1, "")
    assert "[prune]" in refused.stderr

    pruned = cli("apply", "--yes", "--prune", scoped)
    assert (pruned.status, pruned.stderr) == (0, "")
    assert gateway.changes() == [("admin.user.delete", {"user": "ci-1"}), ("admin.group.delete", {"group": "team-a"})]
    assert set(gateway.store.groups) == {"admins", "other"}


def _mass_removal(gateway, tmp_path):
    for i in range(12):
        gateway.add_user(f"u{i:02}", groups=["big"])
    return state_file(tmp_path, '[groups.big]\nmembers = []\n[groups.admins]\nmembers = ["admin"]\n')


def _group_named_by_app(gateway, tmp_path):
    return state_file(tmp_path, '[groups.ops]\nmembers = []\n[prune]\ngroups = ["*"]\n')


def _declares_nothing(gateway, tmp_path):
    gateway.add_user("ci-1", "svc")
    return state_file(tmp_path, '[prune]\nservice_users = ["*"]\n')


@pytest.mark.parametrize("make_file, prune, reason", [
    (_mass_removal, False, "12"),
    (_group_named_by_app, True, "wiki"),
    (_declares_nothing, True, "declares"),
])
def test_each_guard_refuses_until_forced(gateway, cli, tmp_path, make_file, prune, reason):
    path = make_file(gateway, tmp_path)
    flags = ["--prune"] if prune else []
    refused = cli("apply", "--yes", *flags, path)
    assert (refused.status, refused.stdout) == (1, "")
    assert refused.stderr.startswith('Error: Failed("nothing was changed: ') and reason in refused.stderr
    assert gateway.changes() == []
    shown = cli("plan", *flags, path)
    assert shown.status == 0 and any(line.startswith("! ") for line in shown.stdout.splitlines())
    forced = cli("apply", "--yes", "--force", *flags, path)
    assert (forced.status, forced.stderr) == (0, "")
    assert gateway.changes() != []


def test_a_failure_stops_the_apply_and_a_second_apply_finishes(gateway, cli, tmp_path):
    path = state_file(tmp_path, 'service_users = ["s1", "s2"]\n[groups.g1]\nmembers = ["s1"]\n'
                                '[groups.admins]\nmembers = ["admin"]\n')
    gateway.fail_change(3, Reply.error(-32099, "disk full"))
    stopped = cli("apply", "--yes", "--parallelism", "1", path)
    assert (stopped.status, stopped.stderr) == (4, "")
    assert stopped.stdout.endswith(
        "done: create group g1\n"
        "done: create service user s1\n"
        'failed: create service user s2: Failed("RPC Error -32099: disk full")\n'
        "not attempted: add s1 to group g1\n"
        "Applied: 2 done, 1 failed, 1 not attempted, 0 outcome unknown.\n")
    assert len(gateway.changes()) == 3  # nothing after the failure is sent

    rest = cli("plan", path)
    assert rest.stdout == "Plan: 0 groups to create, 1 service user to create, 1 member to add, " \
        "0 members to remove, 0 service users to delete, 0 groups to delete.\n" \
        "~ group g1\n    + s1\n+ service user s2\n"
    finished = cli("apply", "--yes", path)
    assert (finished.status, finished.stderr) == (0, "")
    assert cli("plan", "--detailed-exitcode", path).status == 0


def test_a_first_change_refused_outright_is_status_1(gateway, cli, tmp_path):
    path = state_file(tmp_path, '[groups.g1]\nmembers = []\n[groups.admins]\nmembers = ["admin"]\n')
    gateway.fail_change(1, Reply.error(-32099, "read only"))
    result = cli("apply", "--yes", path)
    assert result.status == 1
    assert 'failed: create group g1: Failed("RPC Error -32099: read only")\n' in result.stdout


# The transport that tells a lost reply from a refused request comes with the kept connection.
def test_a_lost_reply_is_an_unknown_outcome_and_is_not_sent_again(gateway, cli, tmp_path):
    path = state_file(tmp_path, '[groups.g1]\nmembers = []\n[groups.g2]\nmembers = []\n'
                                '[groups.admins]\nmembers = ["admin"]\n')
    gateway.fail_change(1, Reply(drop=True))
    result = cli("apply", "--yes", "--parallelism", "1", path)
    assert result.status == 4
    lines = result.stdout.splitlines()
    assert lines[-3].startswith("outcome unknown: create group g1: ")
    assert lines[-2:] == ["not attempted: create group g2",
                          "Applied: 0 done, 0 failed, 1 not attempted, 1 outcome unknown."]
    assert gateway.changes() == [("admin.group.create", {"group": "g1"})]
    assert "\n+ group g2\n" in cli("plan", path).stdout


def test_saved_plan_runs_as_saved_and_is_refused_once_stale(gateway, cli, tmp_path):
    gateway.add_user("alice")
    path = state_file(tmp_path, '[groups.ops]\nmembers = ["alice"]\n[groups.admins]\nmembers = ["admin"]\n')
    saved = str(tmp_path / "plan.json")
    planned = cli("plan", "--out", saved, path)
    assert planned.status == 0
    assert os.stat(saved).st_mode & 0o777 == 0o600
    plan = json.loads(open(saved).read())
    assert plan["url"] == gateway.url and no_secret_in(open(saved).read())

    gateway.store.users["alice"].last_login += 1  # a log-in does not stale a plan
    applied = cli("apply", "--plan", saved)  # no terminal, no --yes: a saved plan is not asked about
    assert (applied.status, applied.stderr) == (0, "")
    assert gateway.changes() == [("admin.group.create", {"group": "ops"}),
                                 ("admin.group.add_user", {"group": "ops", "user": "alice"})]

    again = cli("apply", "--plan", saved)
    assert (again.status, again.stdout, again.stderr) == (
        1, "", report_line("Failed", "the saved plan is stale: the gateway's groups, users or apps changed since it was "
                         "made"))
    assert len(gateway.changes()) == 2


def test_a_saved_plan_is_refused_by_another_gateway(gateway, tmp_path, admin_key_file):
    path = state_file(tmp_path, '[groups.ops]\nmembers = []\n')
    saved = str(tmp_path / "plan.json")
    first = client_config(tmp_path, gateway.url, admin_key_file)
    assert run(["-c", str(first), "plan", "--out", saved, path]).status == 0
    with StateDouble(admin_key_file) as other:
        (tmp_path / "other").mkdir()
        second = client_config(tmp_path / "other", other.url, admin_key_file)
        result = run(["-c", str(second), "apply", "--plan", saved])
        assert (result.status, result.stderr) == (
            1, report_line("Failed", "the saved plan is stale: it was made for another gateway"))
        assert other.requests == []


@pytest.fixture
def pending(gateway, tmp_path):
    return state_file(tmp_path, '[groups.ops]\nmembers = []\n[groups.admins]\nmembers = ["admin"]\n')


def test_apply_asks_on_the_terminal_and_goes_on_only_on_yes(gateway, config, pending):
    status, stdout, stderr, terminal = answer_on_terminal(["-c", str(config), "apply", pending], b"yes\r")
    assert (status, stderr) == (0, "")
    assert terminal.startswith(b"Plan: 1 group to create, ") and b"\r\n+ group ops\r\n" in terminal
    assert stdout == "done: create group ops\nApplied: 1 done, 0 failed, 0 not attempted, 0 outcome unknown.\n"
    assert gateway.changes() == [("admin.group.create", {"group": "ops"})]


@pytest.mark.parametrize("answer", [b"y\r", b"YES\r", b"no\r", None])
def test_any_other_answer_changes_nothing(gateway, config, pending, answer):
    status, stdout, stderr, _ = answer_on_terminal(["-c", str(config), "apply", pending], answer)
    assert (status, stdout, stderr) == (1, "", report_line("Failed", "apply cancelled; nothing was changed"))
    assert gateway.changes() == []


def test_a_state_changed_while_asking_is_refused(gateway, config, pending):
    def meanwhile():
        gateway.store.groups["elsewhere"] = ["admin"]
    status, stdout, stderr, _ = answer_on_terminal(["-c", str(config), "apply", pending], b"yes\r",
                                                   before_answer=meanwhile)
    assert (status, stdout) == (1, "")
    assert stderr.startswith('Error: Failed("the gateway\'s groups or users changed while the plan was shown')
    assert gateway.changes() == []
    assert gateway.methods() == READS + READS


def test_without_a_terminal_or_yes_nothing_is_sent(gateway, cli, pending):
    result = cli("apply", pending, start_new_session=True)
    assert (result.status, result.stdout) == (1, "")
    assert result.stderr == report_line(
        "Failed", "no terminal to ask on; nothing was changed (give --yes to apply without asking)")
    assert gateway.changes() == []
