"""The order of a run's steps through the binary: configuration and key before any prompt,
the prompt before the missing-key refusal, and the app check after a key is provisioned."""
import stat

import pytest

import gateway_double as gd
from conftest import run
from support_present import client_config, request_body, run_on_terminal

PROMPT = b"Password for user 'bob': "
NOT_CONFIGURED = 'Error: Failed("Admin authentication is not configured")\n'


@pytest.mark.parametrize("command, keys, terminal", [
    (["user", "password", "bob"], b"pw\r", PROMPT + b"\r\n"),
    (["user", "create", "bob"], b"pw\r", PROMPT + b"\r\n"),
    (["user", "create", "bob", "-r"], None, b""),
    (["user", "list"], None, b""),
])
def test_without_a_key_file_the_prompt_comes_first_and_nothing_is_sent(tmp_path, gateway, command, keys,
                                                                        terminal):
    config = client_config(tmp_path, gateway.url)
    result = run_on_terminal(["-c", str(config), *command], keys)
    assert (result.status, result.stdout, result.stderr) == (1, "", NOT_CONFIGURED)
    assert result.terminal == terminal
    assert gateway.requests == []


@pytest.mark.parametrize("text, key_file, error", [
    ("url = 5\n", None, 'InvalidData("data did not match any variant of untagged enum ConfigVariant")'),
    (None, ".", 'Io("Failed to read admin key file: Is a directory")'),
    (None, "missing/admin.pem", 'Io("No such file or directory")'),
])
def test_configuration_and_key_problems_come_before_the_prompt(tmp_path, gateway, text, key_file, error):
    config = client_config(tmp_path, gateway.url, key_file, text=text)
    result = run_on_terminal(["-c", str(config), "user", "password", "bob"], None)
    assert (result.status, result.stdout, result.stderr, result.terminal) == (1, "", f"Error: {error}\n", b"")
    assert gateway.requests == []
    assert not (tmp_path / "missing").exists()


def test_token_without_apps_is_refused_after_the_key_is_made(tmp_path):
    key_file = tmp_path / "admin.pem"
    with gd.GatewayDouble(key_file) as gateway:
        config = client_config(tmp_path, gateway.url, "admin.pem")
        refused = run(["-c", str(config), "user", "issue-app-token", "-u", "alice"])
        assert (refused.status, refused.stdout) == (1, "")
        assert refused.stderr == 'Error: Failed("At least one app must be specified")\n'
        assert gateway.requests == []
        made = key_file.stat()
        assert (made.st_size, stat.S_IMODE(made.st_mode)) == (241, 0o600)
        pem = key_file.read_bytes()

        # The next run signs with that same key and leaves the file as it is.
        issued = run(["-c", str(config), "-j", "user", "issue-app-token", "-u", "admin", "-a",
                      "wiki.example.test"])
        assert (issued.status, issued.stderr) == (0, "")
        [request] = gateway.requests
        assert request.auth_error is None
        assert request.body == request_body(
            "admin.user.issue_app_token", {"apps": ["wiki.example.test"], "exp": None, "user": "admin"})
        assert key_file.read_bytes() == pem


def test_service_account_asks_for_nothing(tmp_path, gateway, admin_key_file):
    # No controlling terminal at all: any attempt to prompt would fail the run.
    config = client_config(tmp_path, gateway.url, admin_key_file)
    result = run(["-c", str(config), "user", "create", "bob", "--service"], start_new_session=True)
    assert (result.status, result.stdout, result.stderr) == (0, "OK\n", "")
    [request] = gateway.requests
    assert request.body == request_body("admin.user.create", {"password": "", "user": "bob"})
    assert gateway.store.users["bob"].kind == "svc"
