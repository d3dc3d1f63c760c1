"""`doctor`, and the cause of a failing run in the log, against real failures on loopback: each
failure is named in its doctor row and in the run's ERROR record, while the run's own error line
stays as it was."""
import datetime as dt
import email.utils
import json
import os
import re
import shutil
import socket
import subprocess
import tempfile
import time
from pathlib import Path

import pytest
from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.x509.oid import NameOID

import gateway_double as gd
from conftest import BINARY, clean_env
from gateway_double import GatewayDouble, Reply
from support_rpc import Proxy, RawPeer, client_file, error_line, read_head, run_with

CHECKS = ["configuration", "endpoint", "key file", "name resolution", "connection", "TLS", "admin call", "clock"]

# The transport is about to note each step's time and the peer's first bytes; assertions that
# need them wait for that. Set to True once it does.
TRANSPORT_NOTES_STEPS = True
needs_step_notes = pytest.mark.skipif(not TRANSPORT_NOTES_STEPS,
                                      reason="the transport does not note step times and the peer's words yet")


def checks_of(stdout):
    """The rows of `-j doctor`'s object by check name, once its shape is checked."""
    document = json.loads(stdout)
    assert list(document) == ["verdict", "run", "counts", "checks"]
    rows = document["checks"]
    assert [row["check"] for row in rows] == CHECKS
    statuses = [row["status"] for row in rows]
    assert document["counts"] == {status: statuses.count(status) for status in ("ok", "warn", "fail", "skip")}
    assert document["verdict"] == next((s for s in ("fail", "warn") if s in statuses), "ok")
    for row in rows:
        assert list(row) == ["id", "check", "status", "time_ms", "detail", "hint", "values"]
        assert row["id"] == row["check"].lower().replace(" ", "_")
        assert (row["hint"] is not None) == (row["status"] in ("warn", "fail"))
        assert (row["time_ms"] is None) == (row["status"] == "skip")
    return {row["check"]: row for row in rows}


def doctor(config, env=None, args=()):
    """Runs `-j doctor`; returns its status and its rows by check name."""
    result = run_with(config, ["-j", "doctor", *args], env=env)
    assert result.stderr == ""
    return result.status, checks_of(result.stdout)


def sending_failed(url):
    return error_line("Failed", f"error sending request for url ({url}/.holvane/rpc.admin)")


def key_id_of(key_file):
    return gd.key_id(gd.load_public_key(key_file))


def self_signed_files(directory: Path, valid_from=dt.timedelta(minutes=-5),
                      valid_until=dt.timedelta(days=90)) -> gd.TlsFiles:
    """A certificate for localhost that signs itself, valid from now + `valid_from` to now + `valid_until`."""
    key = ec.generate_private_key(ec.SECP256R1())
    name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "self-signed double")])
    now = dt.datetime.now(dt.timezone.utc)
    cert = (x509.CertificateBuilder().subject_name(name).issuer_name(name).public_key(key.public_key())
            .serial_number(x509.random_serial_number()).not_valid_before(now + valid_from)
            .not_valid_after(now + valid_until)
            .add_extension(x509.SubjectAlternativeName([x509.DNSName("localhost")]), critical=False)
            .sign(key, hashes.SHA256()))
    directory.mkdir(exist_ok=True)
    files = gd.TlsFiles(directory / "self.pem", directory / "self.pem", directory / "self.key")
    files.cert_file.write_bytes(cert.public_bytes(serialization.Encoding.PEM))
    files.key_file.write_bytes(key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                                 serialization.NoEncryption()))
    return files


def free_port():
    import socket
    with socket.create_server(("127.0.0.1", 0)) as sock:
        return sock.getsockname()[1]


# Each failure: how to make it, the check that names it, its detail, and the cause in the log.
# `peer` returns (url, environment, context manager or None).
def closed_port(_stack):
    port = free_port()
    return f"http://127.0.0.1:{port}", {}, None


def invalid_host(_stack):
    return "http://gateway.invalid:8080", {}, None


def silent_peer(_stack):
    peer = RawPeer(b"", hold=5)  # reads the request, then says nothing
    return f"http://127.0.0.1:{peer.port}", {}, peer


def self_signed(stack):
    double = GatewayDouble(stack["key"], tls=self_signed_files(stack["tmp"] / "self"))
    return f"https://localhost:{double.port}", {}, double


def other_host(stack):
    double = GatewayDouble(stack["key"], tls=stack["tls"], host="127.0.0.2")  # named for 127.0.0.1 only
    return double.url, {"SSL_CERT_FILE": str(stack["tls"].ca_file)}, double


def http_to_tls(stack):
    double = GatewayDouble(stack["key"], tls=stack["tls"])
    return f"http://127.0.0.1:{double.port}", {}, double


def https_to_http(stack):
    double = GatewayDouble(stack["key"])
    return f"https://127.0.0.1:{double.port}", {}, double


FAILURES = [
    # make, check, detail pattern, cause pattern ({hostport} is the peer's host and port)
    (closed_port, "connection", r"127\.0\.0\.1:\d+: Connection refused",
     r"connecting to {hostport}: Connection refused"),
    (invalid_host, "name resolution", r"gateway\.invalid: .+", r"resolving gateway\.invalid: .+"),
    (silent_peer, "admin call", r"admin\.test: timed out after 1 s",
     r"timed out after 1 s while waiting for the reply from {hostport}"),
    (self_signed, "TLS", r"certificate verify failed: self-signed certificate; certificate subject "
                         r"CN=self-signed double, issuer CN=self-signed double, for localhost, valid from .+ GMT "
                         r"until .+ GMT; trusted authorities from the system store",
     r"negotiating TLS with localhost:\d+: certificate verify failed: self-signed certificate"),
    (other_host, "TLS", r"certificate verify failed: IP address mismatch; certificate subject CN=localhost, .+; "
                        r"trusted authorities from SSL_CERT_FILE \(.+ca\.pem\)",
     r"negotiating TLS with {hostport}: certificate verify failed: IP address mismatch"),
    (http_to_tls, "admin call", r"admin\.test: .+", r"waiting for the reply from {hostport}: .+"),
    (https_to_http, "TLS", r"wrong version number; .+", r"negotiating TLS with {hostport}: wrong version number"),
]


@pytest.mark.parametrize("make, check, detail, cause", FAILURES,
                         ids=["closed port", "invalid host", "silent peer", "self-signed", "other host",
                              "http to tls", "https to http"])
def test_failure_is_named_by_doctor_and_log_while_the_error_line_stays(make, check, detail, cause, admin_key_file,
                                                                       tls_files, tmp_path):
    url, env, peer = make({"key": admin_key_file, "tls": tls_files, "tmp": tmp_path})
    config = client_file(tmp_path, url, key_file=admin_key_file, timeout="1s")
    hostport = re.escape(url.split("//")[1])
    if peer is not None:
        peer.__enter__()
    try:
        status, rows = doctor(config, env)
        plain = run_with(config, ["test"], env=env)
        logged = run_with(config, ["test"], env={**env, "HOLVANE_LOG": "error"})
    finally:
        if peer is not None:
            peer.__exit__(None, None, None)
    assert status == 1
    assert rows[check]["status"] == "fail"
    assert re.fullmatch(detail, rows[check]["detail"]), rows[check]
    # the checks before it passed, those after it were skipped
    position = CHECKS.index(check)
    assert all(rows[c]["status"] in ("ok", "skip") for c in CHECKS[:position])
    assert all(rows[c]["status"] == "skip" for c in CHECKS[position + 1:])

    assert (plain.status, plain.stdout, plain.stderr) == (1, "", sending_failed(url))
    record, line = logged.stderr.splitlines(keepends=True)
    assert line == plain.stderr
    assert re.fullmatch(r'ERROR holvane::rpc: Run failed cause="' + cause.format(hostport=hostport) + '"\n',
                        record), record


@pytest.mark.parametrize("status", [401, 403])
def test_refused_key_names_the_key_and_the_address(gateway, admin_key_file, tmp_path, status):
    config = client_file(tmp_path, gateway.url, key_file=admin_key_file)
    gateway.script(Reply(status=status), times=None)
    code, rows = doctor(config)
    reason = {401: "Unauthorized", 403: "Forbidden"}[status]
    assert code == 1
    call = rows["admin call"]
    assert call["status"] == "fail"
    assert re.fullmatch(re.escape(f"the gateway refused key {key_id_of(admin_key_file)} or the address 127.0.0.1: "
                                  f"{status} {reason}") + r"(, \".*\")?; \d+ ms in all \(.+\), within the time-out of 10 s",
                        call["detail"]), call
    assert call["hint"] == ("the gateway verifies with the key file named in its [admin] section and admits only "
                            "addresses in its allow list")
    assert rows["clock"]["status"] == "ok"
    assert len(gateway.requests) == 1

    logged = run_with(config, ["test"], env={"HOLVANE_LOG": "error"})
    assert logged.stderr == (f'ERROR holvane::rpc: Run failed cause="{gateway.url}/.holvane/rpc.admin answered '
                             f'{status} {reason}"\n'
                             + error_line("Failed", f"Unexpected response status: {status} {reason}"))


def test_skewed_gateway_clock_is_a_warning_only(gateway, admin_key_file, tmp_path):
    config = client_file(tmp_path, gateway.url, key_file=admin_key_file)
    gateway.script(Reply.result({}, date=email.utils.formatdate(time.time() - 600, usegmt=True)))
    status, rows = doctor(config)
    assert status == 0
    clock = rows["clock"]
    assert clock["status"] == "warn"
    assert re.fullmatch(r"the gateway's clock \(its Date: .+ GMT\) is (59[89]|60[0-2]) s behind this host's "
                        r"\(.+ GMT\); it accepts 300 s", clock["detail"]), clock
    assert -602 <= clock["values"]["difference_seconds"] <= -598
    assert rows["admin call"]["status"] == "ok"


@pytest.mark.parametrize("replies, status, words, requests", [
    # same origin, method and body kept: followed as a run follows it, and the final reply judged
    ([Reply.redirect("/.holvane/rpc.admin")], "ok", "200 OK after 1 redirect (307 to http://127.0.0.1:{port}/"
                                                    ".holvane/rpc.admin)", 2),
    ([Reply.redirect("/.holvane/rpc.admin"), Reply(status=500)], "fail",
     "after 1 redirect (307 to http://127.0.0.1:{port}/.holvane/rpc.admin) in ", 2),
    ([Reply.redirect("http://127.0.0.2:1/.holvane/rpc.admin")], "fail",
     "a run fails: the 307 reply redirects to http://127.0.0.2:1", 1),
    ([Reply.redirect("/.holvane/rpc.admin")] * 11, "fail", "a call follows at most 10 redirects", 11),
], ids=["same origin to a 200", "same origin to a 500", "other origin", "eleven redirects"])
def test_redirects_are_followed_as_a_run_follows_them(gateway, admin_key_file, tmp_path, replies, status, words,
                                                      requests):
    config = client_file(tmp_path, gateway.url, key_file=admin_key_file)
    gateway.script(*replies)
    code, rows = doctor(config)
    assert len(gateway.requests) == requests
    assert rows["admin call"]["status"] == status
    assert words.format(port=gateway.port) in rows["admin call"]["detail"], rows["admin call"]
    gateway.script(*replies)
    assert code == run_with(config, ["test"]).status == (1 if status == "fail" else 0)


def test_good_path_sends_one_signed_request_and_shows_no_secret(gateway, admin_key_file, tmp_path):
    config = client_file(tmp_path, gateway.url, key_file=admin_key_file)
    result = run_with(config, ["doctor"], env={"HOLVANE_LOG": "debug"})
    assert result.status == 0
    request = gateway.requests[-1]
    assert request.auth_error is None and request.json()["method"] == "admin.test"
    lines = result.stdout.splitlines()
    assert len(lines) == len(CHECKS) + 1  # no hints: nothing to fix; then the count
    assert re.fullmatch(r"admin call +ok +admin\.test answered 200 OK in \d+ ms; \d+ ms in all \(connection \d+ ms, "
                        r"reply \d+ ms\), within the time-out of 10 s", lines[6])
    assert lines[-1] == "8 checks: 7 ok, 1 skip; a run works"
    key_text = admin_key_file.read_text()
    secrets = [request.header("signature").split(":")[1]] + key_text.splitlines()[1:-1]
    for secret in secrets:
        assert secret not in result.stdout + result.stderr


def test_missing_key_file_is_neither_created_nor_needed_for_the_connection(gateway, tmp_path):
    key_file = tmp_path / "keys" / "admin.pem"
    key_file.parent.mkdir()
    config = client_file(tmp_path, gateway.url, key_file=key_file)
    status, rows = doctor(config)
    assert status == 0
    assert (rows["key file"]["status"], rows["key file"]["detail"]) == ("warn", f"{key_file} does not exist")
    assert rows["connection"]["status"] == "ok"
    assert (rows["admin call"]["status"], rows["clock"]["status"]) == ("skip", "skip")
    assert list(key_file.parent.iterdir()) == []
    assert gateway.requests == []


@pytest.mark.parametrize("mode", [0o644, 0o640, 0o604], ids=["0644", "0640", "0604"])  # group, others or both
def test_readable_key_file_is_a_warning(gateway, admin_key_file, tmp_path, mode):
    admin_key_file.chmod(mode)
    status, rows = doctor(client_file(tmp_path, gateway.url, key_file=admin_key_file))
    assert status == 0
    key = rows["key file"]
    assert key["status"] == "warn"
    assert re.fullmatch(rf"{re.escape(str(admin_key_file))}, mode {mode:04o}, owner \S+, P-256 key, keyid "
                        rf"{re.escape(key_id_of(admin_key_file))}", key["detail"])
    assert key["hint"] == f"group or others may read the private key: chmod 600 {admin_key_file}"


def test_unusable_configuration_skips_everything_after_it(tmp_path):
    config = tmp_path / "client.toml"
    config.write_text("url = 5\n")
    status, rows = doctor(config)
    assert status == 1
    # The run's text, then why each shape's reader refused the file, as `config check` says it.
    assert rows["configuration"]["detail"] == (
        f"{config}: data did not match any variant of untagged enum ConfigVariant"
        "; as a client file: line 1, column 7: `url`: found an integer; expected a string"
        "; as a gateway file: line 1, column 1: `url`: unknown key; expected one of `auth`, `vapi`, `listener`, "
        "`server`, `ml`, `db`, `websocket_default`, `admin`, `app`, `headers`")
    assert all(rows[check]["status"] == "skip" for check in CHECKS[1:])
    logged = run_with(config, ["test"], env={"HOLVANE_LOG": "error"})
    assert logged.stderr == (f'ERROR holvane::config: Run failed cause="{config}: data did not match any variant '
                             'of untagged enum ConfigVariant"\n'
                             + error_line("InvalidData", "data did not match any variant of untagged enum ConfigVariant"))


def test_key_file_failure_names_the_file_in_the_log(gateway, tmp_path):
    key_file = tmp_path / "admin.pem"
    key_file.write_text("")
    logged = run_with(client_file(tmp_path, gateway.url, key_file=key_file), ["test"], env={"HOLVANE_LOG": "error"})
    record, line = logged.stderr.splitlines(keepends=True)
    assert line.startswith('Error: Crypto("Failed to parse token key file as PKCS#8 PEM: ')
    assert record.startswith(f'ERROR holvane::admin: Run failed cause="{key_file}: Failed to parse token key file')


def in_namespace_with_gateway_file(gateway_text: str, work: Path):
    """A command prefix that runs the binary in a private mount namespace where /etc holds
    holvane/config.toml with `gateway_text`, the rest of /etc as it is. None where that cannot
    be done (no unshare, not allowed to mount)."""
    if shutil.which("unshare") is None:
        return None
    upper, scratch = work / "etc-upper", work / "etc-work"
    (upper / "holvane").mkdir(parents=True)
    scratch.mkdir()
    (upper / "holvane" / "config.toml").write_text(gateway_text)
    script = f'mount -t overlay overlay -o lowerdir=/etc,upperdir={upper},workdir={scratch} /etc && exec "$@"'
    probe = subprocess.run(["unshare", "-m", "sh", "-c", script, "sh", "true"], capture_output=True)
    if probe.returncode != 0:
        return None
    return ["unshare", "-m", "sh", "-c", script, "sh"]


def test_missing_given_path_falls_back_to_the_gateway_file_which_the_hints_read(gateway, admin_key_file, tmp_path):
    gateway_text = (f'[server]\ntimeout = 5\n\n[[listener]]\nbind = "0.0.0.0:{gateway.port}"\n\n'
                    f'[admin]\nkey_file = "{admin_key_file}"\nallow = ["10.0.0.0/8"]\nmax_time_diff = 30\n')
    prefix = in_namespace_with_gateway_file(gateway_text, tmp_path)
    if prefix is None:
        pytest.skip("cannot mount a private /etc here")
    gateway.script(Reply(status=401, date=email.utils.formatdate(time.time() + 60, usegmt=True)))
    missing = tmp_path / "none.toml"
    proc = subprocess.run([*prefix, BINARY, "-c", str(missing), "-j", "doctor"], capture_output=True,
                          env=clean_env(), timeout=30)
    rows = checks_of(proc.stdout)
    assert proc.returncode == 1
    assert {key: rows["configuration"][key] for key in ("check", "status", "detail", "hint")} == {
        "check": "configuration", "status": "warn",
        "detail": f"/etc/holvane/config.toml (the gateway's file, since nothing exists at '{missing}'), gateway file",
        "hint": "check the path given with -c: a run reads the gateway's file instead"}
    assert rows["endpoint"]["detail"] == (f"http://127.0.0.1:{gateway.port}/.holvane/rpc.admin (made from the bind "
                                          "of the first [[listener]] in /etc/holvane/config.toml), direct connection")
    assert rows["admin call"]["hint"].endswith(
        f"; its file names {admin_key_file}, and 127.0.0.1 is not in its allow list")
    assert rows["clock"]["status"] == "warn"
    assert re.fullmatch(r"the gateway's clock \(its Date: .+\) is (5[89]|6[0-2]) s ahead of this host's \(.+\); "
                        r"it accepts 30 s", rows["clock"]["detail"])


@pytest.mark.parametrize("https", [False, True])
def test_proxy_is_named_and_the_checks_go_through_it(gateway, tls_gateway, tls_files, admin_key_file, tmp_path, https):
    target = tls_gateway if https else gateway
    with Proxy(b"") as proxy:
        variable = "HTTPS_PROXY" if https else "http_proxy"
        env = {variable: proxy.url, "SSL_CERT_FILE": str(tls_files.ca_file)}
        if not https:  # the proxy answers plain requests itself, with a body that is no reply
            target.script()
        status, rows = doctor(client_file(tmp_path, target.url, key_file=admin_key_file), env)
    assert rows["endpoint"]["detail"] == f"{target.url}/.holvane/rpc.admin, through the proxy {proxy.url}/ from {variable}"
    assert rows["name resolution"]["detail"] == f"127.0.0.1 (the proxy {proxy.url}/) is an address: nothing to resolve"
    connection = rows["connection"]
    assert connection["status"] == "ok"
    assert connection["detail"].startswith(f"127.0.0.1:{proxy.port} (the proxy {proxy.url}/) in ")
    if https:
        assert re.search(r"; the proxy opened a tunnel \(it answered 200 OK\) in \d+ ms$", connection["detail"])
        assert (status, rows["TLS"]["status"], rows["admin call"]["status"]) == (0, "ok", "ok")
        assert len(tls_gateway.requests) == 1
    else:
        assert proxy.heads[0].startswith(f"POST {gateway.url}/.holvane/rpc.admin HTTP/1.1")
        assert (status, rows["admin call"]["status"]) == (1, "fail")
        assert gateway.requests == []


class ScriptedProxy(Proxy):
    """A proxy that answers CONNECT with `connect_status` after `connect_delay` seconds (tunnelling
    only on 200), and answers plain requests itself with `plain_status`."""

    def __init__(self, connect_status=200, connect_delay=0.0, plain_status=200, plain_body=b""):
        super().__init__(plain_body)
        self.connect_status, self.connect_delay, self.plain_status = connect_status, connect_delay, plain_status

    def handle(self, conn):
        if self.connect_status == 200 and self.plain_status == 200 and not self.connect_delay:
            return super().handle(conn)
        head = read_head(conn)
        connect = head.startswith(b"CONNECT ")
        status = self.connect_status if connect else self.plain_status
        if connect and status == 200:
            time.sleep(self.connect_delay)
            port = int(head.split(b" ")[1].rsplit(b":", 1)[1])
            with socket.create_connection(("127.0.0.1", port)) as upstream:
                conn.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
                self._pipe(conn, upstream)
            return
        body = b"" if connect else self.reply_body
        conn.sendall(b"HTTP/1.1 %d Proxy Says No\r\nContent-Length: %d\r\nConnection: close\r\n\r\n%s"
                     % (status, len(body), body))


# Each scenario: what it makes, given {key, tls, tmp}: (url, environment, peers to run, text of
# the gateway's own file or None); the check that fails; words its hint must hold; words its
# detail must hold.
def expired_certificate(ctx):
    files = self_signed_files(ctx["tmp"] / "old", valid_from=dt.timedelta(days=-10), valid_until=dt.timedelta(days=-1))
    double = GatewayDouble(ctx["key"], tls=files)
    return f"https://localhost:{double.port}", {"SSL_CERT_FILE": str(files.ca_file)}, [double], None


def future_certificate(ctx):
    files = self_signed_files(ctx["tmp"] / "new", valid_from=dt.timedelta(days=1), valid_until=dt.timedelta(days=10))
    double = GatewayDouble(ctx["key"], tls=files)
    return f"https://localhost:{double.port}", {"SSL_CERT_FILE": str(files.ca_file)}, [double], None


def proxy_answering_connect(status):
    def make(ctx):
        double = GatewayDouble(ctx["key"], tls=ctx["tls"])
        proxy = ScriptedProxy(connect_status=status)
        return double.url, {"HTTPS_PROXY": proxy.url, "SSL_CERT_FILE": str(ctx["tls"].ca_file)}, [double, proxy], None
    return make


def proxy_down(ctx):
    double = GatewayDouble(ctx["key"], tls=ctx["tls"])
    return double.url, {"HTTPS_PROXY": f"http://127.0.0.1:{free_port()}"}, [double], None


def proxy_own_error(ctx):
    double = GatewayDouble(ctx["key"])
    proxy = ScriptedProxy(plain_status=502, plain_body=b"upstream unreachable")
    return double.url, {"http_proxy": proxy.url}, [double, proxy], None


def rpc_error(ctx):
    double = GatewayDouble(ctx["key"])
    double.script(Reply.error(-32000, "x" * (1 << 20)))
    return double.url, {}, [double], None


def ssh_banner(_ctx):
    peer = RawPeer(b"SSH-2.0-OpenSSH_9.2p1 Debian-2\r\n")
    return peer.url, {}, [peer], None


def missing_trust_file(ctx):
    double = GatewayDouble(ctx["key"], tls=ctx["tls"])
    return double.url, {"SSL_CERT_FILE": str(ctx["tmp"] / "no-such-ca.pem")}, [double], None


def gateway_file_with_host_name_certificate(ctx):
    files = self_signed_files(ctx["tmp"] / "named")  # for localhost only
    double = GatewayDouble(ctx["key"], tls=files)
    text = (f'[server]\ntimeout = 2\n\n[[listener]]\nbind = "127.0.0.1:{double.port}"\n[listener.tls]\ncert = "{files.cert_file}"\n'
            f'key = "{files.key_file}"\n\n[admin]\nkey_file = "{ctx["key"]}"\nallow = ["127.0.0.1"]\n')
    return None, {"SSL_CERT_FILE": str(files.ca_file)}, [double], text


SCENARIOS = [
    pytest.param(expired_certificate, "TLS", "renew it on the gateway", "valid from", id="expired certificate"),
    pytest.param(future_certificate, "TLS", "correct this machine's clock", "valid from", id="not yet valid"),
    pytest.param(proxy_answering_connect(403), "connection", "from HTTPS_PROXY refused the tunnel", "403 Forbidden",
                 id="proxy refuses CONNECT"),
    pytest.param(proxy_answering_connect(407), "connection", "from HTTPS_PROXY asks for credentials (407)",
                 "407 Proxy Authentication Required", id="proxy asks for credentials"),
    pytest.param(proxy_down, "connection", "nothing answers at the proxy", "Connection refused", id="proxy down"),
    pytest.param(proxy_own_error, "admin call", "from http_proxy could not reach 127.0.0.1:",
                 "502 Bad Gateway from the proxy", id="HTTP proxy's 502"),
    pytest.param(rpc_error, "admin call", "the gateway itself refused the call", "RPC Error -32000: xxx",
                 id="JSON-RPC error"),
    pytest.param(ssh_banner, "admin call", "SSH-2.0-OpenSSH_9.2p1", "SSH-2.0-OpenSSH_9.2p1", id="SSH banner",
                 marks=needs_step_notes),
    pytest.param(missing_trust_file, "TLS", "no-such-ca.pem, which does not exist", "no-such-ca.pem",
                 id="missing SSL_CERT_FILE"),
    pytest.param(gateway_file_with_host_name_certificate, "TLS", "the bind of the first [[listener]] in "
                 "/etc/holvane/config.toml", "for localhost", id="gateway's file, host name certificate"),
]


@pytest.mark.parametrize("make, check, hint, detail", SCENARIOS)
def test_each_failure_gets_the_hint_for_its_cause(make, check, hint, detail, admin_key_file, tls_files, tmp_path):
    url, env, peers, gateway_text = make({"key": admin_key_file, "tls": tls_files, "tmp": tmp_path})
    for peer in peers:
        peer.__enter__()
    try:
        if gateway_text is None:
            status, rows = doctor(client_file(tmp_path, url, key_file=admin_key_file, timeout="2s"), env)
        else:
            prefix = in_namespace_with_gateway_file(gateway_text, tmp_path)
            if prefix is None:
                pytest.skip("cannot mount a private /etc here")
            proc = subprocess.run([*prefix, BINARY, "-c", str(tmp_path / "none.toml"), "-j", "doctor"],
                                  capture_output=True, env=clean_env(env), timeout=30)
            status, rows = proc.returncode, checks_of(proc.stdout)
            assert rows["configuration"]["status"] == "warn", rows["configuration"]
    finally:
        for peer in peers:
            peer.__exit__(None, None, None)
    row = rows[check]
    assert (status, row["status"]) == (1, "fail"), row
    assert hint in row["hint"], row
    assert detail in row["detail"], row
    # The peer's words are bounded: a 1 MiB message gives a row of a few hundred bytes.
    assert all(len(r["detail"].encode()) < 1000 for r in rows.values()), row


def test_unwritable_key_directory_fails_as_the_run_does(gateway):
    # Root may write anywhere: the binary then runs as nobody, in a directory all may read.
    as_nobody = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"] if os.geteuid() == 0 else []
    if as_nobody and shutil.which("setpriv") is None:
        pytest.skip("no setpriv to drop root")
    work = Path(tempfile.mkdtemp())
    try:
        work.chmod(0o755)
        keys = work / "keys"
        keys.mkdir(mode=0o555)
        config = client_file(work, gateway.url, key_file=keys / "admin.pem")
        config.chmod(0o644)

        def run_as(args):
            return subprocess.run([*as_nobody, BINARY, "-c", str(config), *args], capture_output=True, text=True,
                                  env=clean_env(), timeout=30)
        doctor_run, test_run = run_as(["-j", "doctor"]), run_as(["test"])
    finally:
        shutil.rmtree(work)
    rows = checks_of(doctor_run.stdout)
    assert (doctor_run.returncode, rows["key file"]["status"]) == (1, "fail")
    assert f"its directory {keys} cannot be written" in rows["key file"]["detail"]
    assert f"chown nobody {keys}" in rows["key file"]["hint"] or os.geteuid() != 0
    assert (test_run.returncode, test_run.stderr.startswith("Error: Io(")) == (1, True), test_run.stderr


def test_key_file_that_is_a_directory_is_named_without_losing_the_key(gateway, tmp_path):
    key_dir = tmp_path / "keydir"
    key_dir.mkdir()
    status, rows = doctor(client_file(tmp_path, gateway.url, key_file=key_dir))
    assert (status, rows["key file"]["status"]) == (1, "fail")
    assert rows["key file"]["hint"] == "key_file must name the key file itself, not a directory"
    assert "move it aside" not in json.dumps(rows)


@pytest.mark.parametrize("where", ["url", "proxy"])
def test_credentials_in_a_url_never_show(gateway, admin_key_file, tmp_path, where):
    with Proxy(b"") as proxy:
        if where == "url":
            url, env = gateway.url.replace("http://", "http://admin:hunter2@"), {}
        else:
            url, env = gateway.url, {"http_proxy": proxy.url.replace("http://", "http://admin:hunter2@")}
        config = client_file(tmp_path, url, key_file=admin_key_file)
        env = {**env, "HOLVANE_LOG": "trace"}
        results = [run_with(config, args, env=env) for args in (["doctor"], ["-j", "doctor"], ["test"])]
    for result in results:
        assert "hunter2" not in result.stdout + result.stderr
    if where == "url":
        assert f'url "http://***@127.0.0.1:{gateway.port}"' in results[0].stdout


def test_configuration_row_carries_the_warnings_of_config_check(gateway, admin_key_file, tmp_path):
    config = client_file(tmp_path, gateway.url, key_file=admin_key_file, timeout="500ms")
    status, rows = doctor(config)
    assert (status, rows["configuration"]["status"]) == (0, "warn")
    assert "timeout: the time-out of 0.5s is under one second" in rows["configuration"]["detail"]


def test_text_rows_quote_plainly_and_end_with_the_count(gateway, admin_key_file, tmp_path):
    config = client_file(tmp_path, "http://admin:hunter2@127.0.0.1:1", key_file=admin_key_file)
    result = run_with(config, ["doctor"])
    assert result.status == 1
    assert 'url "http://***@127.0.0.1:1"' in result.stdout and '\\"' not in result.stdout
    assert result.stdout.splitlines()[-1] == "8 checks: 2 ok, 1 fail, 5 skip; a run fails"


@needs_step_notes
def test_slow_proxy_and_slow_gateway_together_exceed_the_time_out(tls_gateway, tls_files, admin_key_file, tmp_path):
    tls_gateway.script(Reply.result({}, delay=1.2))
    with ScriptedProxy(connect_delay=1.2) as proxy:
        env = {"HTTPS_PROXY": proxy.url, "SSL_CERT_FILE": str(tls_files.ca_file)}
        status, rows = doctor(client_file(tmp_path, tls_gateway.url, key_file=admin_key_file, timeout="2s"), env)
    call = rows["admin call"]
    assert (status, call["status"]) == (1, "fail")
    assert re.search(r"tunnel 1\d\d\d ms.*reply 1\d\d\d ms\), over the time-out of 2 s", call["detail"]), call
    assert re.search(r"the slow steps: tunnel 1\d\d\d ms and reply 1\d\d\d ms", call["hint"]), call


def test_help_describes_the_doctor_alone(tmp_path):
    doctor_help = run_with(tmp_path / "none.toml", ["help", "doctor"])
    assert doctor_help.status == 0
    first, blank, usage = doctor_help.stdout.splitlines()[:3]
    assert first.startswith("Walks a run's steps") and (blank, usage) == ("", "Usage: admin-cli doctor [OPTIONS]")
    # The commands of the original tree keep help pages without a description.
    assert run_with(tmp_path / "none.toml", ["help", "test"]).stdout.startswith("Usage: admin-cli test")


@pytest.mark.parametrize("env, status, words", [
    ({"http_proxy": "http://127.0.0.1:9", "NO_PROXY": "gw.example, 127.0.0.0/8"}, "ok",
     "direct connection (NO_PROXY's entry \"127.0.0.0/8\" exempts the host)"),
    ({"ALL_PROXY": "socks5://admin:hunter2@127.0.0.1:1080"}, "fail", "unsupported proxy scheme socks5 in ALL_PROXY"),
    ({"http_proxy": "http://admin:hunter2@:99999"}, "fail", "builder error: invalid proxy URL in http_proxy"),
])
def test_endpoint_names_the_proxy_variable_or_the_no_proxy_entry(gateway, admin_key_file, tmp_path, env, status,
                                                                 words):
    code, rows = doctor(client_file(tmp_path, gateway.url, key_file=admin_key_file), env)
    assert rows["endpoint"]["status"] == status
    assert words in rows["endpoint"]["detail"]
    assert "hunter2" not in json.dumps(rows)
