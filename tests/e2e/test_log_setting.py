"""The values HOLVANE_LOG accepts, and the one warning line for any other value, after which the
run goes on as if the variable were unset."""
import pytest

from conftest import run
from support_config import client_file

WARNING = ('warning: HOLVANE_LOG="{}" is not a log level; accepted values: off, error, warn, info, debug, '
           'trace. Logging stays off.\n')


def config_record(path):
    return f'INFO holvane::config: Read configuration path="{path}" shape="client"\n'


@pytest.mark.parametrize("value, logged", [
    ("trace", True), ("TRACE", True), ("info", True), ("warn", False), ("off", False), ("Off", False), ("", False),
])
def test_accepted_values(value, logged, tmp_path):
    config = client_file(tmp_path / "client.toml", "http://127.0.0.1:1", "admin.pem")
    result = run(["-s", "-c", str(config), "config", "check"], env={"HOLVANE_LOG": value})
    assert (result.status, result.stdout) == (0, "")
    assert result.stderr == (config_record(config) if logged else "")


@pytest.mark.parametrize("value", ["verbose", "info,debug", "2"])
def test_unknown_value_warns_once_and_logs_nothing(value, tmp_path):
    config = client_file(tmp_path / "client.toml", "http://127.0.0.1:1", "admin.pem")
    plain = run(["-c", str(config), "config", "check"])
    result = run(["-c", str(config), "config", "check"], env={"HOLVANE_LOG": value})
    assert (result.status, result.stdout) == (plain.status, plain.stdout)
    assert result.stderr == WARNING.format(value)


def test_unknown_value_is_pointed_out_even_on_runs_that_never_log():
    result = run(["version"], env={"HOLVANE_LOG": "debgu"})
    assert (result.status, result.stdout, result.stderr) == (0, "holvane cli 0.1.6\n", WARNING.format("debgu"))


def test_unknown_value_does_not_touch_usage_errors():
    result = run(["user", "list", "--bogus"], env={"HOLVANE_LOG": "debgu"})
    assert result.status == 2 and result.stderr.startswith("error: unexpected argument '--bogus' found\n")
