"""The password prompt through a real pseudo-terminal: where the prompt goes, what is echoed,
what is sent, and that the terminal is left as it was found."""
import signal

import pytest

from conftest import run
from gateway_double import Reply
from support_present import client_config, request_body, run_on_terminal

PROMPT = b"Password for user 'bob': "
NEWLINE_ECHO = b"\r\n"  # only the final line feed shows, as the terminal writes it


@pytest.fixture
def config(tmp_path, gateway, admin_key_file):
    return client_config(tmp_path, gateway.url, admin_key_file)


# Enter on a terminal sends a carriage return, which the terminal turns into a line feed;
# Ctrl-V then Enter puts a real carriage return into the line.
@pytest.mark.parametrize("keys, password", [
    (b"hunter2\r", "hunter2"),
    (b"\r", ""),
    (b"  p\xc3\xa4ss w\xc3\xb6rd \r", "  p\u00e4ss w\u00f6rd "),
    (b"crlf\x16\r\n", "crlf"),
    (b"\\\"quote\r", "\\\"quote"),
])
@pytest.mark.parametrize("command, method", [
    (["user", "password", "bob"], "admin.user.set_password"),
    (["user", "create", "bob"], "admin.user.create"),
])
def test_typed_password_goes_into_the_request_only(config, gateway, keys, password, command, method):
    gateway.script(Reply.result(None))
    result = run_on_terminal(["-c", str(config), *command], keys)
    assert (result.status, result.stdout, result.stderr) == (0, "OK\n", "")
    assert (result.terminal, result.echo_after) == (PROMPT + NEWLINE_ECHO, True)
    [request] = gateway.requests
    assert request.body == request_body(method, {"password": password, "user": "bob"})
    assert request.auth_error is None


@pytest.mark.parametrize("flags, stdout", [(["-j"], "null\n"), (["-s"], ""), (["-s", "-j"], "")])
def test_prompted_commands_follow_the_output_switches(config, gateway, flags, stdout):
    gateway.script(Reply.result(None))
    result = run_on_terminal([*flags, "-c", str(config), "user", "password", "bob"], b"pw\r")
    assert (result.status, result.stdout, result.stderr) == (0, stdout, "")


def test_password_is_not_shown_when_the_call_fails(config, gateway):
    gateway.script(Reply.error(-32001, "User 'bob' does not exist"))
    result = run_on_terminal(["-c", str(config), "user", "password", "bob"], b"Sw0rdf1sh\r")
    assert (result.status, result.stdout) == (1, "")
    assert result.stderr == "Error: Failed(\"RPC Error -32001: User 'bob' does not exist\")\n"
    assert result.terminal == PROMPT + NEWLINE_ECHO
    assert b"Sw0rdf1sh" in gateway.requests[0].body


@pytest.mark.parametrize("keys, terminal, error", [
    (b"\x04", PROMPT, 'Io("unexpected end of file")'),
    (b"half\x04\x04", PROMPT, 'Io("unexpected end of file")'),
    (b"\xff\xfe\r", PROMPT + NEWLINE_ECHO, 'Io("stream did not contain valid UTF-8")'),
    (b"ok\xc3\r", PROMPT + NEWLINE_ECHO, 'Io("stream did not contain valid UTF-8")'),
])
def test_bad_input_fails_before_anything_is_sent(config, gateway, keys, terminal, error):
    result = run_on_terminal(["-c", str(config), "user", "password", "bob"], keys)
    assert (result.status, result.stdout, result.stderr) == (1, "", f"Error: {error}\n")
    assert (result.terminal, result.echo_after) == (terminal, True)
    assert gateway.requests == []


def test_interrupt_at_the_prompt_restores_echo(config, gateway):
    result = run_on_terminal(["-c", str(config), "user", "password", "bob"], b"secr\x03")
    assert (result.status, result.stdout, result.stderr) == (-signal.SIGINT, "", "")
    assert (result.terminal, result.echo_after) == (PROMPT, True)
    assert gateway.requests == []


@pytest.mark.parametrize("command", [["user", "password", "bob"], ["user", "create", "bob"]])
def test_without_a_terminal_nothing_is_sent(config, gateway, command):
    # A session of its own without a controlling terminal, as under cron or in CI.
    result = run(["-c", str(config), *command], start_new_session=True)
    assert (result.status, result.stdout) == (1, "")
    assert result.stderr == 'Error: Io("No such device or address")\n'
    assert gateway.requests == []
