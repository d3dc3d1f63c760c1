"""Finding and reading the configuration file through the real binary: the reports for each way a
file can be missing or wrong, and the endpoint, key file and time-out that a good file yields."""
import os

import pytest

from conftest import run
from gateway_double import Reply
from support_config import (NO_SHAPE, client_file, gateway_file, not_found, report, slow_pipe, snapshot,
                            without_gateway_file, write)

OK = (0, "OK\n", "")


def outcome(result):
    return (result.status, result.stdout, result.stderr)


@without_gateway_file
@pytest.mark.parametrize("given", ["", "none.toml", "rel/none.toml", "./none.toml", "{tmp}/none.toml",
                                   'odd\n"name"\\.toml'])
def test_missing_file_is_named_exactly_as_given(given, tmp_path):
    given = given.format(tmp=tmp_path)
    result = run(["--config", given, "test"], cwd=tmp_path)
    assert outcome(result) == (1, "", not_found(given))
    assert snapshot(tmp_path) == {}


@pytest.mark.parametrize("content, expected", [
    (os.mkdir, report("Io", "failed to read from file `{path}`: Is a directory")),
    # A FIFO without a writer reads as empty rather than holding the run.
    (os.mkfifo, NO_SHAPE),
    (b'url = "http://127.0.0.1:1/\xff"\n', report("Io", "failed to read from file `{path}`: stream did not contain valid UTF-8")),
    ('url = "http://127.0.0.1:1"\n[url]\n', report(
        "InvalidData", "TOML parse error at line 2, column 1: "
                       "Error while parsing table header: cannot redefine existing string 'url' as table")),
    ('[server]\ntimeout = 30\n', report("Failed", "No listeners configured")),
    ("", NO_SHAPE),
    ('url = "http://127.0.0.1:1"\nurls = "http://127.0.0.1:2"\n', NO_SHAPE),
    ('URL = "http://127.0.0.1:1"\n', NO_SHAPE),
    ('key_file = "admin.pem"\n', NO_SHAPE),
    ("url = 5\n", NO_SHAPE),
    ('url = "http://127.0.0.1:1"\ntimeout = -1\n', NO_SHAPE),
    ('url = "http://127.0.0.1:1"\ntimeout = "10 parsecs"\n', NO_SHAPE),
    ('[server]\nmaster_threads = 1\n', NO_SHAPE),
    ('[server]\ntimeout = 30\n[logging]\nlevel = "info"\n', NO_SHAPE),
    ('[server]\ntimeout = 30\n[listener]\nbind = "127.0.0.1:1"\n', NO_SHAPE),
], ids=["directory", "fifo", "invalid-utf8", "toml-syntax", "no-listeners", "empty", "extra-key", "key-case",
        "no-url", "url-number", "negative-timeout", "bad-timeout-text", "server-without-timeout",
        "foreign-section", "listener-not-array"])
def test_unusable_file_is_reported_and_nothing_is_written(content, expected, tmp_path):
    path = tmp_path / "conf" / "client.toml"
    if callable(content):
        path.parent.mkdir()
        content(path)
    else:
        write(path, content)
    before = snapshot(tmp_path)
    result = run(["--config", str(path), "test"], cwd=tmp_path)
    assert outcome(result) == (1, "", expected.format(path=path))
    assert snapshot(tmp_path) == before


def test_path_without_directory_part_lies_in_the_working_directory(gateway, admin_key_file, tmp_path):
    client_file(tmp_path / "client.toml", gateway.url, admin_key_file.name)
    before = snapshot(tmp_path)
    result = run(["--config", "client.toml", "test"], cwd=tmp_path, env={"HOLVANE_LOG": "info"})
    assert (result.status, result.stdout) == (0, "OK\n")
    key = tmp_path.resolve() / admin_key_file.name
    assert f'INFO holvane::admin: Loading admin key path="{key}"' in result.stderr.splitlines()
    assert gateway.requests[0].auth_error is None
    assert snapshot(tmp_path) == before


def test_bad_file_without_directory_part_is_reported(tmp_path):
    write(tmp_path / "client.toml", 'url = 5\n')
    result = run(["--config", "client.toml", "test"], cwd=tmp_path)
    assert outcome(result) == (1, "", NO_SHAPE)
    assert sorted(os.listdir(tmp_path)) == ["client.toml"]


@pytest.mark.parametrize("suffix", ["", "/", "///"])
def test_trailing_slashes_are_stripped_from_the_url(suffix, gateway, admin_key_file, tmp_path):
    config = client_file(tmp_path / "client.toml", gateway.url + suffix, str(admin_key_file))
    assert outcome(run(["--config", str(config), "test"])) == OK
    (request,) = gateway.requests
    assert request.request_line == "POST /.holvane/rpc.admin HTTP/1.1"
    assert request.header("Host") == f"127.0.0.1:{gateway.port}"
    assert request.auth_error is None


@pytest.mark.parametrize("tls, bind", [
    (False, "0.0.0.0:{port}"),
    (False, "127.0.0.1:{port}"),
    (True, "127.0.0.1:{port}"),
])
def test_gateway_file_gives_endpoint_and_key_of_its_first_listener(tls, bind, request, admin_key_file, tmp_path):
    double = request.getfixturevalue("tls_gateway" if tls else "gateway")
    env = {"SSL_CERT_FILE": str(double.tls.ca_file)} if tls else {}
    # The admin key is named relative to the file, which lies beside it.
    config = gateway_file(tmp_path / "config.toml", bind.format(port=double.port), admin_key_file.name, tls)
    write(config, config.read_text() + '\n[[listener]]\nbind = "127.0.0.1:1"\n')
    assert outcome(run(["--config", str(config), "test"], env=env)) == OK
    (sent,) = double.requests
    assert sent.request_line == "POST /.holvane/rpc.admin HTTP/1.1"
    assert sent.header("Host") == f"127.0.0.1:{double.port}"
    assert sent.auth_error is None


def test_gateway_file_url_shows_in_transport_errors(admin_key_file, tmp_path):
    # Nothing listens on port 1; the report shows the URL derived from the listener.
    config = gateway_file(tmp_path / "config.toml", "0.0.0.0:1", str(admin_key_file))
    result = run(["--config", str(config), "test"])
    assert outcome(result) == (1, "", report(
        "Failed", "error sending request for url (http://127.0.0.1:1/.holvane/rpc.admin)"))


@pytest.mark.parametrize("config_path", [
    "conf/client.toml",
    "conf/./client.toml",
    "conf/sub/../client.toml",
    "link/client.toml",
    "conf//client.toml",
])
def test_relative_key_file_lies_in_the_resolved_config_directory(config_path, tmp_path):
    real = tmp_path.resolve()
    client_file(real / "conf" / "client.toml", "http://127.0.0.1:1", "keys/admin.pem")
    (real / "conf" / "sub").mkdir()
    (real / "conf" / "keys").mkdir()
    (real / "link").symlink_to(real / "conf")
    result = run(["--config", str(tmp_path / config_path), "test"], env={"HOLVANE_LOG": "info"})
    key = real / "conf" / "keys" / "admin.pem"
    assert result.stderr.splitlines()[:2] == [
        f'INFO holvane::config: Read configuration path="{tmp_path / config_path}" shape="client"',
        f'INFO holvane::admin: Loading admin key path="{key}"']
    assert key.stat().st_size == 241


@pytest.mark.parametrize("timeout, delay, expected_ok", [
    ('"200ms"', 2.0, False),
    ("0.2", 2.0, False),
    ('"1m 30s"', 0.3, True),
    (None, 0.3, True),
    ("3", 0.3, True),
    # Spans far beyond what a clock counts in nanoseconds must not wrap into an instant expiry.
    ('"1000y"', 0.3, True),
    ("1.8e19", 0.3, True),
])
def test_timeout_bounds_the_request(timeout, delay, expected_ok, gateway, admin_key_file, tmp_path):
    extra = "" if timeout is None else f"timeout = {timeout}\n"
    config = client_file(tmp_path / "client.toml", gateway.url, str(admin_key_file), extra)
    gateway.script(Reply.result({}, delay=delay))
    result = run(["--config", str(config), "test"])
    if expected_ok:
        assert outcome(result) == OK
    else:
        assert outcome(result) == (1, "", report(
            "Failed", f"error sending request for url ({gateway.url}/.holvane/rpc.admin)"))


def test_configuration_from_a_slow_pipe_is_waited_for(tmp_path):
    """`admin-cli -c <(generate-config)`: the writer starts late, and reading waits for it."""
    with slow_pipe(b"[server]\ntimeout = 30\n") as read_end:
        result = run(["--config", f"/dev/fd/{read_end}", "test"], cwd=tmp_path, pass_fds=[read_end])
    assert outcome(result) == (1, "", report("Failed", "No listeners configured"))
