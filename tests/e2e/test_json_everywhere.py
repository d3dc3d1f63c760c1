"""Every command's -j output, with hostile names held by the gateway and given on the command
line: nothing that could act on a terminal comes out raw. The commands are read from the
program's own help, so a new command fails here until it is given a run below."""
import importlib.util
import subprocess

import pytest

from conftest import BINARY, ROOT, clean_env
from support_present import client_config
from support_state import StateDouble
from test_terminal_safe_text import HOSTILE, assert_terminal_safe

_spec = importlib.util.spec_from_file_location("help_tree", ROOT / "tests" / "generated" / "conftest.py")
help_tree = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(help_tree)

NAME = "".join(HOSTILE)

# Each command path with the arguments of one run that writes hostile text, and its input.
RUNS = {
    ("test",): ([], b""),
    ("version",): ([], b""),
    ("app", "list"): ([], b""),
    ("group", "list"): ([], b""),
    ("group", "create"): ([NAME + "new"], b""),
    ("group", "delete"): ([NAME], b""),
    ("group", "add-user"): ([NAME, "admin"], b""),
    ("group", "remove-user"): ([NAME, NAME], b""),
    ("user", "list"): ([], b""),
    ("user", "create"): (["--password-stdin", NAME + "new"], b"pw\n"),
    ("user", "delete"): ([NAME], b""),
    ("user", "password"): (["--password-stdin", NAME], b"pw\n"),
    ("user", "invalidate"): ([NAME], b""),
    ("user", "issue-app-token"): (["-u", NAME, "-a", "wiki.example.test"], b""),
    ("config", "check"): ([], b""),
    ("doctor",): ([], b""),
    ("export",): ([], b""),
    ("plan",): (["{state}"], b""),
    ("apply",): (["--yes", "{state}"], b""),
    ("user", "offboard"): ([NAME, "--yes"], b""),
    ("history",): ([], b""),
    ("report", "access"): ([], b""),
    ("report", "hygiene"): ([], b""),
    ("report", "diff"): (["{state}"], b""),
}


def toml_string(text):
    return '"' + "".join(c if c.isprintable() and c not in '"\\' else f"\\u{ord(c):04x}" for c in text) + '"'


def run_with_input(args, given):
    proc = subprocess.run(["admin-cli", *args], executable=BINARY, input=given, capture_output=True,
                          env=clean_env({"TZ": "UTC0"}), timeout=30)
    return proc.returncode, proc.stdout, proc.stderr


def test_every_command_has_a_run():
    tree = help_tree.walk_tree()
    leaves = {path for path in tree if path and not any(other[:len(path)] == path != other for other in tree)}
    assert leaves == set(RUNS)


@pytest.mark.parametrize("path", sorted(RUNS))
def test_json_output_is_terminal_safe(path, tmp_path, admin_key_file):
    with StateDouble(admin_key_file) as gateway:
        gateway.add_user(NAME, "reg", groups=[NAME])
        gateway.add_user("svc" + NAME, "svc", groups=[NAME])
        gateway.store.apps[0]["allow_groups"].append(NAME)
        config = client_config(tmp_path, gateway.url, admin_key_file)
        state = tmp_path / "state.toml"
        state.write_text(f"[groups.{toml_string('ops' + NAME)}]\nmembers = [{toml_string(NAME)}]\n")
        args, given = RUNS[path]
        args = [arg.replace("{state}", str(state)) for arg in args]
        status, out, err = run_with_input(["-j", "-c", str(config), *path, *args], given)
        assert status in (0, 1, 3), err
        assert_terminal_safe(out)
        assert_terminal_safe(err)
