"""--password-stdin through the real binary, run without a controlling terminal: what reaches the
gateway for each input, the inputs that are refused before anything is sent, and that the password
shows in no output or log."""
import pytest

from conftest import report_line, run
from gateway_double import Reply, User
from support_present import client_config, request_body

LIMIT = 64 * 1024
LINE_BREAK = report_line("Failed", "Password on standard input contains a line feed or carriage return")
TOO_LONG = report_line("Failed", f"Password on standard input is longer than {LIMIT} bytes")
NOT_UTF8 = report_line("Io", "stream did not contain valid UTF-8")

COMMANDS = [
    (["user", "password", "bob", "--password-stdin"], "admin.user.set_password"),
    (["user", "create", "--password-stdin", "bob"], "admin.user.create"),
]


@pytest.fixture
def config(tmp_path, gateway, admin_key_file):
    return client_config(tmp_path, gateway.url, admin_key_file)


def run_detached(config, command, stdin: bytes, env=None):
    # A session of its own has no controlling terminal: a run that tried to open one would fail.
    return run(["-c", str(config), *command], input=stdin, env=env, start_new_session=True)


@pytest.mark.parametrize("stdin, password", [
    (b"hunter2\n", "hunter2"),
    (b"hunter2", "hunter2"),
    (b"crlf\r\n", "crlf"),
    (b"", ""),
    (b"\n", ""),
    (b"\r\n", ""),
    (b"  p\xc3\xa4ss\tw\xc3\xb6rd \n", "  p\u00e4ss\tw\u00f6rd "),
    (b"\\\"quote\n", "\\\"quote"),
    (b"x" * (LIMIT - 1) + b"\n", "x" * (LIMIT - 1)),
    (b"x" * LIMIT, "x" * LIMIT),
], ids=["line", "no-line-feed", "crlf", "empty", "only-lf", "only-crlf", "spaces-tab-utf8", "quote",
        "limit-with-lf", "limit-without-lf"])
@pytest.mark.parametrize("command, method", COMMANDS, ids=["password", "create"])
def test_password_from_standard_input_is_sent(config, gateway, command, method, stdin, password):
    if method == "admin.user.set_password":
        gateway.store.users["bob"] = User("reg", "before")
    result = run_detached(config, command, stdin)
    assert (result.status, result.stdout, result.stderr) == (0, "OK\n", "")
    [request] = gateway.requests
    assert request.body == request_body(method, {"password": password, "user": "bob"})
    assert request.auth_error is None
    assert gateway.store.users["bob"].password == password


@pytest.mark.parametrize("stdin, error", [
    (b"two\nlines\n", LINE_BREAK),
    (b"pw\n\n", LINE_BREAK),
    (b"pw\r", LINE_BREAK),
    (b"p\rw\n", LINE_BREAK),
    (b"pw\r\r\n", LINE_BREAK),
    (b"\xff\xfe\n", NOT_UTF8),
    (b"ok\xc3\n", NOT_UTF8),
    (b"\xed\xa0\x80\n", NOT_UTF8),
    (b"x" * (LIMIT + 1), TOO_LONG),
    (b"x" * LIMIT + b"\n", TOO_LONG),
    (b"x" * (4 * LIMIT), TOO_LONG),
], ids=["two-lines", "two-final-lf", "cr-without-lf", "inner-cr", "two-cr", "invalid-utf8", "truncated-utf8",
        "surrogate", "one-over", "limit-plus-lf", "far-over"])
@pytest.mark.parametrize("command, method", COMMANDS, ids=["password", "create"])
def test_refused_input_sends_nothing(config, gateway, command, method, stdin, error):
    result = run_detached(config, command, stdin)
    assert (result.status, result.stdout, result.stderr) == (1, "", error)
    assert gateway.requests == []


@pytest.mark.parametrize("reply, status, stdout", [
    (Reply.result(None), 0, "OK\n"),
    (Reply.error(-32001, "User 'bob' does not exist"), 1, ""),
])
@pytest.mark.parametrize("command, method", COMMANDS, ids=["password", "create"])
def test_password_is_in_no_output_or_log(config, gateway, command, method, reply, status, stdout):
    gateway.script(reply)
    result = run_detached(config, command, b"Sw0rdf1sh\n", env={"HOLVANE_LOG": "debug"})
    assert (result.status, result.stdout) == (status, stdout)
    assert "holvane::" in result.stderr  # the log is on, so its absence below means something
    assert "Sw0rdf1sh" not in result.stderr
    assert b"Sw0rdf1sh" in gateway.requests[0].body


def test_service_user_takes_no_password_from_standard_input(tmp_path):
    result = run(["user", "create", "bob", "--service", "--password-stdin"], cwd=tmp_path)
    assert (result.status, result.stdout) == (2, "")
    assert result.stderr == ("error: the argument '--password-stdin' cannot be used with '--service'\n\n"
                             "Usage: admin-cli user create [OPTIONS] <USER>\n\nFor more information, try '--help'.\n")


@pytest.mark.parametrize("args", [
    ["user", "password", "bob", "--password-stdin=true"],
    ["user", "delete", "bob", "--password-stdin"],
    ["--password-stdin", "user", "password", "bob"],
])
def test_switch_is_only_accepted_where_it_belongs(args, tmp_path):
    result = run(args, cwd=tmp_path)
    assert (result.status, result.stdout) == (2, "")
    assert result.stderr.startswith("error: ")
