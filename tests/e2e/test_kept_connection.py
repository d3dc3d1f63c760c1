"""The kept connection and the time-out as a run lives them: a reply that says
"Connection: close" ends the connection even while the gateway keeps it open, and the time-out
bounds each whole call, not each of its steps."""
import pytest

from conftest import report_line, run
from gateway_double import GatewayDouble, Reply
from support_present import client_config


def config_for(tmp_path, url, key_file, timeout):
    return client_config(tmp_path, url, text=f'url = "{url}"\nkey_file = "{key_file}"\ntimeout = "{timeout}"\n')


# The first of plan's three list calls is answered with "Connection: close", and the gateway then
# holds that connection open, unread, for longer than the time-out.
def test_a_reply_saying_close_ends_the_kept_connection_before_the_peer_does(gateway, admin_key_file, tmp_path):
    gateway.script(Reply(act=True, headers=[("Connection", "close")], hold=5))
    config = config_for(tmp_path, gateway.url, admin_key_file, "2s")
    state = tmp_path / "state.toml"
    state.write_text('[groups.admins]\nmembers = ["admin"]\n')
    result = run(["-c", str(config), "plan", str(state)])
    assert (result.status, result.stdout, result.stderr) == (0, "No changes.\n", "")
    ports = [request.client_port for request in gateway.requests]
    assert ports[0] != ports[1] == ports[2]


# A slow TLS handshake and a slow reply, each within the time-out: together over it, the call
# fails at the time-out.
@pytest.mark.parametrize("reply_delay, fails", [(0.0, False), (0.7, True)], ids=["one slow step", "two"])
def test_the_time_out_bounds_the_whole_call(admin_key_file, tls_files, tmp_path, reply_delay, fails):
    with GatewayDouble(admin_key_file, tls=tls_files, handshake_delay=0.7) as gateway:
        gateway.script(Reply.result({}, delay=reply_delay))
        config = config_for(tmp_path, gateway.url, admin_key_file, "1s")
        result = run(["-c", str(config), "test"], env={"SSL_CERT_FILE": str(tls_files.ca_file)})
    if fails:
        expected = (1, "", report_line("Failed", f"error sending request for url ({gateway.url}/.holvane/rpc.admin)"))
    else:
        expected = (0, "OK\n", "")
    assert (result.status, result.stdout, result.stderr) == expected
