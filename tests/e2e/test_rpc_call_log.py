"""Each call is noted at debug with its method, its time and how it ended; a plain run makes one
call over one connection."""
import re

from gateway_double import Reply
from support_rpc import client_file, run_with

CALL = re.compile(r'DEBUG holvane::rpc::call: Call ended method="(?P<method>[^"]*)" '
                  r'elapsed_ms="\d+\.\d{3}" outcome="(?P<outcome>ok|failed)"')


def call_records(stderr):
    return [(m["method"], m["outcome"]) for m in map(CALL.fullmatch, stderr.splitlines()) if m]


def test_a_run_notes_its_one_call_over_one_connection(gateway, admin_key_file, tmp_path):
    config = client_file(tmp_path, gateway.url, key_file=admin_key_file)
    result = run_with(config, ["group", "create", "ops"], env={"HOLVANE_LOG": "debug"})
    assert (result.status, result.stdout) == (0, "OK\n")
    assert call_records(result.stderr) == [("admin.group.create", "ok")]
    assert [r.json()["method"] for r in gateway.requests] == ["admin.group.create"]
    assert gateway.connections == 1


def test_a_failed_call_is_noted_as_failed(gateway, admin_key_file, tmp_path):
    gateway.script(Reply(status=503))
    config = client_file(tmp_path, gateway.url, key_file=admin_key_file)
    result = run_with(config, ["test"], env={"HOLVANE_LOG": "debug"})
    assert result.status == 1
    assert call_records(result.stderr) == [("admin.test", "failed")]


def test_nothing_is_noted_below_debug(gateway, admin_key_file, tmp_path):
    config = client_file(tmp_path, gateway.url, key_file=admin_key_file)
    result = run_with(config, ["test"], env={"HOLVANE_LOG": "info"})
    assert result.status == 0
    assert "Call ended" not in result.stderr
