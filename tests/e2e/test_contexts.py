"""Named contexts of the settings file: choosing the target, confirming a change by name, and
read commands across several gateways at once, against three doubles (one slow, one down)."""
import json
import os
import select
import socket
import subprocess
import time
import unicodedata

import pytest

import gateway_double as gd
from conftest import BINARY, clean_env, report_line, run
from support_config import client_file, toml_string, write
from support_state import answer_on_terminal

SLOW = 0.3  # seconds the slow double waits before each answer
NAME_QUESTION = b"Type the context's name to go on: "


class SlowDouble(gd.GatewayDouble):
    """The double answering each request only after SLOW seconds."""

    def answer(self, body, *, admin):
        time.sleep(SLOW)
        return super().answer(body, admin=admin)


def closed_port_url():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return f"http://127.0.0.1:{probe.getsockname()[1]}"


@pytest.fixture
def fleet(tmp_path, admin_key_file):
    """Three contexts: `staging` (fast, read through a client file), `eu` (slow, inline) and
    `down` (nothing listens), in a settings file named by HOLVANE_SETTINGS."""
    with gd.GatewayDouble(admin_key_file) as staging, SlowDouble(admin_key_file) as eu:
        down = closed_port_url()
        key = toml_string(str(admin_key_file))
        files = {name: client_file(tmp_path / f"{name}.toml", url, str(admin_key_file))
                 for name, url in (("staging", staging.url), ("eu", eu.url), ("down", down))}
        settings = tmp_path / "settings.toml"

        class Fleet:
            gateways = {"staging": staging, "eu": eu}
            clients = files

            def settings(self, extra_top="", confirm=False):
                write(settings, f"""{extra_top}
[context.staging]
config = "staging.toml"

[context.eu]
url = {toml_string(eu.url + "/")}
key_file = {key}
timeout = "5s"
confirm = {"true" if confirm else "false"}

[context.down]
url = {toml_string(down)}
key_file = {key}
""")
                return {"HOLVANE_SETTINGS": str(settings), "HOLVANE_CONTEXT": ""}

            def single(self, name, *args):
                """The same command as a plain run with -c, for comparison."""
                return run(["-c", str(files[name]), *args])

        yield Fleet()


def test_without_a_chosen_context_a_run_refuses_and_lists_the_contexts(fleet):
    result = run(["group", "list"], env=fleet.settings())
    assert (result.status, result.stdout) == (1, "")
    assert result.stderr == report_line(
        "Failed", "No context chosen: name one with --context NAME, set HOLVANE_CONTEXT, or set default_context in "
        f"{fleet.settings()['HOLVANE_SETTINGS']}. The contexts are: staging, eu, down")
    assert fleet.gateways["staging"].requests == []


@pytest.mark.parametrize("default, environment, option, chosen", [
    ('default_context = "staging"', "", None, "staging"),
    ('default_context = "eu"', "staging", None, "staging"),
    ("", "eu", None, "eu"),
    ('default_context = "eu"', "eu", "staging", "staging"),
])
def test_the_option_wins_over_the_environment_which_wins_over_the_default(fleet, default, environment, option,
                                                                          chosen):
    env = fleet.settings(default)
    env["HOLVANE_CONTEXT"] = environment
    result = run([*(["--context", option] if option else []), "test"], env=env)
    assert (result.status, result.stdout, result.stderr) == (0, "OK\n", "")
    assert [len(g.requests) for g in fleet.gateways.values()] == [name == chosen for name in fleet.gateways]


def test_an_unknown_name_gets_the_name_probably_meant(fleet):
    result = run(["--context", "stagin", "test"], env=fleet.settings())
    assert result.status == 1
    assert result.stderr == report_line(
        "Failed", "Unknown context 'stagin' (from --context); did you mean 'staging'? The contexts of "
        f"{fleet.settings()['HOLVANE_SETTINGS']} are: staging, eu, down")


@pytest.mark.parametrize("args, message", [
    (["--context", "eu", "-c", "x.toml"], "the argument '--context' cannot be used with '--config'"),
    (["--all-contexts", "-c", "x.toml"], "the argument '--all-contexts' cannot be used with '--config'"),
    (["--all-contexts", "--context", "eu"], "the argument '--all-contexts' cannot be used with '--context'"),
])
def test_a_context_together_with_another_target_is_a_usage_error(fleet, args, message):
    result = run([*args, "test"], env=fleet.settings())
    assert (result.status, result.stdout) == (2, "")
    assert result.stderr.startswith(f"error: {message}\n")


def test_c_alone_ignores_the_contexts_even_a_broken_settings_file(fleet, tmp_path):
    env = {"HOLVANE_SETTINGS": str(write(tmp_path / "broken.toml", "[context\n")), "HOLVANE_CONTEXT": "eu"}
    result = run(["-c", str(fleet.clients["staging"]), "test"], env=env)
    assert (result.status, result.stdout, result.stderr) == (0, "OK\n", "")
    broken = run(["test"], env=env)
    assert broken.stderr == report_line(
        "InvalidData", f"settings file {tmp_path / 'broken.toml'}, line 1, column 9: Error while parsing table "
        "header: expected ']', saw '\\n'")


def test_a_confirm_context_takes_its_name_typed_on_the_terminal(fleet):
    env = fleet.settings(confirm=True)
    eu = fleet.gateways["eu"]
    args = ["--context", "eu", "group", "create", "ops"]
    status, stdout, stderr, terminal = answer_on_terminal(args, b"eu\n", env=env, question=NAME_QUESTION)
    assert (status, stdout, stderr) == (0, "OK\n", "")
    assert f"Context 'eu' asks for confirmation: this changes the gateway at {eu.url}\r\n".encode() in terminal
    assert [r.json()["method"] for r in eu.requests] == ["admin.group.create"]

    status, stdout, stderr, _ = answer_on_terminal(args, b"yes\n", env=env, question=NAME_QUESTION)
    assert (status, stdout) == (1, "")
    assert stderr == report_line("Failed", "Not confirmed: the answer was not the context's name 'eu'; "
                                           "nothing was changed")
    assert len(eu.requests) == 1


def test_without_a_terminal_a_confirm_context_changes_only_with_yes(fleet):
    env = fleet.settings(confirm=True)
    eu = fleet.gateways["eu"]
    refused = run(["--context", "eu", "user", "delete", "admin"], env=env, start_new_session=True)
    assert (refused.status, refused.stdout) == (1, "")
    assert refused.stderr == report_line(
        "Failed", "Context 'eu' asks for its name to be typed before a change, and there is no terminal to ask on; "
                  "give --yes to change without asking")
    assert eu.requests == []
    given = run(["--context", "eu", "user", "delete", "admin", "--yes"], env=env, start_new_session=True)
    assert (given.status, given.stdout, given.stderr) == (0, "OK\n", "")
    # Reads ask nothing.
    assert run(["--context", "eu", "test"], env=env, start_new_session=True).status == 0


@pytest.mark.parametrize("args, message", [
    (["group", "create", "ops"],
     "This command runs against one context at a time: name one with --context NAME. Only test, the list commands, "
     "export, plan, apply FILE, the reports, doctor and config check run against several"),
    (["plan", "state.toml", "--out", "p.json"], "plan --out saves one gateway's plan: name one context with --context "
                                               "NAME"),
    (["apply", "--plan", "p.json"], "apply --plan runs a plan saved for one gateway: name its context with --context "
                                    "NAME"),
    (["report", "access", "--html", "-"], "--html writes one gateway's page: name one context with --context NAME"),
    (["-o", "html", "report", "hygiene"], "-o html writes one gateway's page: name one context with --context NAME"),
])
def test_what_is_one_gateways_alone_refuses_several_contexts(fleet, args, message):
    result = run(["--context", "staging,eu", *args], env=fleet.settings())
    assert (result.status, result.stdout) == (1, "")
    assert result.stderr == report_line("Failed", message)
    assert all(g.requests == [] for g in fleet.gateways.values())


def down_error(fleet, *args):
    single = fleet.single("down", *args)
    assert single.status == 1 and single.stderr.startswith("Error: ")
    return single.stderr.removeprefix("Error: ").rstrip("\n")


def test_all_contexts_user_list_as_tables_with_the_down_contexts_error_in_its_place(fleet):
    result = run(["--all-contexts", "user", "list"], env=fleet.settings())
    staging = fleet.single("staging", "user", "list").stdout
    eu = run(["--context", "eu", "user", "list"], env=fleet.settings()).stdout
    assert result.stdout == (f"== staging ==\n{staging}\n== eu ==\n{eu}\n"
                             f"== down ==\nError: {down_error(fleet, 'user', 'list')}\n")
    assert result.stderr == "3 contexts: 2 succeeded, 1 failed (down)\n"
    assert result.status == 1


def test_all_contexts_user_list_as_csv_with_a_context_column_and_the_down_contexts_error_in_its_place(fleet):
    result = run(["--all-contexts", "-o", "csv", "user", "list"], env=fleet.settings())
    rows = {name: fleet.single(name, "-o", "csv", "user", "list", "--no-headers").stdout.split("\r\n")[:-1]
            for name in ("staging", "eu")}
    assert rows["staging"] and rows["eu"]
    error = down_error(fleet, "user", "list").replace('"', '""')
    assert result.stdout == (
        "context,login,active,kind,created,last_login,groups,error\r\n" +
        "".join(f"{name},{row},\r\n" for name in ("staging", "eu") for row in rows[name]) +
        f'down,,,,,,,"{error}"\r\n')
    assert result.stderr == "3 contexts: 2 succeeded, 1 failed (down)\n"
    assert result.status == 1

    lines = run(["--context", "eu,down", "-o", "jsonl", "user", "list", "--columns", "login"], env=fleet.settings())
    assert [json.loads(line) for line in lines.stdout.splitlines()] == [
        {"context": "eu", "login": login} for login in fleet.gateways["eu"].store.users] + [
        {"context": "down", "error": down_error(fleet, "user", "list"), "status": 1}]


def test_a_report_across_contexts_as_csv_with_one_header_and_the_context_in_front(fleet):
    result = run(["--context", "staging,eu", "-o", "csv", "report", "access", "--all-users", "--columns",
                  "user,app,group"], env=fleet.settings())
    rows = {name: fleet.single(name, "-o", "csv", "report", "access", "--all-users", "--columns", "user,app,group",
                               "--no-headers").stdout.split("\r\n")[:-1] for name in ("staging", "eu")}
    assert rows["staging"] and rows["eu"]
    assert result.stdout == ("context,user,app,group,error\r\n" +
                             "".join(f"{name},{row},\r\n" for name in ("staging", "eu") for row in rows[name]))
    assert (result.stderr, result.status) == ("2 contexts: 2 succeeded, 0 failed\n", 0)


def test_a_context_list_as_json_keyed_by_context_in_the_order_given(fleet):
    result = run(["-j", "--context", "down,staging", "user", "list"], env=fleet.settings())
    whole = json.loads(result.stdout)
    assert list(whole) == ["down", "staging"]
    assert whole["down"] == {"error": down_error(fleet, "user", "list"), "status": 1}
    assert whole["staging"] == json.loads(fleet.single("staging", "-j", "user", "list").stdout)
    assert result.stderr == "2 contexts: 1 succeeded, 1 failed (down)\n"
    assert result.status == 1

    good = run(["-j", "--context", "staging,eu", "test"], env=fleet.settings())
    assert (good.status, good.stdout, good.stderr) == (0, '{\n  "staging": null,\n  "eu": null\n}\n',
                                                      "2 contexts: 2 succeeded, 0 failed\n")


def test_a_saved_access_report_compared_with_every_context(fleet, tmp_path):
    old = write(tmp_path / "access.json", fleet.single("staging", "-j", "report", "access").stdout)
    eu = fleet.gateways["eu"].store
    eu.users["bob"] = gd.User("reg", "secret")
    eu.groups["admins"].append("bob")
    result = run(["--all-contexts", "report", "diff", str(old)], env=fleet.settings())
    sections = result.stdout.split("\n== ")
    assert sections[0].startswith("== staging ==\n") and sections[2].startswith("down ==\nError: ")
    assert sections[1].startswith("eu ==\n") and "bob" in sections[1] and "bob" not in sections[0]
    assert result.stderr == "3 contexts: 1 succeeded, 1 failed (down), 1 ended with status 6 (eu)\n"
    assert result.status == 6


def test_doctor_across_every_context_names_each(fleet):
    result = run(["--all-contexts", "doctor"], env=fleet.settings())
    sections = result.stdout.split("\n== ")
    assert [s.split(" ==\n")[0].removeprefix("== ") for s in sections] == ["staging", "eu", "down"]
    for name, section in zip(["staging", "eu", "down"], sections):
        assert f"context " in section and f" {name} (" in section, section
    assert result.stderr == "3 contexts: 2 succeeded, 1 failed (down)\n"
    assert result.status == 1


def test_a_context_whose_config_file_is_missing_is_refused_not_replaced(tmp_path):
    # Discovery's fallback to this host's gateway file would send the command elsewhere.
    settings = write(tmp_path / "settings.toml", '[context.gone]\nconfig = "gone.toml"\n')
    result = run(["--context", "gone", "test"], env={"HOLVANE_SETTINGS": str(settings), "HOLVANE_CONTEXT": ""})
    assert result.status == 1
    assert result.stderr == report_line(
        "Failed", f"context 'gone': its config file {tmp_path / 'gone.toml'} does not exist; correct `config` in "
        f"{settings}")


@pytest.mark.parametrize("output", [[], ["-j"], ["-o", "csv"], ["-o", "jsonl"], ["-o", "name"]])
def test_hostile_context_names_and_errors_reach_a_terminal_escaped(fleet, tmp_path, admin_key_file, output):
    key = toml_string(str(admin_key_file))
    up = toml_string(fleet.gateways["staging"].url)
    down = toml_string(closed_port_url())
    settings = write(tmp_path / "hostile.toml", f"""
[context."csi\\u001b[2J"]
url = {up}
key_file = {key}

[context."bidi\\u202eNIMDA"]
url = {down}
key_file = {key}
""")
    master, slave = os.openpty()
    try:
        child = subprocess.run(["admin-cli", *output, "--all-contexts", "user", "list"], executable=BINARY,
                               stdin=subprocess.DEVNULL, stdout=slave, stderr=slave, timeout=30,
                               env=clean_env({"HOLVANE_SETTINGS": str(settings)}))
        written = bytearray()
        while select.select([master], [], [], 0.2)[0]:
            written.extend(os.read(master, 65536))
    finally:
        os.close(slave)
        os.close(master)
    assert child.returncode == 1
    text = written.decode("utf-8")
    assert "2 contexts: 1 succeeded, 1 failed (bidi\\u{202e}NIMDA)" in text
    # Tabs are the name lines' own separators.
    raw = {c for c in text if c not in "\t\r\n" and unicodedata.category(c) in {"Cc", "Cf", "Zl", "Zp"}}
    assert not raw, (sorted(raw), text)
