"""`config check` through the real binary: what it reports for a client file and a gateway file, in
text and JSON, that it reads no key file, creates nothing and sends nothing, and that a broken
file is reported as any run reports it."""
import json
import os

import pytest

from conftest import run
from support_config import NO_SHAPE, client_file, gateway_file, not_found, report, snapshot, without_gateway_file, write


def text_report(file, shape, url, key_file, key_exists, timeout):
    values = [("file", file), ("shape", shape), ("url", url), ("key_file", key_file),
              ("key_file_exists", "yes" if key_exists else "no"), ("timeout", timeout)]
    return "".join(f"{name + ':':<17}{value}\n" for name, value in values)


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
    else:
        path, url, key, timeout = gateway_config, f"https://127.0.0.1:{gateway.port}", root / "gateway" / "admin.pem", (5, 0)
    before = snapshot(root)
    result = run([*flags, "-c", str(path), "config", "check"], start_new_session=True)
    if "-s" in flags:
        expected = ""
    elif "-j" in flags:
        expected = json.dumps({"file": str(path), "shape": which, "url": url, "key_file": str(key),
                               "key_file_exists": False,
                               "timeout": {"seconds": timeout[0], "nanoseconds": timeout[1]}}, indent=2) + "\n"
    else:
        seconds = f"{timeout[0]}.25s" if timeout[1] else f"{timeout[0]}s"
        expected = text_report(path, which, url, key, False, seconds)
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
        0, text_report(config, "client", gateway.url, key, True, "10s"), "")
    assert gateway.requests == []


def test_without_key_file_and_with_odd_values(tmp_path):
    directory = tmp_path.resolve()
    config = client_file(directory / "client.toml", "/", extra="timeout = 0.000000001\n")
    result = run(["-c", str(config), "config", "check"])
    assert result.stdout == text_report(config, "client", '""', "none", False, "0.000000001s")
    result = run(["-j", "-c", str(config), "config", "check"])
    assert json.loads(result.stdout)["key_file"] is None
    # A value that would break the line or mislead a script is quoted and escaped.
    config = write(directory / "client.toml", 'url = " http://h\\n"\n')
    result = run(["-c", str(config), "config", "check"])
    assert result.stdout.splitlines()[2] == 'url:             " http://h\\n"'


@pytest.mark.parametrize("content, expected", [
    ('url = "http://127.0.0.1:1"\nurls = "x"\n', NO_SHAPE),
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
        0, text_report("client.toml", "client", "http://127.0.0.1:1", directory / "admin.key", False, "10s"), "")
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
    assert lines[lines.index("  doctor") + 1].startswith("  help ")
