"""What each command prints, through the binary against the gateway double: confirmation
lines, the three tables, the token block and the JSON forms, compared whole."""
import json
import os
import subprocess

import pytest

from conftest import BINARY, run
from gateway_double import Reply
from support_present import client_config, request_body

UTC = {"TZ": "UTC0"}
TOKYO = {"TZ": "JST-9"}  # POSIX form: needs no zone database on the machine


@pytest.fixture
def admin(tmp_path, gateway, admin_key_file):
    """Runs admin-cli against the double with the given global flags and command."""
    config = client_config(tmp_path, gateway.url, admin_key_file)

    def invoke(flags, command, env=UTC):
        return run([*flags, "-c", str(config), *command], env=env)
    return invoke


def lines(*rows):
    """Table text from rows written with a closing '|' so that trailing spaces stay visible."""
    return "".join(row.removesuffix("|") + "\n" for row in rows)


MODES = [([], "OK\n"), (["-j"], "null\n"), (["-s"], ""), (["-s", "-j"], ""), (["-j", "-s"], "")]


@pytest.mark.parametrize("flags, stdout", MODES)
@pytest.mark.parametrize("command, result, method, params", [
    (["test"], {"anything": 1}, "admin.test", {}),
    (["group", "create", "g"], None, "admin.group.create", {"group": "g"}),
    (["group", "delete", "g"], None, "admin.group.delete", {"group": "g"}),
    (["group", "add-user", "g", "u"], None, "admin.group.add_user", {"group": "g", "user": "u"}),
    (["group", "remove-user", "g", "u"], None, "admin.group.remove_user", {"group": "g", "user": "u"}),
    (["user", "create", "svc", "--service"], None, "admin.user.create", {"password": "", "user": "svc"}),
    (["user", "delete", "u"], None, "admin.user.delete", {"user": "u"}),
    (["user", "invalidate", "u"], None, "admin.invalidate", {"user": "u"}),
])
def test_commands_without_data_confirm_by_mode(admin, gateway, flags, stdout, command, result, method, params):
    gateway.script(Reply.result(result))
    outcome = admin(flags, command)
    assert (outcome.status, outcome.stdout, outcome.stderr) == (0, stdout, "")
    [request] = gateway.requests
    assert request.request_line == "POST /.holvane/rpc.admin HTTP/1.1"
    assert request.body == request_body(method, params)


APPS = [
    {"name": "維基", "display_name": "Wiki", "has_icon": True, "allow_tokens": True,
     "url": "http://127.0.0.1:9001/", "hosts": ["wiki.test", "w.test"], "allow_groups": ["admins", "ops"],
     "hidden": False},
    {"hidden": True, "url": "u", "name": "multi\nline", "display_name": "", "has_icon": False,
     "allow_tokens": False, "hosts": [], "allow_groups": [], "unknown": 1},
]
GROUPS = [{"name": "admins", "users": ["alice", "bob"]}, ["空", []]]
USERS = [
    {"login": "李小龍", "active": 2, "kind": "svc", "created": "2024-03-01T12:00:00.5Z",
     "last_login": [0, 999_999_999], "groups": []},
    {"login": "bob", "active": 0, "kind": "reg", "created": 0, "last_login": "1700000000000000000",
     "groups": ["a", "b\nc"]},
]

APP_TABLE = lines(
    " Name  Tok Url                    Hosts            Groups     Hidden |",
    "---------------------------------------------------------------------|",
    " 維基  Y   http://127.0.0.1:9001/ wiki.test,w.test admins,ops        |",
    " multi     u                                                  Y      |",
    " line                                                                |",
)
GROUP_TABLE = lines(
    " Group  Users     |",
    "------------------|",
    " admins alice,bob |",
    " 空               |",
)
USER_TABLE_UTC = lines(
    " User   Act Kind Groups Created              Last Login           |",
    "------------------------------------------------------------------|",
    " 李小龍 Y   svc         2024-03-01T12:00:00Z 1970-01-01T00:00:00Z |",
    " bob        reg  a,b    1970-01-01T00:00:00Z 2023-11-14T22:13:20Z |",
    "                 c                                                |",
)
USER_TABLE_TOKYO = lines(
    " User   Act Kind Groups Created                   Last Login                |",
    "----------------------------------------------------------------------------|",
    " 李小龍 Y   svc         2024-03-01T21:00:00+09:00 1970-01-01T09:00:00+09:00 |",
    " bob        reg  a,b    1970-01-01T09:00:00+09:00 2023-11-15T07:13:20+09:00 |",
    "                 c                                                          |",
)


@pytest.mark.parametrize("flags", [[], ["-s"]])
@pytest.mark.parametrize("command, result, env, table", [
    (["app", "list"], APPS, UTC, APP_TABLE),
    (["group", "list"], GROUPS, UTC, GROUP_TABLE),
    (["user", "list"], USERS, UTC, USER_TABLE_UTC),
    (["user", "list"], USERS, TOKYO, USER_TABLE_TOKYO),
])
def test_lists_print_as_tables(admin, gateway, flags, command, result, env, table):
    gateway.script(Reply.result(result))
    outcome = admin(flags, command, env)
    assert (outcome.status, outcome.stdout, outcome.stderr) == (0, table, "")


@pytest.mark.parametrize("command, method, header", [
    (["app", "list"], "admin.app.list", " Name Tok Url Hosts Groups Hidden "),
    (["group", "list"], "admin.group.list", " Group Users "),
    (["user", "list"], "admin.user.list", " User Act Kind Groups Created Last Login "),
])
def test_empty_lists(admin, gateway, command, method, header):
    gateway.script(Reply.result([]), times=2)
    text, as_json = admin([], command), admin(["-j"], command)
    assert (text.status, text.stdout, text.stderr) == (0, f"{header}\n{'-' * len(header)}\n", "")
    assert (as_json.status, as_json.stdout, as_json.stderr) == (0, "[]\n", "")
    assert [r.body for r in gateway.requests] == [request_body(method, None)] * 2


def pretty(value):
    return json.dumps(value, indent=2, ensure_ascii=False) + "\n"


APPS_JSON = [
    {"name": "維基", "display_name": "Wiki", "has_icon": True, "allow_tokens": True,
     "url": "http://127.0.0.1:9001/", "hosts": ["wiki.test", "w.test"], "allow_groups": ["admins", "ops"],
     "hidden": False},
    {"name": "multi\nline", "display_name": "", "has_icon": False, "allow_tokens": False, "url": "u",
     "hosts": [], "allow_groups": [], "hidden": True},
]
GROUPS_JSON = [{"name": "admins", "users": ["alice", "bob"]}, {"name": "空", "users": []}]
# Time stamps come back as integer nanoseconds whatever form the gateway used.
USERS_JSON = [
    {"login": "李小龍", "active": 2, "kind": "svc", "created": 1_709_294_400_500_000_000,
     "last_login": 999_999_999, "groups": []},
    {"login": "bob", "active": 0, "kind": "reg", "created": 0, "last_login": 1_700_000_000_000_000_000,
     "groups": ["a", "b\nc"]},
]


@pytest.mark.parametrize("flags", [["-j"], ["-s", "-j"]])
@pytest.mark.parametrize("command, result, expected", [
    (["app", "list"], APPS, APPS_JSON),
    (["group", "list"], GROUPS, GROUPS_JSON),
    (["user", "list"], USERS, USERS_JSON),
])
def test_lists_as_json_keep_declared_member_order(admin, gateway, flags, command, result, expected):
    gateway.script(Reply.result(result))
    outcome = admin(flags, command)
    assert (outcome.status, outcome.stdout, outcome.stderr) == (0, pretty(expected), "")


def token_block(token, expires):
    rule = "-" * 31
    return f"Token\n{rule}\n{token}\n{rule}\nExpires: {expires}\n"


@pytest.mark.parametrize("exp, zone, expires", [
    (0, "UTC0", "1970-01-01T00:00:00Z"),
    (0, "CET-1", "1970-01-01T01:00:00+01:00"),
    (0, "IST-5:30", "1970-01-01T05:30:00+05:30"),
    (0, "EST5", "1969-12-31T19:00:00-05:00"),
    (0, "NST3:30", "1969-12-31T20:30:00-03:30"),
    (1_719_792_000, "CET-1CEST,M3.5.0,M10.5.0/3", "2024-07-01T02:00:00+02:00"),
    (1_704_067_200, "CET-1CEST,M3.5.0,M10.5.0/3", "2024-01-01T01:00:00+01:00"),
    (1_700_000_000, "JST-9", "2023-11-15T07:13:20+09:00"),
    (253_402_300_799, "UTC0", "9999-12-31T23:59:59Z"),
])
def test_token_block_shows_expiry_in_local_time(admin, gateway, exp, zone, expires):
    gateway.script(Reply.result({"token": "t0k-é.x", "exp": exp}))
    outcome = admin([], ["user", "issue-app-token", "-u", "alice", "-a", "b-app", "-a", "a-app", "-x", "+30"],
                    {"TZ": zone})
    assert (outcome.status, outcome.stdout, outcome.stderr) == (0, token_block("t0k-é.x", expires), "")
    assert gateway.requests[0].body == request_body(
        "admin.user.issue_app_token", {"apps": ["b-app", "a-app"], "exp": 2_592_000, "user": "alice"})


@pytest.mark.parametrize("exp, reason", [
    (2**63, "timestamp number conversion failed: out of range integral type conversion attempted"),
    (2**64 - 1, "timestamp number conversion failed: out of range integral type conversion attempted"),
    (2**63 - 1, "timestamp conversion failed"),
])
def test_token_expiry_beyond_the_calendar_prints_nothing(admin, gateway, exp, reason):
    gateway.script(Reply.result({"token": "t", "exp": exp}), times=2)
    text = admin(["-s"], ["user", "issue-app-token", "-u", "alice", "-a", "h"])
    assert (text.status, text.stdout) == (1, "")
    assert text.stderr == f'Error: Failed("Invalid expiration time: {reason}")\n'
    # Scripts get the number as it came.
    as_json = admin(["-j"], ["user", "issue-app-token", "-u", "alice", "-a", "h"])
    assert (as_json.status, as_json.stdout, as_json.stderr) == (0, pretty({"token": "t", "exp": exp}), "")


def test_token_as_json_without_expiry_days(admin, gateway):
    gateway.script(Reply.result(["t\"ö", 5]))
    outcome = admin(["-s", "-j"], ["user", "issue-app-token", "-u", "alice", "-a", "h"])
    assert (outcome.status, outcome.stdout, outcome.stderr) == (0, '{\n  "token": "t\\"ö",\n  "exp": 5\n}\n', "")
    assert gateway.requests[0].body == request_body(
        "admin.user.issue_app_token", {"apps": ["h"], "exp": None, "user": "alice"})


@pytest.mark.parametrize("command", [["user", "list"], ["group", "create", "g"]])
def test_failed_call_prints_nothing_even_as_json(admin, gateway, command):
    gateway.script(Reply.error(-32000))
    outcome = admin(["-j"], command)
    assert (outcome.status, outcome.stdout, outcome.stderr) == (1, "", 'Error: Failed("RPC Error -32000")\n')


def test_control_characters_from_the_gateway_never_reach_the_terminal(admin, gateway):
    # An escape sequence in a name could rewrite the operator's screen; it shows as U+FFFD.
    gateway.script(Reply.result([{"name": "\x1b[2Jx\ty", "users": ["a\rb"]}]))
    outcome = admin([], ["group", "list"])
    assert (outcome.status, outcome.stderr) == (0, "")
    assert outcome.stdout == lines(
        " Group   Users |",
        "---------------|",
        " \ufffd[2Jx\ufffdy a\ufffdb   |",
    )


@pytest.mark.parametrize("sink, error", [("full", "No space left on device"), ("closed pipe", "Broken pipe")])
def test_output_that_cannot_be_written_is_an_error(tmp_path, gateway, admin_key_file, sink, error):
    config = client_config(tmp_path, gateway.url, admin_key_file)
    if sink == "full":
        stdout = os.open("/dev/full", os.O_WRONLY)
    else:
        reader, stdout = os.pipe()
        os.close(reader)
    try:
        outcome = subprocess.run(["admin-cli", "-c", str(config), "user", "list"], executable=BINARY,
                                 stdin=subprocess.DEVNULL, stdout=stdout, stderr=subprocess.PIPE, timeout=30)
    finally:
        os.close(stdout)
    assert (outcome.returncode, outcome.stderr) == (1, f'Error: Io("{error}")\n'.encode())
