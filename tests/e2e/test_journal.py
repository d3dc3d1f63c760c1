"""The journal: an intent line before each change is sent and an outcome line after, from every
command that changes something; never a secret; whole lines under concurrent runs; a line left by
a killed run; refused changes when it is required and cannot be written; syslog."""
import base64
import hashlib
import json
import os
import re
import signal
import socket
import stat
import subprocess
import time

import pytest
from cryptography.hazmat.primitives import serialization

from conftest import BINARY, clean_env, run
from gateway_double import Reply
from support_present import client_config
from support_state import state_gateway, wait_for  # noqa: F401 - a fixture

PASSWORD = "Correct-Horse-Battery-Staple-41"
TIME = re.compile(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$")


@pytest.fixture
def gateway(state_gateway):
    state_gateway.add_user("alice", groups=["dev", "ops"])
    state_gateway.add_user("robot", kind="svc", groups=["ops"])
    return state_gateway


@pytest.fixture
def journal(tmp_path):
    return tmp_path / "state" / "admin-cli" / "journal.jsonl"


@pytest.fixture
def cli(tmp_path, gateway, admin_key_file, journal):
    config = client_config(tmp_path, gateway.url, admin_key_file)

    def invoke(*args, env=None, **kwargs):
        return run(["-c", str(config), *args], env={"HOLVANE_JOURNAL": str(journal), **(env or {})}, **kwargs)
    return invoke


def lines(path):
    return [json.loads(line) for line in path.read_text().splitlines()]


def fingerprint(key_file):
    key = serialization.load_pem_private_key(key_file.read_bytes(), None)
    der = key.public_key().public_bytes(serialization.Encoding.DER,
                                        serialization.PublicFormat.SubjectPublicKeyInfo)
    return "SHA256:" + base64.b64encode(hashlib.sha256(der).digest()).decode().rstrip("=")


def test_each_changing_command_writes_an_intent_and_an_outcome(cli, gateway, journal, admin_key_file, tmp_path):
    commands = [
        (["group", "create", "qa"], "admin.group.create", {"group": "qa"}),
        (["group", "add-user", "qa", "alice"], "admin.group.add_user", {"group": "qa", "user": "alice"}),
        (["group", "remove-user", "qa", "alice"], "admin.group.remove_user", {"group": "qa", "user": "alice"}),
        (["group", "delete", "qa"], "admin.group.delete", {"group": "qa"}),
        (["user", "create", "--password-stdin", "carol"], "admin.user.create", {"user": "carol", "service": False}),
        (["user", "create", "--service", "bot"], "admin.user.create", {"user": "bot", "service": True}),
        (["user", "password", "--password-stdin", "carol"], "admin.user.set_password", {"user": "carol"}),
        (["user", "invalidate", "carol"], "admin.invalidate", {"user": "carol"}),
        (["user", "delete", "carol"], "admin.user.delete", {"user": "carol"}),
    ]
    for args, _, _ in commands:
        result = cli(*args, input=PASSWORD + "\n")
        assert result.status == 0, (args, result.stderr)
    cli("user", "list")  # a read writes nothing
    written = lines(journal)
    assert len(written) == 2 * len(commands)
    runs = set()
    for (args, method, params), (intent, outcome) in zip(commands, zip(written[::2], written[1::2])):
        assert intent["event"] == "intent" and outcome["event"] == "outcome"
        assert (intent["method"], intent["params"], outcome["params"]) == (method, params, params)
        assert outcome["outcome"] == "done" and "error" not in outcome
        assert intent["command"] == " ".join(args[:2]) and intent["run"] == outcome["run"]
        assert intent["change"] == outcome["change"]
        assert TIME.match(intent["time"]) and intent["time"] <= outcome["time"]
        assert intent["key"] == fingerprint(admin_key_file)
        assert intent["url"] == gateway.url and intent["context"] is None
        assert intent["os_user"] and intent["host"] == socket.gethostname()
        runs.add(intent["run"])
    assert len(runs) == len(commands)
    assert PASSWORD not in journal.read_text()
    assert stat.S_IMODE(journal.stat().st_mode) == 0o600
    assert stat.S_IMODE(journal.parent.stat().st_mode) == 0o700


def test_a_token_is_recorded_by_a_prefix_of_its_hash_only(cli, gateway, journal):
    result = cli("-j", "user", "issue-app-token", "-u", "alice", "-a", "wiki.example.test", "--exp", "3")
    assert result.status == 0, result.stderr
    token = json.loads(result.stdout)["token"]
    intent, outcome = lines(journal)
    assert intent["params"] == {"apps": ["wiki.example.test"], "exp": 3 * 86400, "user": "alice"}
    assert outcome["params"] == {**intent["params"], "token_sha256": hashlib.sha256(token.encode()).hexdigest()[:8]}
    assert token not in journal.read_text()


def test_offboarding_and_apply_share_a_run_and_keep_secrets_out(cli, gateway, journal, tmp_path):
    result = cli("user", "offboard", "alice", "robot", "--keep", "--yes")
    assert result.status == 0, result.stderr
    written = lines(journal)
    password = gateway.changes()[0][1]["password"]
    assert password not in journal.read_text()
    assert len({line["run"] for line in written}) == 1 and {line["command"] for line in written} == {"user offboard"}
    assert [(line["event"], line["method"]) for line in written[:2]] == [("intent", "admin.user.set_password"),
                                                                         ("outcome", "admin.user.set_password")]
    assert written[0]["params"] == {"user": "alice"}
    assert len(written) == 2 * len(gateway.changes())

    state = tmp_path / "state.toml"
    state.write_text('[groups.qa]\nmembers = []\n[groups.admins]\nmembers = ["admin"]\n'
                     '[groups.dev]\nmembers = []\n[groups.ops]\nmembers = []\n')
    plan_file = tmp_path / "plan.json"
    assert cli("plan", str(state), "--out", str(plan_file)).status == 0
    assert cli("apply", "--plan", str(plan_file)).status == 0
    last = lines(journal)[-2:]
    actions_hash = json.loads(plan_file.read_text())["actions_hash"]
    assert [line["command"] for line in last] == ["apply", "apply"]
    assert [line["plan"] for line in last] == [actions_hash, actions_hash]


def test_a_failed_change_records_the_error_kind(cli, gateway, journal):
    result = cli("group", "delete", "nosuch")
    assert result.status == 1
    outcome = lines(journal)[-1]
    assert (outcome["outcome"], outcome["error"]) == ("failed", "Failed")


def test_a_killed_run_leaves_its_intent(tmp_path, gateway, admin_key_file, journal):
    config = client_config(tmp_path, gateway.url, admin_key_file)
    gateway.script(Reply(delay=20))
    child = subprocess.Popen(["admin-cli", "-c", str(config), "group", "create", "qa"], executable=BINARY,
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             env=clean_env({"HOLVANE_JOURNAL": str(journal)}))
    try:
        wait_for(lambda: len(gateway.requests) == 1, "the request never came")
    finally:
        child.send_signal(signal.SIGKILL)
        child.communicate()
    [intent] = lines(journal)
    assert (intent["event"], intent["method"], intent["params"]) == ("intent", "admin.group.create", {"group": "qa"})


def test_eight_runs_at_once_write_whole_lines(tmp_path, gateway, admin_key_file, journal):
    config = client_config(tmp_path, gateway.url, admin_key_file)
    children = [subprocess.Popen(["admin-cli", "-c", str(config), "group", "create", f"g{i}"], executable=BINARY,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                 env=clean_env({"HOLVANE_JOURNAL": str(journal)}))
                for i in range(8)]
    for child in children:
        assert child.wait(timeout=30) == 0, child.stderr.read()
        child.stderr.close()
    written = lines(journal)
    assert len(written) == 16
    assert sorted(line["params"]["group"] for line in written) == sorted(f"g{i}" for i in range(8) for _ in "io")
    assert all(len({line["run"] for line in written if line["params"]["group"] == f"g{i}"}) == 1 for i in range(8))


def settings(tmp_path, text):
    path = tmp_path / "settings.toml"
    path.write_text(text)
    return {"HOLVANE_SETTINGS": str(path), "HOLVANE_JOURNAL": None}


def test_a_required_journal_that_cannot_be_written_refuses_the_change(cli, gateway, tmp_path):
    blocked = tmp_path / "blocked"
    blocked.write_text("a file where the journal's directory should be\n")
    env = settings(tmp_path, f'[journal]\npath = "{blocked}/journal.jsonl"\nrequired = true\n')
    result = cli("group", "create", "qa", env=env)
    assert result.status == 1
    assert result.stderr == (f'Error: Failed("Cannot open the journal {blocked}/journal.jsonl: '
                             'Not a directory; the journal is required, so the change was refused and not sent '
                             '(make the journal writable, or set HOLVANE_JOURNAL to a path that is)")\n')
    assert gateway.changes() == []
    offboard = cli("user", "offboard", "robot", "--yes", env=env)
    assert offboard.status == 1 and "failed: invalidate user robot: Failed(" in offboard.stdout
    assert gateway.changes() == []


def test_a_journal_that_cannot_be_written_is_one_warning_by_default(cli, gateway, tmp_path):
    blocked = tmp_path / "blocked"
    blocked.write_text("")
    env = settings(tmp_path, f'[journal]\npath = "{blocked}/journal.jsonl"\n')
    result = cli("user", "offboard", "alice", "--yes", env=env)
    assert result.status == 0
    assert result.stderr.count("Warning: ") == 1
    assert result.stderr.startswith(f"Warning: Cannot open the journal {blocked}/journal.jsonl")
    assert "alice" not in gateway.store.users


@pytest.mark.parametrize("env", [{"HOLVANE_JOURNAL": "off"}, "enabled = false"], ids=["variable", "setting"])
def test_the_journal_can_be_turned_off(cli, tmp_path, env):
    state = tmp_path / "xdg-state"
    if isinstance(env, str):
        env = settings(tmp_path, f"[journal]\n{env}\n")
    result = cli("group", "create", "qa", env={**env, "XDG_STATE_HOME": str(state)})
    assert result.status == 0
    assert not state.exists()


def test_by_default_the_journal_is_under_the_state_directory(cli, tmp_path):
    state = tmp_path / "xdg-state"
    result = cli("group", "create", "qa", env={"HOLVANE_JOURNAL": None, "XDG_STATE_HOME": str(state)})
    assert result.status == 0
    assert [line["event"] for line in lines(state / "admin-cli" / "journal.jsonl")] == ["intent", "outcome"]


def test_syslog_receives_each_line(cli, tmp_path, journal):
    path = str(tmp_path / "log.sock")
    receiver = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
    receiver.bind(path)
    receiver.settimeout(10)
    try:
        env = settings(tmp_path, f'[journal]\npath = "{journal}"\nsyslog = true\nsyslog_socket = "{path}"\n')
        assert cli("group", "create", "qa", env=env).status == 0
        datagrams = [receiver.recv(65536).decode() for _ in range(2)]
    finally:
        receiver.close()
    pattern = re.compile(r"^<85>[A-Z][a-z]{2} [ \d]\d \d\d:\d\d:\d\d admin-cli\[\d+\]: (\{.*\})$")
    sent = [json.loads(pattern.match(datagram).group(1)) for datagram in datagrams]
    assert sent == lines(journal)


def write_journal(path, entries):
    """A journal of (time, run, change, event, method, params, outcome) lines."""
    path.parent.mkdir(parents=True, exist_ok=True)
    with open(path, "w") as out:
        for time_text, run_id, change, event, method, params, outcome in entries:
            line = {"time": time_text, "run": run_id, "change": change, "event": event, "method": method,
                    "params": params, "os_user": "ops", "host": "h", "url": "http://gw", "command": "cmd",
                    "key": None, "context": None}
            if outcome:
                line["outcome"], line["error"] = outcome if isinstance(outcome, tuple) else (outcome, None)
                if line["error"] is None:
                    del line["error"]
            out.write(json.dumps(line) + "\n")
        out.write('{"time": "cut off by a kill')


def utc(seconds_ago):
    return time.strftime("%Y-%m-%dT%H:%M:%S.000Z", time.gmtime(time.time() - seconds_ago))


def test_history_pairs_outcomes_and_filters(tmp_path, journal):
    old, recent = utc(10 * 86400), utc(60)
    write_journal(journal, [
        (old, "r1", 1, "intent", "admin.group.create", {"group": "ops"}, None),
        (old, "r1", 1, "outcome", "admin.group.create", {"group": "ops"}, "done"),
        (recent, "r2", 1, "intent", "admin.invalidate", {"user": "bob"}, None),
        (recent, "r2", 1, "outcome", "admin.invalidate", {"user": "bob"}, "done"),
        (recent, "r2", 2, "intent", "admin.group.remove_user", {"group": "ops", "user": "bob"}, None),
        (recent, "r2", 2, "outcome", "admin.group.remove_user", {"group": "ops", "user": "bob"},
         ("failed", "Failed")),
        (recent, "r3", 1, "intent", "admin.user.delete", {"user": "carol"}, None),
    ])
    env = {"HOLVANE_JOURNAL": str(journal)}

    def history(*args):
        result = run(["-o", "jsonl", "history", "--columns", "run,method,user,group,outcome,error", *args], env=env)
        assert result.status == 0, result.stderr
        return [json.loads(line) for line in result.stdout.splitlines()]

    every = history()
    assert [(row["run"], row["method"], row["outcome"], row["error"]) for row in every] == [
        ("r1", "admin.group.create", "done", ""),
        ("r2", "admin.invalidate", "done", ""),
        ("r2", "admin.group.remove_user", "failed", "Failed"),
        ("r3", "admin.user.delete", "no outcome recorded", ""),
    ]
    assert [row["method"] for row in history("--since", "1d")] == ["admin.invalidate", "admin.group.remove_user",
                                                                   "admin.user.delete"]
    assert [row["method"] for row in history("--user", "bob")] == ["admin.invalidate", "admin.group.remove_user"]
    assert [row["method"] for row in history("--group", "ops")] == ["admin.group.create", "admin.group.remove_user"]
    assert [row["method"] for row in history("--run", "r3")] == ["admin.user.delete"]
    assert history("--user", "bob", "--group", "nosuch") == []

    table = run(["history", "--run", "r3"], env=env)
    assert table.status == 0 and "no outcome recorded" in table.stdout and "admin.user.delete" in table.stdout
    for form in ("json", "csv", "tsv", "name"):
        assert run(["-o", form, "history"], env=env).status == 0, form
    assert json.loads(run(["-j", "history", "--run", "r1"], env=env).stdout)[0]["params"] == '{"group":"ops"}'


def test_history_of_real_runs(cli, gateway, journal):
    assert cli("user", "offboard", "robot", "--yes").status == 0
    result = run(["-o", "csv", "history", "--columns", "command,method,user,group,outcome"],
                 env={"HOLVANE_JOURNAL": str(journal)})
    assert result.stdout == ("command,method,user,group,outcome\r\n"
                             "user offboard,admin.invalidate,robot,,done\r\n"
                             "user offboard,admin.group.remove_user,robot,ops,done\r\n"
                             "user offboard,admin.user.delete,robot,,done\r\n")
