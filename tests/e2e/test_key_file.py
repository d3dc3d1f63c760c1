"""The admin key file through the real binary: creation on first use, reuse, the keys that are
accepted or refused, path failures, and the log records that creation emits."""
import base64
import os
import re
import subprocess

import pytest
from cryptography.hazmat.primitives import serialization
from cryptography.hazmat.primitives.asymmetric import ec, ed25519

import gateway_double as gd
from conftest import run
from support_config import client_file, report, slow_pipe, snapshot, write

OK = (0, "OK\n", "")
P256_ORDER = 0xFFFFFFFF00000000FFFFFFFFFFFFFFFFBCE6FAADA7179E84F3B9CAC2FC632551
EC_P256_ALGORITHM = bytes.fromhex("301306072a8648ce3d020106082a8648ce3d030107")
REFUSED = re.compile(r'Error: Crypto\("Failed to parse token key file as PKCS#8 PEM: [^\n]+"\)\n')


def der(tag: int, content: bytes) -> bytes:
    size = len(content)
    length = bytes([size]) if size < 0x80 else bytes([0x80 | ((size.bit_length() + 7) // 8)]) + \
        size.to_bytes((size.bit_length() + 7) // 8, "big")
    return bytes([tag]) + length + content


def pkcs8_p256(scalar: bytes, public_point: bytes | None) -> bytes:
    """PKCS#8 around a SEC1 key, with or without the inner public key."""
    inner = der(0x02, b"\x01") + der(0x04, scalar)
    if public_point is not None:
        inner += der(0xA1, der(0x03, b"\x00" + public_point))
    return der(0x30, der(0x02, b"\x00") + EC_P256_ALGORITHM + der(0x04, der(0x30, inner)))


def pem(der_bytes: bytes, label: str = "PRIVATE KEY") -> str:
    text = base64.b64encode(der_bytes).decode()
    body = "".join(text[i:i + 64] + "\n" for i in range(0, len(text), 64))
    return f"-----BEGIN {label}-----\n{body}-----END {label}-----\n"


def point(key: ec.EllipticCurvePrivateKey, form=serialization.PublicFormat.UncompressedPoint) -> bytes:
    return key.public_key().public_bytes(serialization.Encoding.X962, form)


def scalar(key: ec.EllipticCurvePrivateKey, size: int = 32) -> bytes:
    return key.private_numbers().private_value.to_bytes(size, "big")


def openssl_key(path, curve: str) -> bytes:
    subprocess.run(["openssl", "genpkey", "-algorithm", "EC", "-pkeyopt", f"ec_paramgen_curve:{curve}",
                    "-out", str(path)], check=True, capture_output=True)
    return path.read_bytes()


@pytest.fixture
def setup(tmp_path):
    """A client file naming keys/admin.pem beside it, and a double that trusts whatever key that
    file holds when a request comes (it reads the file per request)."""
    key_path = tmp_path / "keys" / "admin.pem"
    key_path.parent.mkdir()
    with gd.GatewayDouble(key_path) as double:
        config = client_file(tmp_path / "client.toml", double.url, "keys/admin.pem")
        yield config, key_path, double


def test_first_run_creates_the_key_and_later_runs_reuse_it(setup, tmp_path):
    config, key_path, double = setup
    result = run(["--config", str(config), "test"])
    assert (result.status, result.stdout, result.stderr) == OK
    text = key_path.read_text()
    assert key_path.stat().st_mode & 0o777 == 0o600
    assert len(text) == 241 and [len(line) for line in text.splitlines()] == [27, 64, 64, 56, 25]
    key = serialization.load_pem_private_key(text.encode(), password=None)
    assert isinstance(key.curve, ec.SECP256R1)
    assert text == pem(pkcs8_p256(scalar(key), point(key)))
    # Only the key file is left behind.
    assert sorted(snapshot(tmp_path)) == ["client.toml", "keys", "keys/admin.pem"]

    stamp = key_path.stat().st_mtime_ns
    result = run(["--config", str(config), "test"])
    assert (result.status, result.stdout, result.stderr) == OK
    assert key_path.read_text() == text and key_path.stat().st_mtime_ns == stamp
    assert [r.auth_error for r in double.requests] == [None, None]


def _p384(path):
    return openssl_key(path.parent / "p384.pem", "P-384")


def _mismatched(_):
    one, other = ec.generate_private_key(ec.SECP256R1()), ec.generate_private_key(ec.SECP256R1())
    return pem(pkcs8_p256(scalar(one), point(other)))


@pytest.mark.parametrize("make", [
    lambda _: "",
    os.mkfifo,  # reads as empty instead of holding the run
    lambda _: ec.generate_private_key(ec.SECP256R1()).private_bytes(
        serialization.Encoding.PEM, serialization.PrivateFormat.TraditionalOpenSSL,
        serialization.NoEncryption()),
    lambda _: ec.generate_private_key(ec.SECP256R1()).public_key().public_bytes(
        serialization.Encoding.PEM, serialization.PublicFormat.SubjectPublicKeyInfo),
    lambda _: (lambda key: pem(pkcs8_p256(scalar(key), point(key)), "EC PRIVATE KEY"))(
        ec.generate_private_key(ec.SECP256R1())),
    _p384,
    lambda _: ed25519.Ed25519PrivateKey.generate().private_bytes(
        serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8, serialization.NoEncryption()),
    _mismatched,
    lambda _: pem(pkcs8_p256(bytes(32), None)),
    lambda _: pem(pkcs8_p256(P256_ORDER.to_bytes(32, "big"), None)),
    lambda _: pem(pkcs8_p256((1).to_bytes(23, "big"), None)),
], ids=["empty", "fifo", "sec1-label", "public-key", "other-label", "p384-openssl", "ed25519",
        "mismatched-public-key", "zero-scalar", "scalar-is-order", "scalar-too-short"])
def test_unusable_key_is_refused_and_left_alone(make, setup, tmp_path):
    config, key_path, double = setup
    text = make(key_path)
    if text is not None:
        write(key_path, text)
    before = snapshot(tmp_path)
    result = run(["--config", str(config), "test"])
    assert (result.status, result.stdout) == (1, "")
    assert REFUSED.fullmatch(result.stderr), result.stderr
    assert snapshot(tmp_path) == before
    assert double.requests == []


def _short_scalar(_):
    # 2^240 + 1 takes 31 octets; the reader pads it back to 32.
    key = ec.derive_private_key(2 ** 240 + 1, ec.SECP256R1())
    return pem(pkcs8_p256(scalar(key, 31), point(key)))


@pytest.mark.parametrize("make", [
    lambda path: openssl_key(path.parent / "p256.pem", "P-256"),
    lambda _: (lambda key: pem(pkcs8_p256(scalar(key), None)))(ec.generate_private_key(ec.SECP256R1())),
    lambda _: (lambda key: pem(pkcs8_p256(scalar(key), point(key, serialization.PublicFormat.CompressedPoint))))(
        ec.generate_private_key(ec.SECP256R1())),
    _short_scalar,
], ids=["p256-openssl", "no-public-key", "compressed-public-key", "short-scalar"])
def test_keys_written_by_other_tools_sign_requests_the_gateway_accepts(make, setup):
    config, key_path, double = setup
    text = make(key_path)
    write(key_path, text)
    result = run(["--config", str(config), "test"])
    assert (result.status, result.stdout, result.stderr) == OK
    assert [r.auth_error for r in double.requests] == [None]
    assert key_path.read_bytes() == (text.encode() if isinstance(text, str) else text)


@pytest.mark.parametrize("key_file, expected", [
    ("keys", report("Io", "Failed to read admin key file: Is a directory")),
    ("missing/admin.pem", report("Io", "No such file or directory")),
    ("client.toml/admin.pem", report("Io", "Not a directory")),
    # A new key is never written through a link, so a dangling one is reported, not followed.
    ("dangling.pem", report("Io", "Failed to read admin key file: No such file or directory")),
])
def test_key_path_failures_create_nothing(key_file, expected, tmp_path):
    (tmp_path / "keys").mkdir()
    (tmp_path / "dangling.pem").symlink_to(tmp_path / "nowhere.pem")
    config = client_file(tmp_path / "client.toml", "http://127.0.0.1:1", key_file)
    before = snapshot(tmp_path)
    result = run(["--config", str(config), "test"])
    assert (result.status, result.stdout, result.stderr) == (1, "", expected)
    assert snapshot(tmp_path) == before


@pytest.mark.parametrize("level, key_exists, records", [
    (None, False, []),
    ("info", False, ["INFO holvane::config: Read configuration path=\"{config}\" shape=\"client\"",
                     "INFO holvane::admin: Loading admin key path=\"{key}\"",
                     "WARN holvane::admin: File does not exist. Generating new admin key key_file=\"{key}\""]),
    ("warn", False, ["WARN holvane::admin: File does not exist. Generating new admin key key_file=\"{key}\""]),
    ("info", True, ["INFO holvane::config: Read configuration path=\"{config}\" shape=\"client\"",
                    "INFO holvane::admin: Loading admin key path=\"{key}\""]),
    ("error", False, []),
    ("verbose", False, []),
])
def test_log_records_appear_only_when_switched_on(level, key_exists, records, setup, admin_key_file):
    config, key_path, _ = setup
    if key_exists:
        key_path.write_bytes(admin_key_file.read_bytes())
    env = {} if level is None else {"HOLVANE_LOG": level}
    result = run(["--config", str(config), "test"], env=env)
    expected = "".join(line.format(key=key_path.resolve(), config=config) + "\n" for line in records)
    lines = result.stderr.splitlines(keepends=True)
    if level == "verbose":  # names no level: one warning line, then the run logs nothing
        assert lines[0].startswith('warning: HOLVANE_LOG="verbose" is not a log level; accepted values: ')
        lines = lines[1:]
    own_lines = "".join(line for line in lines if " holvane::admin: " in line or " holvane::config: " in line)
    assert (result.status, result.stdout, own_lines) == (0, "OK\n", expected)
    # Records of other parts of the program may come too, but only at the levels switched on.
    shown = {"error": ["ERROR"], "warn": ["ERROR", "WARN"], "info": ["ERROR", "WARN", "INFO"]}.get(level, [])
    assert all(line.split(" ", 1)[0] in shown and " holvane::" in line for line in lines)



@pytest.mark.parametrize("length", [1, 250, 255])
def test_every_file_name_the_file_system_allows_can_be_created(length, tmp_path):
    key_path = tmp_path / ("k" * length)
    with gd.GatewayDouble(key_path) as double:
        config = client_file(tmp_path / "client.toml", double.url, key_path.name)
        result = run(["--config", str(config), "test"])
    assert (result.status, result.stdout, result.stderr) == OK
    assert len(key_path.read_text()) == 241
    assert sorted(snapshot(tmp_path)) == sorted(["client.toml", key_path.name])


def test_key_from_a_slow_pipe_is_waited_for(admin_key_file, tmp_path):
    with slow_pipe(admin_key_file.read_bytes()) as read_end, gd.GatewayDouble(admin_key_file) as double:
        config = client_file(tmp_path / "client.toml", double.url, f"/dev/fd/{read_end}")
        result = run(["--config", str(config), "test"], pass_fds=[read_end])
    assert (result.status, result.stdout, result.stderr) == OK
    assert [r.auth_error for r in double.requests] == [None]
