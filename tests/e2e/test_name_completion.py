"""The hidden command behind the shell completions: the gateway's names, one a line, from the
configuration and key a run would use, and nothing at all whenever anything goes wrong."""
import os
import signal
import socket
import time
from pathlib import Path

import pytest

from conftest import run
from gateway_double import Reply
from support_config import GATEWAY_FILE, client_file, snapshot

HIDDEN = "__complete"


@pytest.fixture
def config(gateway, admin_key_file, tmp_path):
    gateway.store.groups["ops"] = ["admin"]
    return client_file(tmp_path / "conf" / "client.toml", gateway.url, str(admin_key_file))


@pytest.mark.parametrize("list_word, names, method", [
    ("groups", "admins\nops\n", "admin.group.list"),
    ("users", "admin\n", "admin.user.list"),
    ("hosts", "wiki.example.test\nmetrics.example.test\nm.example.test\n", "admin.app.list"),
])
def test_lists_names_with_one_call(gateway, config, list_word, names, method):
    result = run([HIDDEN, list_word, "-c", str(config), "group", "delete"])
    assert (result.status, result.stdout, result.stderr) == (0, names, "")
    assert [r.json()["method"] for r in gateway.requests] == [method]


@pytest.mark.parametrize("words", [
    lambda c: ["-c", c], lambda c: ["-c" + c], lambda c: ["--config", c], lambda c: ["--config=" + c],
    lambda c: ["-jc", c], lambda c: ["-j", "-c", "/nonexistent.toml", "-c", c],
], ids=["-c FILE", "-cFILE", "--config FILE", "--config=FILE", "-jc FILE", "last -c"])
def test_honours_the_config_option_on_the_line(config, words):
    result = run([HIDDEN, "groups", *words(str(config)), "group", "delete"])
    assert result.stdout == "admins\nops\n"


@pytest.mark.skipif(any(Path(p).exists() for p in ["/etc/holvane/client.toml", GATEWAY_FILE]),
                    reason="a configuration exists at the default paths on this machine")
def test_config_option_after_the_command_word_is_not_the_root_option(config):
    # `group delete -c FILE` is no root option: the default file is used, which is not here.
    result = run([HIDDEN, "groups", "group", "delete", "-c", str(config)])
    assert (result.stdout, result.stderr) == ("", "")


def test_without_a_key_file_none_is_created_and_nothing_sent(gateway, tmp_path):
    missing_key = tmp_path / "conf" / "admin.key"
    config = client_file(tmp_path / "conf" / "client.toml", gateway.url, str(missing_key))
    before = snapshot(tmp_path)
    result = run([HIDDEN, "groups", "-c", str(config)], env={"HOLVANE_LOG": "debug"})
    assert (result.status, result.stdout, result.stderr) == (0, "", "")
    assert snapshot(tmp_path) == before and not missing_key.exists()
    assert gateway.requests == []


@pytest.mark.parametrize("case", ["no configuration", "no key_file", "error reply", "unknown list", "no list"])
def test_prints_nothing_on_failure(gateway, config, tmp_path, case):
    args = [HIDDEN, "groups", "-c", str(config)]
    if case == "no configuration":
        args[3] = str(tmp_path / "none" / "client.toml")
    elif case == "no key_file":
        args[3] = str(client_file(tmp_path / "bare.toml", gateway.url))
    elif case == "error reply":
        gateway.script(Reply.error(-32000, "no"))
    elif case == "unknown list":
        args[1] = "passwords"
    else:
        args = [HIDDEN]
    result = run(args, env={"HOLVANE_LOG": "debug"})
    assert (result.stdout, result.stderr) == ("", "")


def block_sigalrm():
    signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGALRM})


def ignore_sigalrm():
    signal.signal(signal.SIGALRM, signal.SIG_IGN)


# However the inherited mask and dispositions treat SIGALRM, the request's own deadline holds.
@pytest.mark.parametrize("signals", [None, block_sigalrm], ids=["inherited", "SIGALRM blocked"])
def test_gives_up_on_a_gateway_that_does_not_answer(admin_key_file, tmp_path, signals):
    with socket.socket() as silent:
        silent.bind(("127.0.0.1", 0))
        silent.listen()
        url = f"http://127.0.0.1:{silent.getsockname()[1]}"
        config = client_file(tmp_path / "client.toml", url, str(admin_key_file), extra='timeout = "1h"\n')
        # The configured hour is not waited for; the subprocess limit only catches a hang.
        result = run([HIDDEN, "users", "-c", str(config)], preexec_fn=signals, timeout=20)
    assert (result.stdout, result.stderr) == ("", "")


def test_leaves_out_names_a_line_cannot_hold(gateway, config):
    gateway.store.groups["two\nlines"] = []
    gateway.store.groups["bell\a"] = []
    gateway.store.groups["with space"] = []
    for hostile in ("c1\u009b2J", "next\u0085line", "bidi\u202eNIMDA", "zero\u200bwidth", "iso\u2066late",
                    "para\u2028graph", "del\x7f"):
        gateway.store.groups[hostile] = []
    gateway.store.groups["caf\u00e9 \u4e2d \U0001f600"] = []
    result = run([HIDDEN, "groups", "-c", str(config)])
    assert result.stdout == "admins\nops\nwith space\ncaf\u00e9 \u4e2d \U0001f600\n"


def test_is_hidden_from_help():
    result = run(["--help"])
    assert HIDDEN not in result.stdout


@pytest.fixture
def held_fifo(tmp_path):
    """A FIFO that a writer holds open without ever writing: a read of it waits for ever."""
    path = tmp_path / "fifo"
    os.mkfifo(path)
    writer = os.open(path, os.O_RDWR)
    yield path
    os.close(writer)


@pytest.mark.parametrize("signals", [block_sigalrm, ignore_sigalrm], ids=["SIGALRM blocked", "SIGALRM ignored"])
@pytest.mark.parametrize("fifo_is", ["configuration", "key file"])
def test_a_file_that_is_not_regular_is_not_read(gateway, held_fifo, tmp_path, signals, fifo_is):
    if fifo_is == "configuration":
        config = held_fifo
    else:
        config = client_file(tmp_path / "client.toml", gateway.url, str(held_fifo))
    start = time.monotonic()
    result = run([HIDDEN, "groups", "-c", str(config)], preexec_fn=signals, timeout=20)
    elapsed = time.monotonic() - start
    assert (result.status, result.stdout, result.stderr) == (0, "", "")
    assert elapsed < 1.5
    assert gateway.requests == []

