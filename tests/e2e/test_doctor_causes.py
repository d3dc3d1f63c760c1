"""`doctor` behind proxies and for monitoring: each cause gets the hint for it, the doctor's status
is the run's, commands in hints work when pasted, and `-j` carries the values found."""
import datetime as dt
import json
import os
import re
import subprocess
import time
from pathlib import Path

import pytest
from cryptography.hazmat.primitives import serialization
from cryptography.hazmat.primitives.asymmetric import ec

from conftest import BINARY, clean_env
from gateway_double import GatewayDouble, Reply
from support_rpc import ForwardProxy, RawPeer, client_file, run_with
from test_doctor import ScriptedProxy, checks_of, doctor, free_port, self_signed_files

SECRET = "hunter2"


def other_key(directory: Path) -> Path:
    """A key the gateway does not know."""
    path = directory / "other.pem"
    path.write_bytes(ec.generate_private_key(ec.SECP256R1()).private_bytes(
        serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8, serialization.NoEncryption()))
    return path


# id, https, credentials the proxy wants, credentials given, the gateway ("up", "down", "other key"),
# the check that fails, words of its hint ({port} is the gateway's port)
PROXY_CASES = [
    ("tunnel, credentials wanted, none given", True, "ops:pw", None, "up", "connection",
     "asks for credentials (407): give them in its URL in HTTPS_PROXY"),
    ("tunnel, wrong credentials given", True, "ops:pw", f"ops:{SECRET}", "up", "connection",
     "refused the credentials given in its URL (407; they are not shown): correct the user and password in "
     "HTTPS_PROXY"),
    ("tunnel, nothing listens at the gateway", True, None, None, "down", "connection",
     "could not reach 127.0.0.1:{port} (502 Bad Gateway)"),
    ("tunnel, the gateway's own 401", True, None, None, "other key", "admin call",
     "the gateway verifies with the key file named in its [admin] section"),
    ("forward, credentials wanted, none given", False, "ops:pw", None, "up", "admin call",
     "asks for credentials (407): give them in its URL in HTTP_PROXY"),
    ("forward, wrong credentials given", False, "ops:pw", f"ops:{SECRET}", "up", "admin call",
     "refused the credentials given in its URL"),
    ("forward, nothing listens at the gateway", False, None, None, "down", "admin call",
     "could not reach 127.0.0.1:{port} (502 Bad Gateway)"),
    ("forward, the gateway's own 401 relayed", False, "ops:pw", "ops:pw", "other key", "admin call",
     "the gateway verifies with the key file named in its [admin] section"),
]


@pytest.mark.parametrize("https, wanted, given, gateway_state, check, hint",
                         [case[1:] for case in PROXY_CASES], ids=[case[0] for case in PROXY_CASES])
def test_each_proxy_cause_gets_its_hint_and_the_runs_status(admin_key_file, tls_files, tmp_path, https, wanted,
                                                            given, gateway_state, check, hint):
    double = None
    if gateway_state == "down":
        port = free_port()
    else:
        trusted = other_key(tmp_path) if gateway_state == "other key" else admin_key_file
        double = GatewayDouble(trusted, tls=tls_files if https else None).__enter__()
        port = double.port
    scheme = "https" if https else "http"
    try:
        with ForwardProxy(credentials=wanted) as proxy:
            proxy_url = proxy.url.replace("http://", f"http://{given}@") if given else proxy.url
            variable = "HTTPS_PROXY" if https else "HTTP_PROXY"
            env = {variable: proxy_url, "SSL_CERT_FILE": str(tls_files.ca_file)}
            config = client_file(tmp_path, f"{scheme}://127.0.0.1:{port}", key_file=admin_key_file, timeout="2s")
            status, rows = doctor(config, env)
            text = run_with(config, ["doctor"], env=env)
            run = run_with(config, ["test"], env=env)
    finally:
        if double is not None:
            double.__exit__(None, None, None)
    row = rows[check]
    assert row["status"] == "fail", row
    assert hint.format(port=port) in row["hint"], row
    assert status == text.status == run.status == 1
    assert rows["endpoint"]["values"]["proxy"] == proxy.url + "/"
    for output in (text.stdout, str(rows)):
        assert SECRET not in output


def run_pasted(command, env):
    """Runs a command as a hint prints it, in a shell whose environment is `env` with the binary
    first on PATH."""
    path = f"{Path(BINARY).parent}:{os.environ.get('PATH', '')}"
    return subprocess.run(["sh", "-c", command], capture_output=True, text=True, timeout=30,
                          env=clean_env({**env, "PATH": path}))


def pasted_commands(hint):
    return re.findall(r"`([^`]+)`", hint)


def test_pasted_config_check_reads_the_file_the_doctor_read(tmp_path):
    directory = tmp_path / "it's here"
    directory.mkdir()
    config = directory / "client.toml"
    config.write_text("url = 5\n")
    env = {"SSL_CERT_DIR": str(tmp_path)}
    status, rows = doctor(config, env)
    [command] = pasted_commands(rows["configuration"]["hint"])
    quoted = "'" + str(config).replace("'", "'\\''") + "'"
    assert command == f"SSL_CERT_DIR={tmp_path} admin-cli -c {quoted} config check"
    pasted = run_pasted(command, env)
    run = run_with(config, ["test"], env=env)
    assert status == pasted.returncode == run.status == 1
    # the run's own report first, then why each shape refused the file
    assert pasted.stderr.splitlines()[0] == run.stderr.strip()


def test_pasted_debug_run_shows_what_the_doctor_showed(admin_key_file, tls_files, tmp_path):
    body = "the gateway is upgrading now"  # 28 bytes
    with GatewayDouble(admin_key_file, tls=tls_files) as double, ForwardProxy(credentials=f"ops:{SECRET}") as proxy:
        double.script(Reply(status=500, body=body), times=None)
        env = {"HTTPS_PROXY": proxy.url.replace("http://", f"http://ops:{SECRET}@"),
               "SSL_CERT_FILE": str(tls_files.ca_file)}
        config = client_file(tmp_path, double.url, key_file=admin_key_file)
        status, rows = doctor(config, env)
        call = rows["admin call"]
        [command] = pasted_commands(call["hint"])
        pasted = run_pasted(command, env)
    assert f'"{body}"' in call["detail"] and SECRET not in call["hint"]
    assert command.startswith('HOLVANE_LOG=debug HTTPS_PROXY="$HTTPS_PROXY" SSL_CERT_FILE=')
    assert pasted.returncode == status == 1
    assert f'Reply body start bytes="28" excerpt="{body}"' in pasted.stderr, pasted.stderr
    assert "Connecting through proxy" in pasted.stderr


def test_tls_handshake_time_out_is_not_blamed_on_plain_http(admin_key_file, tmp_path):
    with RawPeer(b"", hold=5) as peer:  # takes the connection, never answers the TLS hello
        config = client_file(tmp_path, f"https://127.0.0.1:{peer.port}", key_file=admin_key_file, timeout="1s")
        status, rows = doctor(config)
    tls = rows["TLS"]
    assert (status, tls["status"]) == (1, "fail")
    assert "did not complete a TLS handshake in time" in tls["hint"] and "http://" not in tls["hint"]


def test_401_naming_the_date_gets_the_clock_hint_first(gateway, admin_key_file, tmp_path):
    gateway.script(Reply(status=401, body="signature check failed: date too far from now\n"), times=None)
    config = client_file(tmp_path, gateway.url, key_file=admin_key_file)
    status, rows = doctor(config)
    assert status == run_with(config, ["test"]).status == 1
    assert rows["admin call"]["hint"].startswith("set both clocks right (NTP)")


def test_certificate_ending_soon_is_a_warning_with_its_date(admin_key_file, tmp_path):
    files = self_signed_files(tmp_path / "soon", valid_until=dt.timedelta(days=3, hours=1))
    with GatewayDouble(admin_key_file, tls=files) as double:
        env = {"SSL_CERT_FILE": str(files.ca_file)}
        config = client_file(tmp_path, f"https://localhost:{double.port}", key_file=admin_key_file)
        status, rows = doctor(config, env)
        run = run_with(config, ["test"], env=env)
    tls = rows["TLS"]
    assert (status, run.status, tls["status"]) == (0, 0, "warn")
    end = re.search(r"until (\w{3} +\d+ [\d:]+ \d{4} GMT); ", tls["detail"]).group(1)
    assert tls["detail"].endswith("; it ends in 3 days")
    assert f"the certificate ends {end}, in 3 days: renew it on the gateway" in tls["hint"]
    assert tls["values"]["days_left"] == 3


def expired_gateway(ctx):
    files = self_signed_files(ctx["tmp"] / "old", valid_from=dt.timedelta(days=-10), valid_until=dt.timedelta(days=-1))
    double = GatewayDouble(ctx["key"], tls=files)
    return f"https://localhost:{double.port}", {"SSL_CERT_FILE": str(files.ca_file)}, [double]


def healthy_gateway(ctx):
    double = GatewayDouble(ctx["key"], tls=ctx["tls"])
    return double.url, {"SSL_CERT_FILE": str(ctx["tls"].ca_file)}, [double]


def refusing_gateway(ctx):
    double = GatewayDouble(other_key(ctx["tmp"]), tls=ctx["tls"])
    return double.url, {"SSL_CERT_FILE": str(ctx["tls"].ca_file)}, [double]


def proxy_502(ctx):
    proxy = ForwardProxy()
    return f"http://127.0.0.1:{free_port()}", {"http_proxy": proxy.url}, [proxy]


def iso(text):
    return dt.datetime.strptime(text, "%Y-%m-%dT%H:%M:%SZ").replace(tzinfo=dt.timezone.utc)


@pytest.mark.parametrize("make, verdict", [(healthy_gateway, "ok"), (expired_gateway, "fail"),
                                           (refusing_gateway, "fail"), (proxy_502, "fail")],
                         ids=["healthy", "expired certificate", "401", "proxy 502"])
def test_json_holds_the_values_for_monitoring(make, verdict, admin_key_file, tls_files, tmp_path):
    url, env, peers = make({"key": admin_key_file, "tls": tls_files, "tmp": tmp_path})
    for peer in peers:
        peer.__enter__()
    try:
        config = client_file(tmp_path, url, key_file=admin_key_file)
        result = run_with(config, ["-j", "doctor"], env=env)
        silent = run_with(config, ["-s", "doctor"], env=env)
    finally:
        for peer in peers:
            peer.__exit__(None, None, None)
    rows = checks_of(result.stdout)
    document = json.loads(result.stdout)
    assert document["verdict"] == verdict
    assert (silent.status, silent.stdout, silent.stderr) == (result.status, "", "")
    values = {check: row["values"] for check, row in rows.items()}
    now = dt.datetime.now(dt.timezone.utc)
    if make is healthy_gateway:
        assert document["run"] == "works" and result.status == 0
        assert values["admin call"]["http_status"] == 200
        assert values["TLS"]["subject"].startswith("CN=") and values["TLS"]["issuer"].startswith("CN=")
        assert iso(values["TLS"]["not_before"]) < now < iso(values["TLS"]["not_after"])
        assert abs(values["clock"]["difference_seconds"]) <= 2
        assert values["endpoint"]["proxy"] is None
    elif make is expired_gateway:
        assert rows["TLS"]["status"] == "fail"
        assert values["TLS"]["issuer"] == "CN=self-signed double"
        assert iso(values["TLS"]["not_after"]) < now and values["TLS"]["days_left"] < 0
    elif make is refusing_gateway:
        assert values["admin call"]["http_status"] == 401
    else:
        assert values["endpoint"]["proxy"] == env["http_proxy"] + "/"
        assert values["admin call"]["http_status"] == 502
    assert all(isinstance(row["time_ms"], int) for row in rows.values() if row["status"] != "skip")


class SlowProxy(ScriptedProxy):
    """Takes `delay` seconds to open the tunnel, and as long again before relaying anything."""

    def __init__(self, delay):
        super().__init__(connect_delay=delay)
        self.delay = delay

    def _pipe(self, a, b):
        time.sleep(self.delay)
        super()._pipe(a, b)


def test_max_time_bounds_the_whole_walk(tls_gateway, tls_files, admin_key_file, tmp_path):
    tls_gateway.script(Reply.result({}, delay=0.9))
    with SlowProxy(0.9) as proxy:
        env = {"HTTPS_PROXY": proxy.url, "SSL_CERT_FILE": str(tls_files.ca_file)}
        config = client_file(tmp_path, tls_gateway.url, key_file=admin_key_file, timeout="2s")
        started = time.monotonic()
        status, rows = doctor(config, env, ["--max-time", "1"])
        elapsed = time.monotonic() - started
    assert status == 1
    assert elapsed < 2.0  # tunnel, handshake and reply would take 2.7 s
    cut = [row for row in rows.values() if row["status"] == "fail"]
    assert len(cut) == 1 and cut[0]["detail"].startswith("cut short by the doctor's --max-time of 1 s after "), cut
    assert "--max-time" in cut[0]["hint"]


def test_relative_key_next_to_the_file_is_not_warned_and_excerpts_show_their_cut(gateway, admin_key_file, tmp_path):
    assert admin_key_file.parent == tmp_path
    config = client_file(tmp_path, gateway.url, key_file=admin_key_file.name)
    gateway.script(Reply(status=500, body="x" * 1000))
    status, rows = doctor(config)
    assert rows["configuration"]["status"] == "ok", rows["configuration"]
    assert '"' + "x" * 200 + '\u2026"' in rows["admin call"]["detail"], rows["admin call"]
