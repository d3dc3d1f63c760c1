"""The log record of the configuration loading: which file was read and in which shape, shown
only when HOLVANE_LOG asks for it, and ahead of the key file's records."""
import pytest

from conftest import run
from support_config import client_file, gateway_file


def config_record(path, shape):
    return f'INFO holvane::config: Read configuration path="{path}" shape="{shape}"'


@pytest.mark.parametrize("shape", ["client", "gateway"])
def test_file_and_shape_are_logged_before_the_key(shape, gateway, admin_key_file, tmp_path):
    if shape == "client":
        config = client_file(tmp_path / "conf" / "client.toml", gateway.url, str(admin_key_file))
    else:
        config = gateway_file(tmp_path / "conf" / "config.toml", f"127.0.0.1:{gateway.port}", str(admin_key_file))
    result = run(["-c", str(config), "test"], env={"HOLVANE_LOG": "info"})
    assert (result.status, result.stdout) == (0, "OK\n")
    assert result.stderr.splitlines()[:2] == [
        config_record(config, shape), f'INFO holvane::admin: Loading admin key path="{admin_key_file}"']


@pytest.mark.parametrize("level, logged", [("info", True), ("debug", True), ("warn", False), (None, False)])
def test_config_check_logs_only_the_file(level, logged, tmp_path):
    config = client_file(tmp_path / "client.toml", "http://127.0.0.1:1", "admin.pem")
    env = {"HOLVANE_LOG": level} if level else {}
    result = run(["-s", "-c", str(config), "config", "check"], env=env)
    assert (result.status, result.stdout) == (0, "")
    assert result.stderr == (config_record(config, "client") + "\n" if logged else "")

