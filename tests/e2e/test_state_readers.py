"""What the state commands make of odd gateway lists and odd files: a name listed twice, names
that print alike, a member that is not a user, sizes, and names a terminal would act on."""
import pytest

from conftest import report_line
from gateway_double import Store
from support_state import READS
from test_state_sync import cli, config, gateway, state_file  # noqa: F401 - shared fixtures

NFC = "caf\u00e9"
NFD = "cafe\u0301"


def listing(gateway, method, reply):
    """The gateway answers `method` with `reply` (what its store could never hold)."""
    gateway.store.METHODS = {**Store.METHODS, method: lambda store, params: reply}


def user_entry(login, kind):
    return {"login": login, "active": 1, "kind": kind, "created": 0, "last_login": 0, "groups": []}


TWICE = [
    ("admin.user.list", [user_entry("admin", "reg"), user_entry("alice", "reg"), user_entry("alice", "svc")],
     "user `alice` (entry 2, a regular user, and entry 3, a service user, of the user list)"),
    ("admin.group.list", [{"name": "ops", "users": []}, {"name": "admins", "users": ["admin"]},
                          {"name": "ops", "users": ["admin"]}],
     "group `ops` (entries 1 and 3 of the group list)"),
]


@pytest.mark.parametrize("method, reply, named", TWICE, ids=["login", "group"])
def test_a_name_listed_twice_is_refused_with_both_entries(gateway, cli, tmp_path, method, reply, named):
    listing(gateway, method, reply)
    path = state_file(tmp_path, '[groups.ops]\nmembers = []\n')
    expected = report_line("InvalidData", "the gateway lists a name twice, so no plan can tell which entry it acts "
                           f"on: {named}; repair the accounts on the gateway, then plan again")
    for args in (["plan", path], ["apply", "--yes", path]):
        before = len(gateway.requests)
        result = cli(*args)
        assert (result.status, result.stdout, result.stderr) == (1, "", expected)
        assert gateway.methods(before) == READS


def test_names_equal_under_nfc_are_a_likely_rename_and_print_apart(gateway, cli, tmp_path):
    gateway.add_user(NFD, "svc")
    gateway.store.groups[NFD] = []
    path = state_file(tmp_path, f'service_users = ["{NFC}"]\n[groups."{NFC}"]\nmembers = []\n'
                                '[prune]\ngroups = ["c*"]\nservice_users = ["c*"]\n')
    result = cli("plan", "--prune", path)
    assert (result.status, result.stderr) == (0, "")
    assert result.stdout == (  # byte order puts the decomposed name first
        "Plan: 1 group to create, 1 service user to create, 0 members to add, 0 members to remove, "
        "1 service user to delete, 1 group to delete.\n"
        '- group "cafe\\u{301}"\n'
        f'+ group {NFC} (likely a rename of "cafe\\u{{301}}": the same text in another Unicode form)\n'
        '- service user "cafe\\u{301}"\n'
        f'+ service user {NFC} (likely a rename of "cafe\\u{{301}}": the same text in another Unicode form)\n'
        "= 1 group outside the file is kept; --show-kept lists it\n")


def test_a_missing_member_in_another_unicode_form_gets_the_live_name(gateway, cli, tmp_path):
    gateway.add_user(NFC)
    path = state_file(tmp_path, f'[groups.ops]\nmembers = ["{NFD}"]\n')
    result = cli("plan", path)
    assert (result.status, result.stdout) == (1, "")
    assert result.stderr == report_line(
        "Failed", "the state file cannot be planned; members neither on the gateway nor in service_users: "
        f"`cafe\\u{{301}}` (in group `ops`; did you mean `{NFC}`?)")


def test_a_member_that_is_not_a_user_is_kept_so_export_then_plan_changes_nothing(gateway, cli, tmp_path):
    gateway.store.groups["ops"] = ["admin", "ghost"]  # an account removed behind its group's back
    exported = cli("export")
    assert (exported.status, exported.stderr) == (0, "")
    assert '[groups.ops]\nmembers = [\n  "admin",\n  "ghost",\n]\n' in exported.stdout
    planned = cli("plan", "--detailed-exitcode", state_file(tmp_path, exported.stdout))
    assert (planned.status, planned.stdout, planned.stderr) == (0, "No changes.\n", "")


# Each character a terminal would act on or hide, and the names that print alike.
ODD_NAMES = ["", "bidi\u202eoverride", "c1\u009bcsi", "del\u007f", "esc\u001b[31m", "zero\u200bwidth",
             "tag\U000e0041", "bom\ufeff", "line\u2028sep", NFC, NFD, "nul\u0000"]


def test_export_of_odd_names_is_safe_to_cat_and_plans_no_change(gateway, cli, tmp_path):
    for name in ODD_NAMES:
        gateway.add_user("svc " + name, "svc")
        gateway.add_user("reg " + name, "reg", groups=[name])
    exported = cli("export")
    assert (exported.status, exported.stderr) == (0, "")
    assert all(c == "\n" or " " <= c < "\u007f" or c in NFC + NFD for c in exported.stdout), exported.stdout
    assert '"svc bidi\\u202Eoverride",' in exported.stdout
    assert '"svc tag\\U000E0041",' in exported.stdout
    planned = cli("plan", "--detailed-exitcode", state_file(tmp_path, exported.stdout))
    assert (planned.status, planned.stdout, planned.stderr) == (0, "No changes.\n", "")


MIB = 1024 * 1024


def test_an_export_larger_than_a_state_file_may_be_is_refused(gateway, cli):
    name = "x" * (64 * MIB)
    gateway.add_user(name, "svc")
    result = cli("export", timeout=120)
    assert (result.status, result.stdout) == (1, "")
    would_be = (f"# admin-cli export of {gateway.url} at 2026-01-01T00:00:00Z\n\n"
                f'service_users = [\n  "{name}",\n]\n\n[groups.admins]\nmembers = [\n  "admin",\n]\n')
    assert result.stderr == report_line(
        "Failed", f"the export would be {len(would_be)} bytes, more than the 64 MiB a state file may hold, "
        "so plan would refuse it; nothing was written")


def test_state_files_larger_than_a_configuration_are_read_up_to_their_own_cap(gateway, cli, tmp_path):
    big = state_file(tmp_path, "#" + "x" * (20 * MIB) + "\n")
    planned = cli("plan", big)
    assert (planned.status, planned.stdout, planned.stderr) == (
        0, "No changes.\n= 1 group outside the file is kept; --show-kept lists it\n", "")
    too_big = state_file(tmp_path, "#" + "x" * (64 * MIB) + "\n", name="too-big.toml")
    refused = cli("plan", too_big)
    assert (refused.status, refused.stdout) == (1, "")
    assert refused.stderr == report_line("Io", f"failed to read from file `{too_big}`: file is larger than 64 MiB")


def test_bytes_that_are_not_utf8_are_reported_at_their_line_and_column(gateway, cli, tmp_path):
    path = tmp_path / "state.toml"
    path.write_bytes(b'[groups.ops]\nmembers = ["caf\xc3\xa9", "\xff"]\n')
    result = cli("plan", str(path))
    assert (result.status, result.stdout) == (1, "")
    assert result.stderr == report_line(
        "InvalidData", "state file, line 2, column 21: bytes that are not UTF-8; save the file as UTF-8")
