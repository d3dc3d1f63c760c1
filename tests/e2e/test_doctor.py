"""`doctor`, and the cause of a failing run in the log, against real failures on loopback: each
failure is named in its doctor row and in the run's ERROR record, while the run's own error line
stays as it was."""
import datetime as dt
import email.utils
import json
import re
import shutil
import subprocess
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
from support_rpc import Proxy, RawPeer, client_file, error_line, run_with

CHECKS = ["configuration", "endpoint", "key file", "name resolution", "connection", "TLS", "admin call", "clock"]


def doctor(config, env=None):
    """Runs `-j doctor`; returns its status and its rows by check name."""
    result = run_with(config, ["-j", "doctor"], env=env)
    assert result.stderr == ""
    rows = json.loads(result.stdout)
    assert [row["check"] for row in rows] == CHECKS
    for row in rows:
        assert set(row) == {"check", "status", "detail", "hint"}
        assert (row["hint"] is not None) == (row["status"] in ("warn", "fail"))
    return result.status, {row["check"]: row for row in rows}


def sending_failed(url):
    return error_line("Failed", f"error sending request for url ({url}/.holvane/rpc.admin)")


def key_id_of(key_file):
    return gd.key_id(gd.load_public_key(key_file))


def self_signed_files(directory: Path) -> gd.TlsFiles:
    key = ec.generate_private_key(ec.SECP256R1())
    name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "self-signed double")])
    now = dt.datetime.now(dt.timezone.utc)
    cert = (x509.CertificateBuilder().subject_name(name).issuer_name(name).public_key(key.public_key())
            .serial_number(x509.random_serial_number()).not_valid_before(now - dt.timedelta(minutes=5))
            .not_valid_after(now + dt.timedelta(days=1))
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
                         r"CN=self-signed double, issuer CN=self-signed double, valid until .+ GMT; "
                         r"trusted authorities from the system store",
     r"TLS handshake with localhost:\d+: certificate verify failed: self-signed certificate"),
    (other_host, "TLS", r"certificate verify failed: IP address mismatch; certificate subject CN=localhost, .+; "
                        r"trusted authorities from SSL_CERT_FILE \(.+ca\.pem\)",
     r"TLS handshake with {hostport}: certificate verify failed: IP address mismatch"),
    (http_to_tls, "admin call", r"admin\.test: .+", r"waiting for the reply from {hostport}: .+"),
    (https_to_http, "TLS", r"wrong version number; .+", r"TLS handshake with {hostport}: wrong version number"),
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
    assert (call["status"], call["detail"]) == (
        "fail", f"the gateway refused key {key_id_of(admin_key_file)} or the address 127.0.0.1: {status} {reason}")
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
    assert re.fullmatch(r"the gateway's clock is (59[89]|60[0-2]) s behind this host's \(.+ GMT\); it accepts 300 s",
                        clock["detail"]), clock
    assert rows["admin call"]["status"] == "ok"


def test_good_path_sends_one_signed_request_and_shows_no_secret(gateway, admin_key_file, tmp_path):
    config = client_file(tmp_path, gateway.url, key_file=admin_key_file)
    # A redirect is not followed: the doctor sends one request and says what came back.
    gateway.script(Reply.redirect(f"{gateway.url}/.holvane/rpc.admin"))
    result = run_with(config, ["doctor"], env={"HOLVANE_LOG": "debug"})
    assert len(gateway.requests) == 1
    assert "admin call       fail  admin.test in " in result.stdout
    assert result.status == 1

    result = run_with(config, ["doctor"], env={"HOLVANE_LOG": "debug"})
    assert result.status == 0
    request = gateway.requests[-1]
    assert request.auth_error is None and request.json()["method"] == "admin.test"
    lines = result.stdout.splitlines()
    assert len(lines) == len(CHECKS)  # no hints: nothing to fix
    assert re.fullmatch(r"admin call +ok +admin\.test answered 200 OK in \d+ ms", lines[6])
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
    rows = {row["check"]: row for row in json.loads(proc.stdout)}
    assert proc.returncode == 1
    assert rows["configuration"] == {
        "check": "configuration", "status": "warn",
        "detail": f"/etc/holvane/config.toml (the gateway's file, since nothing exists at '{missing}'), gateway file",
        "hint": "check the path given with -c: a run reads the gateway's file instead"}
    assert rows["endpoint"]["detail"] == f"http://127.0.0.1:{gateway.port}/.holvane/rpc.admin, direct connection"
    assert rows["admin call"]["hint"].endswith(
        f"; its file names {admin_key_file}, and 127.0.0.1 is not in its allow list")
    assert rows["clock"]["status"] == "warn"
    assert re.fullmatch(r"the gateway's clock is (5[89]|6[0-2]) s ahead of this host's \(.+\); it accepts 30 s",
                        rows["clock"]["detail"])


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
        assert connection["detail"].endswith("; the proxy opened a tunnel")
        assert (status, rows["TLS"]["status"], rows["admin call"]["status"]) == (0, "ok", "ok")
        assert len(tls_gateway.requests) == 1
    else:
        assert proxy.heads[0].startswith(f"POST {gateway.url}/.holvane/rpc.admin HTTP/1.1")
        assert (status, rows["admin call"]["status"]) == (1, "fail")
        assert gateway.requests == []
