"""Access review reports against the gateway double: effective access rows, hygiene findings,
the diff of two reviews, and the HTML page in a real browser."""
import functools
import json
import os
import re
import shutil
import subprocess
import tempfile

import pytest

import gateway_double as gd
from conftest import run
from support_present import client_config
from support_state import READS, StateDouble

DAY = 86_400 * gd.NANOS
NOW = 1_800_000_000 * gd.NANOS  # far enough ahead that "recent" stays recent
UTC = {"TZ": "UTC"}


def app(name, allow_groups, hosts=None):
    return {"name": name, "display_name": name.title(), "has_icon": False, "allow_tokens": False,
            "url": "http://127.0.0.1:9001/", "hosts": hosts or [name + ".test"], "allow_groups": allow_groups,
            "hidden": False}


def user(kind="reg", last_login=0, active=1):
    return gd.User(kind, "", active=active, created=1_700_000_000 * gd.NANOS, last_login=last_login)


def fill(gateway, users, groups, apps):
    gateway.store.users = users
    gateway.store.groups = groups
    gateway.store.apps = apps


@pytest.fixture
def gateway(admin_key_file):
    with StateDouble(admin_key_file) as running:
        yield running


@pytest.fixture
def cli(tmp_path, gateway, admin_key_file):
    config = client_config(tmp_path, gateway.url, admin_key_file)

    def invoke(*args, **kwargs):
        return run(["-c", str(config), *args], **kwargs)
    return invoke


def access_fixture(gateway):
    fill(gateway,
         {"alice": user(last_login=1_700_000_600 * gd.NANOS), "bob": user(), "ci": user("svc")},
         {"ops": ["alice", "ci"], "dev": ["alice", "bob"]},
         [app("wiki", ["ops", "dev"]), app("closed", []), app("stray", ["nogroup"])])


def test_access_rows_per_granting_group_and_never(gateway, cli):
    access_fixture(gateway)
    result = cli("report", "access", env=UTC)
    assert (result.status, result.stderr) == (0, "")
    assert result.stdout == (
        " User  Kind Act Last Login           App  Hosts     Group \n"
        "----------------------------------------------------------\n"
        " alice reg  Y   2023-11-14T22:23:20Z wiki wiki.test dev   \n"
        " alice reg  Y   2023-11-14T22:23:20Z wiki wiki.test ops   \n"
        " bob   reg  Y   never                wiki wiki.test dev   \n"
        " ci    svc  Y   never                wiki wiki.test ops   \n")
    # Three list calls over one kept connection.
    assert gateway.methods() == READS
    assert gateway.connections == 1


def test_access_narrowing_by_app_and_all_users(gateway, cli):
    access_fixture(gateway)
    gateway.store.users["idle"] = user()
    narrowed = cli("-j", "report", "access", "--user", "a*", "--group", "ops")
    assert [(r["user"], r["app"], r["group"]) for r in json.loads(narrowed.stdout)["rows"]] == [("alice", "wiki", "ops")]
    everyone = json.loads(cli("-j", "report", "access", "--all-users", "--by", "app").stdout)
    assert [(a["app"], a["rows"], a["users"], a["groups"]) for a in everyone["apps"]] == [("wiki", 4, 3, 2), ("", 1, 1, 1)]
    assert everyone["rows"][-1] == {"user": "idle", "kind": "reg", "active": 1, "last_login": 0, "app": "",
                                    "hosts": [], "group": ""}
    wrong = cli("report", "access", "--by", "user")
    assert wrong.status == 2 and "expected one of app" in wrong.stderr


def test_access_json_header(gateway, cli, tmp_path):
    access_fixture(gateway)
    report = json.loads(cli("-j", "report", "access").stdout)
    empty_state = tmp_path / "empty.toml"
    empty_state.write_text("")
    planned = json.loads(cli("-j", "plan", str(empty_state)).stdout)
    header = report["header"]
    assert header["gateway"] == gateway.url
    assert header["fingerprint"] == planned["fingerprint"]
    assert re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ", header["time"])
    assert report["rows"][0] == {"user": "alice", "kind": "reg", "active": 1,
                                 "last_login": 1_700_000_600 * gd.NANOS, "app": "wiki", "hosts": ["wiki.test"],
                                 "group": "dev"}


@pytest.mark.parametrize("words, expected", [
    (["-o", "csv", "report", "access", "--columns", "user,app,group,last_login", "--sort-by", "-user"],
     "user,app,group,last_login\r\nci,wiki,ops,\r\nbob,wiki,dev,\r\nalice,wiki,dev,2023-11-14T22:23:20Z\r\n"
     "alice,wiki,ops,2023-11-14T22:23:20Z\r\n'=cmd,wiki,dev,\r\n"),
    (["-o", "tsv", "report", "access", "--where", "group=ops", "--no-headers", "--columns", "user,kind,active"],
     "alice\treg\t1\nci\tsvc\t1\n"),
    (["-o", "name", "report", "access", "--where", "last_login<2000-01-01", "--where", "kind=reg"], "=cmd\nbob\n"),
    (["-o", "jsonl", "report", "access", "--where", "user=ci", "--columns", "user,hosts"],
     '{"user":"ci","hosts":["wiki.test"]}\n'),
    (["report", "access", "--columns", "user,group", "--where", "app=wiki", "--sort-by", "group", "--no-headers"],
     " =cmd  dev \n alice dev \n bob   dev \n alice ops \n ci    ops \n"),
    (["-o", "csv", "report", "hygiene", "--columns", "kind,app,group", "--where", "kind!=stale-user"],
     "kind,app,group\r\nunused-group,,closed-group\r\nunknown-allowed-group,stray,nogroup\r\n"
     "empty-allow-groups,closed,\r\n"),
    (["-o", "tsv", "report", "hygiene", "--where", "kind=unknown-allowed-group", "--raw-cells"],
     "kind\tuser\tgroup\tapp\tlast_login\nunknown-allowed-group\t\tnogroup\tstray\t\n"),
    (["-o", "name", "report", "hygiene"],
     "stale-user\nstale-user\nstale-user\nunused-group\nunknown-allowed-group\nempty-allow-groups\n"),
])
def test_reports_take_the_list_output_options(gateway, cli, words, expected):
    access_fixture(gateway)
    gateway.store.users["=cmd"] = user()
    gateway.store.groups["dev"].append("=cmd")
    gateway.store.groups["closed-group"] = []
    result = cli(*words, env=UTC)
    assert (result.status, result.stderr) == (0, "")
    assert result.stdout == expected


def test_report_json_keeps_its_header_with_the_chosen_members(gateway, cli):
    access_fixture(gateway)
    report = json.loads(cli("-o", "json", "report", "access", "--columns", "user,group", "--where", "user=b*").stdout)
    assert set(report["header"]) == {"gateway", "time", "fingerprint"} and report["header"]["fingerprint"]
    assert report["rows"] == [{"user": "bob", "group": "dev"}]
    findings = json.loads(cli("-j", "report", "hygiene", "--where", "kind=empty-allow-groups").stdout)
    # A finding about no user has no last login rather than the epoch.
    assert findings["findings"] == [{"kind": "empty-allow-groups", "user": "", "group": "", "app": "closed",
                                     "last_login": None}]


def test_report_options_are_checked_before_anything_is_sent(gateway, cli):
    for words, message in [
        (["report", "access", "--columns", "usr"], "error: unknown field 'usr'; did you mean 'user'?\n"),
        (["report", "hygiene", "--sort-by", "knd"], "error: unknown field 'knd'; did you mean 'kind'?\n"),
        (["report", "diff", "old.json", "--where", "change<3"], "error: invalid condition 'change<3': a name takes "
                                                                 "= or !=\n"),
        (["-o", "html", "report", "diff", "old.json"], "error: the output format 'html' does not fit 'report diff'; "
                                                       "it writes table, json, jsonl, csv, tsv, name\n"),
    ]:
        result = cli(*words)
        assert (result.status, result.stdout) == (2, "")
        assert result.stderr.startswith(message)
    assert gateway.requests == []


def test_hygiene_fail_on_and_diff_status_judge_what_is_shown(gateway, cli, tmp_path):
    access_fixture(gateway)
    accepted = cli("report", "hygiene", "--fail-on", "empty-allow-groups", "--where", "app!=closed")
    assert (accepted.status, accepted.stderr) == (0, "")
    assert cli("report", "hygiene", "--fail-on", "empty-allow-groups").status == 5
    old = tmp_path / "old.json"
    old.write_text(cli("-j", "report", "access").stdout)
    gateway.store.groups["dev"].remove("bob")
    gateway.store.groups["ops"].append("bob")
    other = cli("-o", "csv", "report", "diff", str(old), "--where", "group=ops", "--raw-cells")
    assert (other.status, other.stdout) == (6, "change,user,app,group\r\n+,bob,wiki,ops\r\n")
    assert cli("report", "diff", str(old), "--where", "user=alice").status == 0


def one_of_each(gateway):
    fill(gateway,
         {"alice": user(last_login=NOW), "stale": user(last_login=NOW - 400 * DAY), "off": user("svc", active=0),
          "lonely": user("svc"), "bot": user("svc")},
         {"ops": ["alice", "stale", "off", "bot", "ghost"], "unused": []},
         [app("wiki", ["ops", "missing"]), app("closed", [])])


CLEAN = ({"alice": user(last_login=NOW), "bot": user("svc")}, {"ops": ["alice", "bot"]}, [app("wiki", ["ops"])])


def test_hygiene_finds_one_of_each_kind_and_none_when_clean(gateway, cli):
    one_of_each(gateway)
    found = cli("-j", "report", "hygiene", "--inactive", "365d")
    assert (found.status, found.stderr) == (0, "")
    findings = [(f["kind"], f["user"], f["group"], f["app"]) for f in json.loads(found.stdout)["findings"]]
    assert findings == [
        ("stale-user", "stale", "", ""),
        ("inactive-in-group", "off", "", ""),
        ("lonely-service-user", "lonely", "", ""),
        ("unused-group", "", "unused", ""),
        ("unknown-allowed-group", "", "missing", "wiki"),
        ("empty-allow-groups", "", "", "closed"),
        ("unknown-member", "ghost", "ops", ""),
    ]
    assert gateway.connections == 1
    fill(gateway, *CLEAN)
    clean = cli("report", "hygiene")
    assert (clean.status, clean.stdout, clean.stderr) == (0, "No findings.\n", "")


@pytest.mark.parametrize("fail_on, status", [
    ("unused-group", 5),
    ("stale-user,unknown-member", 5),
    ("empty-allow-groups", 0),
])
def test_hygiene_fail_on_status(gateway, cli, fail_on, status):
    fill(gateway, {"alice": user(last_login=NOW)}, {"ops": ["alice", "ghost"], "unused": []}, [app("wiki", ["ops"])])
    result = cli("report", "hygiene", "--fail-on", fail_on)
    assert (result.status, result.stderr) == (status, "")
    assert result.stdout.endswith("2 findings.\n")


def test_hygiene_fail_on_unknown_kind_is_a_usage_error(gateway, cli):
    result = cli("report", "hygiene", "--fail-on", "unused-group,stale")
    assert result.status == 2 and "expected a comma-separated list of" in result.stderr
    assert gateway.requests == []


def test_diff_of_two_saved_files_and_against_the_live_gateway(gateway, cli, tmp_path):
    access_fixture(gateway)
    old = tmp_path / "q1.json"
    old.write_text(cli("-j", "report", "access").stdout)
    gateway.store.groups["ops"].remove("alice")  # lost: alice wiki ops
    gateway.store.groups["dev"].append("ci")  # gained: ci wiki dev
    new = tmp_path / "q2.json"
    new.write_text(cli("-j", "report", "access").stdout)
    saved = cli("report", "diff", str(old), str(new))
    assert (saved.status, saved.stderr) == (6, "")
    assert saved.stdout == (
        "   User  App  Group \n"
        "--------------------\n"
        " - alice wiki ops   \n"
        " + ci    wiki dev   \n"
        "Access: 1 gained, 1 lost.\n")
    before = len(gateway.requests)
    live = cli("-j", "report", "diff", str(old))
    assert live.status == 6
    document = json.loads(live.stdout)
    assert (document["gained"], document["lost"]) == (1, 1)
    assert document["new"]["gateway"] == gateway.url
    assert gateway.methods(before) == READS
    same = cli("report", "diff", str(new))
    assert (same.status, same.stdout) == (0, "No changes in access.\n")


def test_diff_refuses_a_file_that_is_not_a_saved_report(gateway, cli, tmp_path):
    wrong = tmp_path / "users.json"
    wrong.write_text(cli("-j", "user", "list").stdout)
    before = len(gateway.requests)
    result = cli("report", "diff", str(wrong))
    assert result.status == 1 and result.stderr.startswith('Error: InvalidData("`' + str(wrong))
    assert len(gateway.requests) == before


CHROMIUM = "/usr/bin/chromium"


def rendered_dom(page):
    profile = tempfile.mkdtemp()
    try:
        return subprocess.run([CHROMIUM, "--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
                               "--disable-component-update", "--disable-sync", "--no-first-run",
                               "--user-data-dir=" + profile, "--dump-dom", page.as_uri()],
                              capture_output=True, timeout=120, check=True).stdout.decode()
    finally:
        shutil.rmtree(profile, ignore_errors=True)


@pytest.mark.skipif(not os.path.exists(CHROMIUM), reason="chromium is installed by scripts/bootstrap.sh")
def test_html_page_in_a_browser_shows_every_row_and_names_as_text(gateway, cli, tmp_path):
    access_fixture(gateway)
    gateway.store.users["<script>alert(1)</script>"] = user()
    gateway.store.groups["dev"].append("<script>alert(1)</script>")
    page = tmp_path / "review.html"
    result = cli("report", "access", "--html", str(page))
    assert (result.status, result.stderr) == (0, "")
    assert oct(page.stat().st_mode & 0o777) == "0o600"
    dom = rendered_dom(page)
    # The name stays text: escaped in the DOM, and no element was made from it.
    assert "&lt;script&gt;alert(1)&lt;/script&gt;" in dom
    assert "<script>alert" not in dom
    rows = re.findall(r'<tr(?: class="flagged")?><td>([^<]*)</td><td>[^<]*</td><td>[^<]*</td><td>[^<]*</td>'
                      r'<td>([^<]*)</td><td>[^<]*</td><td>([^<]*)</td></tr>', dom)
    assert rows == [("&lt;script&gt;alert(1)&lt;/script&gt;", "wiki", "dev"), ("alice", "wiki", "dev"),
                    ("alice", "wiki", "ops"), ("bob", "wiki", "dev"), ("ci", "wiki", "ops")]
    assert gateway.url in dom and 'id="matrix"' in dom and 'class="finding"' in dom
    hygiene = cli("report", "hygiene", "--html", "-")
    assert hygiene.stdout.startswith("<!DOCTYPE html>") and "empty-allow-groups" in hygiene.stdout


@pytest.mark.skipif(not os.path.exists(CHROMIUM), reason="chromium is installed by scripts/bootstrap.sh")
def test_html_output_format_is_the_page_with_the_rows_chosen(gateway, cli, tmp_path):
    one_of_each(gateway)
    page = cli("-o", "html", "report", "access", "--where", "user!=alice", env=UTC)
    assert (page.status, page.stderr) == (0, "")
    # -o html is --html - under another name.
    untimed = functools.partial(re.sub, r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ", "")
    alias = cli("report", "access", "--where", "user!=alice", "--html", "-", env=UTC)
    assert untimed(alias.stdout) == untimed(page.stdout)
    saved = tmp_path / "access.html"
    saved.write_text(page.stdout)
    rows = rendered_dom(saved).split('id="rows"')[1].split('id="findings"')[0]
    assert re.findall(r'<tr(?: class="flagged")?><td>([^<]*)</td>', rows) == ["bot", "off", "stale"]
    assert re.findall(r'<tr class="flagged"><td>([^<]*)</td>', rows) == ["off", "stale"]
    findings_page = tmp_path / "hygiene.html"
    hygiene = cli("-o", "html", "report", "hygiene", "--inactive", "365d", "--where", "kind=unknown-*",
                  "--fail-on", "unknown-member")
    assert hygiene.status == 5
    findings_page.write_text(hygiene.stdout)
    findings = re.findall(r'<tr class="finding"><td>([^<]*)</td><td>([^<]*)</td><td>([^<]*)</td><td>([^<]*)</td>',
                          rendered_dom(findings_page))
    assert findings == [("unknown-allowed-group", "", "missing", "wiki"), ("unknown-member", "ghost", "ops", "")]
