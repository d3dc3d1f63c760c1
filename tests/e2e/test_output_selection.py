"""-o formats and the list options (--columns, --no-headers, --sort-by, --where, --raw-cells)
through the binary against the gateway double, with names that hold what breaks naive writers:
commas, quotes, tabs, line feeds, '=', non-ASCII and control characters."""
import csv
import io
import json
import time
from datetime import datetime, timezone

import pytest

from conftest import run
from gateway_double import Reply
from support_present import client_config

UTC = {"TZ": "UTC0"}
NOW = int(time.time())
DAY = 86_400
NS = 1_000_000_000

USERS = [
    {"login": "team-10", "active": 1, "kind": "reg", "created": 1_700_000_000 * NS,
     "last_login": (NOW - 100 * DAY) * NS, "groups": ["ops", "a,b"]},
    {"login": "=SUM(A1)", "active": 0, "kind": "svc", "created": 0, "last_login": 0, "groups": []},
    {"login": "tab\there, \"quoted\"\nline\\", "active": 2, "kind": "reg", "created": 1_600_000_000 * NS,
     "last_login": (NOW - 10 * DAY) * NS, "groups": ["ops"]},
    {"login": "team-2", "active": 1, "kind": "svc", "created": 1_700_000_000 * NS,
     "last_login": (NOW - 91 * DAY) * NS, "groups": ["dev"]},
    {"login": "zoë\x1b[31m\r-x", "active": 1, "kind": "reg", "created": 1_650_000_000 * NS,
     "last_login": (NOW - 1 * DAY) * NS, "groups": ["@team", "+plus", "-minus"]},
]
GROUPS = [{"name": "ops", "users": ["team-10", "tab\there"]}, {"name": "=1+1", "users": []},
          {"name": "空,\"x\"\n", "users": ["zoë"]}]
APPS = [
    {"name": "wiki", "display_name": "Wiki, \"the\"", "has_icon": True, "allow_tokens": False,
     "url": "http://127.0.0.1:9001/", "hosts": ["wiki.test", "w.test"], "allow_groups": ["ops"], "hidden": False},
    {"name": "-hidden\ttab", "display_name": "", "has_icon": False, "allow_tokens": True, "url": "u",
     "hosts": [], "allow_groups": [], "hidden": True},
]
LISTS = {"user": USERS, "group": GROUPS, "app": APPS}
FIELDS = {kind: list(records[0]) for kind, records in LISTS.items()}
TIMES = {"created", "last_login"}


def cell(field, value):
    """The value as a csv or tsv cell holds it, before the format's escaping."""
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, list):
        return ",".join(value)
    if field in TIMES:
        if value == 0:
            return ""
        return datetime.fromtimestamp(value // NS, timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
    return str(value)


def defused(text):
    """The spreadsheet-safety prefix."""
    return "'" + text if text[:1] in ("=", "+", "-", "@", "\t", "\r") else text


def tsv_unescape(text):
    out, chars = [], iter(text)
    for c in chars:
        out.append({"t": "\t", "n": "\n", "r": "\r", "\\": "\\"}[next(chars)] if c == "\\" else c)
    return "".join(out)


@pytest.fixture
def admin(tmp_path, gateway, admin_key_file):
    config = client_config(tmp_path, gateway.url, admin_key_file)

    def invoke(*words):
        return run(["-c", str(config), *words], env=UTC)
    return invoke


def serve(gateway, records):
    gateway.script(Reply.result(records), times=None)


@pytest.mark.parametrize("kind", ["user", "group", "app"])
def test_every_format_carries_the_records(admin, gateway, kind):
    records, fields = LISTS[kind], FIELDS[kind]
    serve(gateway, records)
    expected_cells = [[cell(f, r[f]) for f in fields] for r in records]

    out = admin("-o", "csv", kind, "list")
    assert (out.status, out.stderr) == (0, "")
    assert "\r\n" in out.stdout
    rows = list(csv.reader(io.StringIO(out.stdout, newline="")))
    assert rows == [fields] + [[defused(c) for c in row] for row in expected_cells]
    raw = list(csv.reader(io.StringIO(admin("-o", "csv", kind, "list", "--raw-cells").stdout, newline="")))
    assert raw == [fields] + expected_cells

    out = admin("-o", "tsv", kind, "list")
    lines = out.stdout.split("\n")
    assert lines.pop() == ""
    assert [[tsv_unescape(c) for c in line.split("\t")] for line in lines] == \
        [fields] + [[defused(c) for c in row] for row in expected_cells]

    out = admin("-o", "jsonl", kind, "list")
    assert [json.loads(line) for line in out.stdout.splitlines()] == records

    assert json.loads(admin("-o", "json", kind, "list").stdout) == records
    assert admin("-o", "json", kind, "list").stdout == admin("-j", kind, "list").stdout

    names = admin("-o", "name", kind, "list").stdout.split("\n")
    assert names.pop() == ""
    assert [tsv_unescape(n) for n in names] == [r[fields[0]] for r in records]

    table = admin(kind, "list")
    assert table.status == 0 and table.stdout.startswith(" ")
    assert admin("-o", "table", kind, "list").stdout == table.stdout


@pytest.mark.parametrize("kind, columns", [("user", ["groups", "login", "created"]), ("group", ["users"]),
                                           ("app", ["hidden", "display_name", "name"])])
def test_columns_and_headers(admin, gateway, kind, columns):
    records = LISTS[kind]
    serve(gateway, records)
    chosen = ",".join(columns)
    expected = [[defused(cell(f, r[f])) for f in columns] for r in records]
    for headers in (True, False):
        flags = [] if headers else ["--no-headers"]
        out = admin("-o", "csv", kind, "list", "--columns", chosen, *flags)
        rows = list(csv.reader(io.StringIO(out.stdout, newline="")))
        assert rows == ([columns] if headers else []) + expected
        out = admin("-o", "tsv", kind, "list", "--columns", chosen, *flags)
        assert [[tsv_unescape(c) for c in line.split("\t")] for line in out.stdout.split("\n")[:-1]] == \
            ([columns] if headers else []) + expected
        table = admin(kind, "list", "--columns", chosen, *flags).stdout
        assert [line.startswith("--") for line in table.split("\n")].count(True) == (1 if headers else 0)
        # Without --columns too: the header line and the rule go, nothing else of the rows changes.
        plain, bare = admin(kind, "list").stdout, admin(kind, "list", *flags).stdout
        assert (bare == plain) == headers
        full_csv, bare_csv = admin("-o", "csv", kind, "list").stdout, admin("-o", "csv", kind, "list", *flags).stdout
        assert bare_csv == (full_csv if headers else full_csv.split("\r\n", 1)[1])
    out = admin("-o", "jsonl", kind, "list", "--columns", chosen)
    assert [list(json.loads(line)) for line in out.stdout.splitlines()] == [columns] * len(records)


def test_sorting_is_natural_descending_and_stable(admin, gateway):
    users = [{**USERS[0], "login": login, "active": active} for login, active in
             [("team-10", 1), ("team-2", 0), ("Team-3", 1), ("team-1", 1), ("team-02", 0)]]
    serve(gateway, users)

    def logins(*options):
        return admin("-o", "name", "user", "list", *options).stdout.split()
    assert logins() == ["team-10", "team-2", "Team-3", "team-1", "team-02"]
    assert logins("--sort-by", "login") == ["Team-3", "team-1", "team-02", "team-2", "team-10"]
    assert logins("--sort-by", "-login") == ["team-10", "team-2", "team-02", "team-1", "Team-3"]
    assert logins("--sort-by", "active") == ["team-2", "team-02", "team-10", "Team-3", "team-1"]
    assert logins("--sort-by", "-active", "--sort-by", "login") == ["Team-3", "team-1", "team-10", "team-02", "team-2"]


@pytest.mark.parametrize("where, expected", [
    (["login=team-*"], ["team-10", "team-2"]),
    (["login!=team-*"], [USERS[1]["login"], USERS[2]["login"], USERS[4]["login"]]),
    (["login==SUM(A1)"], [USERS[1]["login"]]),
    (["groups=ops"], ["team-10", USERS[2]["login"]]),
    (["groups=ops", "active=2"], [USERS[2]["login"]]),
    (["kind=svc"], [USERS[1]["login"], "team-2"]),
    (["last_login<90d"], ["team-10", USERS[1]["login"], "team-2"]),
    (["last_login>90d", "login!=zo*"], [USERS[2]["login"]]),
    (["created<2023-11-14T22:13:21Z", "created>2020-09-14"], ["team-10", "team-2", USERS[4]["login"]]),
    (["created<2020-09-14"], [USERS[1]["login"], USERS[2]["login"]]),
])
def test_where_forms(admin, gateway, where, expected):
    serve(gateway, USERS)
    options = [word for condition in where for word in ("--where", condition)]
    out = admin("-o", "jsonl", "user", "list", *options)
    assert out.status == 0, out.stderr
    assert [json.loads(line)["login"] for line in out.stdout.splitlines()] == expected


@pytest.mark.parametrize("words, message", [
    (["-o", "xml", "user", "list"], "error: invalid value 'xml' for '--output <FORMAT>': expected one of "
                                    "table, json, jsonl, csv, tsv, name, html\n"),
    (["-o", "csv", "group", "create", "g"], "error: the output format 'csv' does not fit 'group create'; "
                                             "it writes table, json\n"),
    (["-o", "name", "user", "issue-app-token", "-u", "u", "-a", "a"], "error: the output format 'name' does not "
                                                                      "fit 'user issue-app-token'; it writes "
                                                                      "table, json, jsonl, csv, tsv\n"),
    (["-j", "-o", "csv", "user", "list"], "error: the argument '--json' cannot be used with '--output csv'\n"),
    (["user", "list", "--columns", "login,grups"], "error: unknown field 'grups'; did you mean 'groups'?\n"),
    (["group", "list", "--sort-by", "-nmae"], "error: unknown field 'nmae'; did you mean 'name'?\n"),
    (["user", "list", "--where", "login"], "error: malformed condition 'login': expected FIELD=VALUE, "
                                           "FIELD!=VALUE, FIELD<WHEN or FIELD>WHEN\n"),
    (["app", "list", "--where", "hidden=maybe"], "error: invalid condition 'hidden=maybe': a flag is true or false\n"),
    (["user", "list", "--where", "last_login<soon"], "error: invalid condition 'last_login<soon': a time takes "
                                                     "< or > with a date (2024-01-31, 2024-01-31T08:00:00Z) or an "
                                                     "age (90d; also s, m, h, w)\n"),
])
def test_usage_errors_send_nothing(admin, gateway, words, message):
    out = admin(*words)
    assert out.status == 2
    assert out.stdout == ""
    assert out.stderr.startswith(message)
    assert gateway.requests == []


@pytest.mark.parametrize("flags, expected", [
    (["-o", "csv"], "token,exp\r\ntok,1799905571\r\n"),
    (["-o", "tsv"], "token\texp\ntok\t1799905571\n"),
    (["-o", "jsonl"], '{"token":"tok","exp":1799905571}\n'),
])
def test_token_as_a_record(admin, gateway, flags, expected):
    gateway.script(Reply.result({"token": "tok", "exp": 1_799_905_571}))
    out = admin(*flags, "user", "issue-app-token", "-u", "u", "-a", "a")
    assert (out.status, out.stdout, out.stderr) == (0, expected, "")
