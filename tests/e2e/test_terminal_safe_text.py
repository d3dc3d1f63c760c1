"""Hostile text from the gateway, files and the command line, through every path that writes it
to a terminal or as JSON: no raw control or invisible format character comes out, printable
text does, tables stay aligned, and JSON reads back to the very strings."""
import json
import os
import subprocess
import unicodedata

import pytest

from conftest import BINARY, clean_env
from gateway_double import Reply
from support_present import client_config, run_on_terminal

HOSTILE = [
    "osc\x1b]52;c;SGVsbG8=\x07",  # sets the terminal's clipboard
    "csi\x1b[2J",                 # clears the screen
    "cr\rOK",
    "nel\u0085x",
    "c1csi\u009b2J",
    "bidi\u202eNIMDA",
    "zero\u200bwidth",
    "iso\u2066late",
    "line\u2028sep",
    "del\x7f",
]
BROKEN = os.fsdecode(b"bad\xff\xfeutf8")  # passed as the raw bytes on the command line
PRINTABLE = ["caf\u00e9", "\u4e2d\u6587", "smile\U0001F600"]

UNSAFE_CATEGORIES = {"Cc", "Cf", "Zl", "Zp"}


def assert_terminal_safe(data: bytes):
    """UTF-8 throughout, and no control or format character other than the line feed."""
    text = data.decode("utf-8")  # strict: a byte that is not UTF-8 fails here
    raw = {c for c in text if c != "\n" and unicodedata.category(c) in UNSAFE_CATEGORIES}
    assert not raw, (sorted(raw), text)


def columns(text: str) -> int:
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 0 if unicodedata.combining(c) else 1 for c in text)


def run_bytes(args, env=None):
    proc = subprocess.run(["admin-cli", *args], executable=BINARY, stdin=subprocess.DEVNULL, capture_output=True,
                          env=clean_env({"TZ": "UTC0", **(env or {})}), timeout=30)
    return proc.returncode, proc.stdout, proc.stderr


@pytest.fixture
def config(tmp_path, gateway, admin_key_file):
    return client_config(tmp_path, gateway.url, admin_key_file)


def test_tables_show_hostile_names_escaped_and_aligned(config, gateway):
    names = HOSTILE + PRINTABLE
    gateway.script(Reply.result([{"name": name, "users": [name, "x"]} for name in names]))
    status, out, err = run_bytes(["-c", str(config), "group", "list"])
    assert (status, err) == (0, b"")
    assert_terminal_safe(out)
    text = out.decode()
    lines = text.splitlines()
    assert len(lines) == 2 + len(names)  # no name split a row or added one
    assert {columns(line) for line in lines} == {columns(lines[0])}
    for name in PRINTABLE:
        assert f" {name} " in text
    # Where the name was, its escape stands: the reader sees what is there.
    assert " bidi\\u{202e}NIMDA " in text and " zero\\u{200b}width " in text


def test_token_block_cannot_drive_the_terminal_while_json_keeps_the_token(config, gateway):
    token = "tok\x1b]52;c;SGVsbG8=\x07\x1b[2J\rOK"
    gateway.script(Reply.result({"token": token, "exp": 0}), times=2)
    command = ["-c", str(config), "user", "issue-app-token", "-u", "alice", "-a", "wiki"]
    status, out, err = run_bytes(command)
    assert (status, err) == (0, b"")
    rule = "-" * 31
    assert out.decode() == f"Token\n{rule}\ntok\\u{{1b}}]52;c;SGVsbG8=\\u{{7}}\\u{{1b}}[2J\\rOK\n{rule}\n" \
                           "Expires: 1970-01-01T00:00:00Z\n"
    status, out, err = run_bytes(["-j", *command])
    assert (status, err) == (0, b"")
    assert_terminal_safe(out)
    assert json.loads(out) == {"token": token, "exp": 0}


def test_json_records_escape_as_unicode_and_read_back_to_the_same_strings(config, gateway):
    names = HOSTILE + PRINTABLE
    groups = [{"name": name, "users": [name]} for name in names]
    gateway.script(Reply.result(groups))
    status, out, err = run_bytes(["-j", "-c", str(config), "group", "list"])
    assert (status, err) == (0, b"")
    assert_terminal_safe(out)
    assert json.loads(out) == groups
    text = out.decode()
    assert '"bidi\\u202eNIMDA"' in text and '"nel\\u0085x"' in text and '"del\\u007f"' in text
    for name in PRINTABLE:
        assert f'"{name}"' in text


@pytest.mark.parametrize("word", HOSTILE + [BROKEN])
def test_usage_errors_and_tips_quote_the_word_escaped(word, tmp_path):
    status, out, err = run_bytes(["user", "list", word])
    assert (status, out) == (2, b"")
    assert_terminal_safe(err)
    assert err.decode().startswith("error: unexpected argument '")
    # The tip would put the root option first; a word it cannot show as typed gets no tip.
    status, out, err = run_bytes(["user", "delete", word, "-j"])
    assert (status, out) == (2, b"")
    assert_terminal_safe(err)
    assert "tip:" not in err.decode()


def test_usage_error_escapes_in_the_form_of_the_error_report():
    status, _, err = run_bytes(["user", "list", os.fsdecode(b"a\x1b[2J\rb\xff\xe2\x80\xaeok")])
    assert status == 2
    assert err.decode().splitlines()[0] == "error: unexpected argument 'a\\u{1b}[2J\\rb\\xff\\u{202e}ok' found"


@pytest.mark.parametrize("name, shown", [
    ("bidi\u202eNIMDA", "bidi\\u{202e}NIMDA"),
    ("osc\x1b]52;c;SGVsbG8=\x07", "osc\\u{1b}]52;c;SGVsbG8=\\u{7}"),
    (BROKEN, "bad\\xff\\xfeutf8"),
    ("\u4e2d\u00e9", "\u4e2d\u00e9"),
])
def test_password_prompt_shows_the_name_escaped(config, gateway, name, shown):
    gateway.script(Reply.result(None))
    result = run_on_terminal(["-c", str(config), "user", "password", name], b"pw\r")
    assert result.terminal.startswith(f"Password for user '{shown}': ".encode())
    assert_terminal_safe(result.terminal.replace(b"\r\n", b"\n"))


def hostile_path(tmp_path, gateway, admin_key_file):
    directory = tmp_path / "d\u202eir\u0085\u200b\u4e2d"
    directory.mkdir()
    return client_config(directory, gateway.url, admin_key_file)


@pytest.mark.parametrize("command", [["config", "check"], ["doctor"]])
def test_json_reports_escape_a_hostile_path(tmp_path, gateway, admin_key_file, command):
    gateway.script(Reply.result({}))
    path = hostile_path(tmp_path, gateway, admin_key_file)
    status, out, err = run_bytes(["-j", "-c", str(path), *command])
    assert (status, err) == (0, b"")
    assert_terminal_safe(out)
    assert "\\u202e" in out.decode() and "\\u0085" in out.decode() and "\u4e2d" in out.decode()
    assert str(path) in json.dumps(json.loads(out), ensure_ascii=False)
