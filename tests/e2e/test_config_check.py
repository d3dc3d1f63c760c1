"""`config check` through the real binary: what it reports for a client file and a gateway file, in
text and JSON, that it reads no key file, creates nothing and sends nothing, that a broken file is
reported as any run reports it and then explained, that it refuses the URLs a run refuses, and its
warnings."""
import json
import os

import pytest

from conftest import run
from support_config import NO_SHAPE, client_file, gateway_file, not_found, report, snapshot, without_gateway_file, write


def text_report(file, shape, url, key_file, key_exists, timeout, warnings=()):
    values = [("file", file), ("shape", shape), ("url", url), ("key_file", key_file),
              ("key_file_exists", "yes" if key_exists else "no"), ("timeout", timeout)]
    values += [("warning", f"`{key}`: {text}") for key, text in warnings]
    return "".join(f"{name + ':':<17}{value}\n" for name, value in values)


def relative(written, directory):
    return f'the key file "{written}" is relative; it resolves against the directory "{directory}"'


@pytest.fixture
def files(tmp_path, gateway):
    """A client file and a gateway file in directories of their own, each naming a key file
    beside it that does not exist, and the double that must hear nothing."""
    root = tmp_path.resolve()
    client = client_file(root / "client" / "client.toml", gateway.url + "/", "keys/admin.pem",
                         'timeout = "1m 30.25s"\n')
    gateway_config = gateway_file(root / "gateway" / "config.toml", f"0.0.0.0:{gateway.port}", "admin.pem",
                                  tls=True)
    return root, client, gateway_config


@pytest.mark.parametrize("flags", [[], ["-j"], ["-s"], ["-s", "-j"]])
@pytest.mark.parametrize("which", ["client", "gateway"])
def test_report_shows_what_a_run_would_use(files, gateway, flags, which):
    root, client, gateway_config = files
    if which == "client":
        path, url, key, timeout = client, gateway.url, root / "client" / "keys" / "admin.pem", (90, 250_000_000)
        warnings = [("key_file", relative("keys/admin.pem", root / "client")),
                    ("key_file", f'the key file\'s directory "{root / "client" / "keys"}" does not exist')]
    else:
        path, url, key, timeout = gateway_config, f"https://127.0.0.1:{gateway.port}", root / "gateway" / "admin.pem", (5, 0)
        warnings = [("admin.key_file", relative("admin.pem", root / "gateway"))]
    before = snapshot(root)
    result = run([*flags, "-c", str(path), "config", "check"], start_new_session=True)
    if "-s" in flags:
        expected = ""
    elif "-j" in flags:
        expected = json.dumps({"file": str(path), "shape": which, "url": url, "key_file": str(key),
                               "key_file_exists": False,
                               "timeout": {"seconds": timeout[0], "nanoseconds": timeout[1]},
                               "warnings": [{"key": k, "text": t} for k, t in warnings]}, indent=2) + "\n"
    else:
        seconds = f"{timeout[0]}.25s" if timeout[1] else f"{timeout[0]}s"
        expected = text_report(path, which, url, key, False, seconds, warnings)
    assert (result.status, result.stdout, result.stderr) == (0, expected, "")
    assert snapshot(root) == before
    assert gateway.requests == []


def test_existing_key_file_is_reported_but_not_read(tmp_path, gateway):
    directory = tmp_path.resolve()
    # Not a key at all: reading it would fail the run.
    key = write(directory / "admin.pem", "not a key\n")
    key.chmod(0)
    config = client_file(directory / "client.toml", gateway.url, "admin.pem")
    result = run(["-c", str(config), "config", "check"])
    assert (result.status, result.stdout, result.stderr) == (
        0, text_report(config, "client", gateway.url, key, True, "10s",
                       [("key_file", relative("admin.pem", directory))]), "")
    assert gateway.requests == []


def test_without_key_file_and_with_odd_values(tmp_path):
    directory = tmp_path.resolve()
    # An empty URL ("/" without its slash) is refused as a run refuses it; see the URL cases below.
    config = client_file(directory / "client.toml", "http://h/", extra="timeout = 0.000000001\n")
    result = run(["-c", str(config), "config", "check"])
    assert result.stdout == text_report(config, "client", "http://h", "none", False, "0.000000001s",
                                        [("timeout", "the time-out of 0.000000001s is under one second")])
    result = run(["-j", "-c", str(config), "config", "check"])
    assert json.loads(result.stdout)["key_file"] is None
    # A value that would break the line or mislead a script is quoted and escaped.
    config = write(directory / "client.toml", 'url = " http://h\\n"\n')
    result = run(["-c", str(config), "config", "check"])
    assert result.stdout.splitlines()[2] == 'url:             " http://h\\n"'


@pytest.mark.parametrize("content, expected", [
    ('url = "http://127.0.0.1:1"\nurls = "x"\n', NO_SHAPE + json.dumps([
        {"shape": "client", "key": "urls", "line": 2, "column": 1, "problem": "unknown key",
         "expected": "one of `key_file`, `url`, `timeout`", "suggestion": "url"},
        {"shape": "gateway", "key": "url", "line": 1, "column": 1, "problem": "unknown key",
         "expected": "one of `auth`, `vapi`, `listener`, `server`, `ml`, `db`, `websocket_default`, `admin`, "
                     "`app`, `headers`", "suggestion": None}], indent=2) + "\n"),
    ('url = "http://127.0.0.1:1"\n[url]\n', report(
        "InvalidData", "TOML parse error at line 2, column 1: "
                       "Error while parsing table header: cannot redefine existing string 'url' as table")),
    ('[server]\ntimeout = 30\n', report("Failed", "No listeners configured")),
], ids=["no-shape", "syntax", "no-listeners"])
def test_broken_file_is_reported_with_status_1(content, expected, tmp_path):
    config = write(tmp_path / "client.toml", content)
    before = snapshot(tmp_path)
    result = run(["-j", "-c", str(config), "config", "check"])
    assert (result.status, result.stdout, result.stderr) == (1, "", expected)
    assert snapshot(tmp_path) == before


@without_gateway_file
def test_missing_file_is_reported(tmp_path):
    result = run(["-c", "none.toml", "config", "check"], cwd=tmp_path)
    assert (result.status, result.stdout, result.stderr) == (1, "", not_found("none.toml"))


def test_bare_file_name_resolves_in_the_working_directory(tmp_path):
    directory = tmp_path.resolve()
    client_file(directory / "client.toml", "http://127.0.0.1:1", "admin.key")
    result = run(["-c", "client.toml", "config", "check"], cwd=directory)
    assert (result.status, result.stdout, result.stderr) == (
        0, text_report("client.toml", "client", "http://127.0.0.1:1", directory / "admin.key", False, "10s",
                       [("key_file", relative("admin.key", directory))]), "")
    assert os.listdir(directory) == ["client.toml"]


@pytest.mark.parametrize("args, status, stream, first_line", [
    (["config"], 2, "stderr", "Usage: admin-cli config <COMMAND>"),
    (["config", "help"], 0, "stdout", "Usage: admin-cli config <COMMAND>"),
    (["config", "check", "-h"], 0, "stdout", "Usage: admin-cli config check"),
    (["config", "check", "now"], 2, "stderr", "error: unexpected argument 'now' found"),
    (["config", "check", "-j"], 2, "stderr", "error: unexpected argument '-j' found"),
])
def test_command_line_of_config(args, status, stream, first_line, tmp_path):
    result = run(args, cwd=tmp_path)
    assert result.status == status
    assert getattr(result, stream).splitlines()[0] == first_line


def test_root_help_lists_config_before_help():
    lines = run(["--help"]).stdout.splitlines()
    assert lines[lines.index("  version") + 1] == "  config"
    assert lines[lines.index("  config") + 1] == "  doctor"
    after = lines.index("  doctor") + 1
    assert lines[after:after + 4] == ["  export", "  plan", "  apply", "  report"]
    assert lines[after + 4].startswith("  help ")


# The reasons follow the run's own line; the shape whose reader got further comes first.
@pytest.mark.parametrize("content, reasons", [
    ("", [
        "as a client file: line 1, column 1: `url`: missing key; expected a string",
        "as a gateway file: line 1, column 1: `server`: missing key; expected a table, or an array of its "
        "values in order"]),
    ('key_fil = "admin.key"\nurl = "http://127.0.0.1:1"\n', [
        "as a client file: line 1, column 1: `key_fil`: unknown key; did you mean `key_file`?",
        "as a gateway file: line 1, column 1: `key_fil`: unknown key; expected one of `auth`, `vapi`, "
        "`listener`, `server`, `ml`, `db`, `websocket_default`, `admin`, `app`, `headers`"]),
    ('[[listener]]\nbind = "0.0.0.0:8443"\n[listener.tls]\nkey = "k.pem"\n[server]\ntimeout = 5\n', [
        "as a gateway file: line 3, column 1: `listener[0].tls.cert`: missing key; expected a string",
        "as a client file: line 1, column 3: `listener`: unknown key; expected one of `key_file`, `url`, "
        "`timeout`"]),
], ids=["empty", "misspelt-key", "tls-without-cert"])
def test_file_of_neither_shape_is_explained(content, reasons, tmp_path):
    config = write(tmp_path / "client.toml", content)
    result = run(["-c", str(config), "config", "check"])
    assert (result.status, result.stdout, result.stderr) == (
        1, "", NO_SHAPE + "".join(f"  {reason}\n" for reason in reasons))
    # A run keeps its one line, and so does a silent check.
    for args in (["test"], ["-s", "config", "check"]):
        result = run(["-c", str(config), *args])
        assert (result.status, result.stdout, result.stderr) == (1, "", NO_SHAPE)


def run_of(config, tmp_path):
    """What a run that sends would fail with, when it fails before sending."""
    return run(["-c", str(config), "test"], cwd=tmp_path)


@pytest.mark.parametrize("content", [
    'url = "ftp://127.0.0.1:21"\n',
    'url = "127.0.0.1:8443"\n',
    'url = "http://admin:secret@127.0.0.1:8443"\n',
    'url = "http://bad host:1"\n',
    'url = ""\n',
    '[server]\ntimeout = 5\n[[listener]]\nbind = "[::1:8443"\n',
], ids=["scheme", "no-scheme", "credentials", "host", "empty", "gateway-bind"])
def test_url_a_run_refuses_fails_the_check_with_the_runs_text(content, tmp_path):
    config = write(tmp_path / "client.toml", content)
    refused = run_of(config, tmp_path)
    assert refused.status == 1 and refused.stderr.startswith('Error: Failed("builder error: ')
    for flags in ([], ["-j"]):
        result = run([*flags, "-c", str(config), "config", "check"])
        assert (result.status, result.stdout, result.stderr) == (1, "", refused.stderr)


def test_warnings_leave_the_status_at_0(tmp_path):
    directory = tmp_path.resolve()
    config = client_file(directory / "client.toml", "http://127.0.0.1:1", str(directory / "none" / "admin.pem"),
                         "timeout = 0.5\n")
    result = run(["-j", "-c", str(config), "config", "check"])
    assert result.status == 0 and result.stderr == ""
    assert json.loads(result.stdout)["warnings"] == [
        {"key": "key_file", "text": f'the key file\'s directory "{directory / "none"}" does not exist'},
        {"key": "timeout", "text": "the time-out of 0.5s is under one second"}]
    result = run(["-s", "-c", str(config), "config", "check"])
    assert (result.status, result.stdout, result.stderr) == (0, "", "")
    # One second, an absolute key file in an existing directory: nothing to warn about.
    config = client_file(directory / "client.toml", "http://127.0.0.1:1", str(directory / "admin.pem"),
                         "timeout = 1\n")
    assert json.loads(run(["-j", "-c", str(config), "config", "check"]).stdout)["warnings"] == []


@pytest.mark.skipif(os.geteuid() == 0, reason="root may write any directory")
def test_unwritable_key_directory_warns_only_while_the_key_is_missing(tmp_path):
    directory = tmp_path.resolve()
    keys = directory / "keys"
    keys.mkdir()
    config = client_file(directory / "client.toml", "http://127.0.0.1:1", str(keys / "admin.pem"))
    keys.chmod(0o555)
    try:
        warnings = json.loads(run(["-j", "-c", str(config), "config", "check"]).stdout)["warnings"]
        assert warnings == [{"key": "key_file", "text": f'the key file\'s directory "{keys}" cannot be written, '
                                                       "so the key cannot be created there"}]
        keys.chmod(0o755)
        write(keys / "admin.pem", "key\n")
        keys.chmod(0o555)
        assert json.loads(run(["-j", "-c", str(config), "config", "check"]).stdout)["warnings"] == []
    finally:
        keys.chmod(0o755)
