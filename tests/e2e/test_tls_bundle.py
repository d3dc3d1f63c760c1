"""Trusting a private CA through SSL_CERT_FILE naming a bundle: the system's authorities with the
CA among them, as containers set it up. Only the matching certificate is parsed; what is trusted
must stay exactly what the whole bundle trusts."""
import subprocess
from pathlib import Path

import pytest

from support_rpc import client_file, error_line, run_with

SYSTEM_BUNDLE = Path("/etc/ssl/certs/ca-certificates.crt")  # from ca-certificates
END = "-----END CERTIFICATE-----\n"


def bundle_with(ca_text, position):
    """The system bundle with the CA first, after its 70th certificate, at the end, or absent."""
    system = SYSTEM_BUNDLE.read_text()
    blocks = system.split(END)
    at = {"first": 0, "middle": 70, "last": len(blocks) - 1, "absent": None}[position]
    if at is None:
        return system
    return END.join(blocks[:at]) + (END if at else "") + ca_text + END.join(blocks[at:])


@pytest.mark.parametrize("position, trusted", [
    ("first", True), ("middle", True), ("last", True), ("absent", False)])
def test_the_ca_is_found_anywhere_in_a_big_bundle(tls_gateway, tls_files, admin_key_file, tmp_path, position, trusted):
    bundle = tmp_path / "bundle.pem"
    bundle.write_text(bundle_with(tls_files.ca_file.read_text(), position))
    assert bundle.read_text().count("BEGIN CERTIFICATE") > 100
    config = client_file(tmp_path, tls_gateway.url, key_file=admin_key_file)
    result = run_with(config, ["test"], env={"SSL_CERT_FILE": str(bundle)})
    if trusted:
        assert (result.status, result.stdout, result.stderr) == (0, "OK\n", "")
        assert tls_gateway.requests[0].auth_error is None
    else:
        failure = error_line("Failed", f"error sending request for url ({tls_gateway.url}/.holvane/rpc.admin)")
        assert (result.status, result.stdout, result.stderr) == (1, "", failure)
        assert tls_gateway.requests == []


@pytest.mark.parametrize("unreadable", ["absent.pem", ".", "damaged.pem"])
@pytest.mark.parametrize("with_directory", [False, True])
def test_an_unreadable_bundle_trusts_nothing(tls_gateway, tls_files, admin_key_file, tmp_path, unreadable,
                                            with_directory):
    # A damaged block anywhere makes the whole file unreadable, even with the CA intact in it.
    damaged = bundle_with(tls_files.ca_file.read_text(), "first")
    (tmp_path / "damaged.pem").write_text(damaged[:damaged.rindex("-----END")])
    env = {"SSL_CERT_FILE": str(tmp_path / unreadable)}
    if with_directory:  # the other source still counts on its own
        hashed = tmp_path / "hashed"
        hashed.mkdir()
        (hashed / "ca.pem").write_bytes(tls_files.ca_file.read_bytes())
        subprocess.run(["openssl", "rehash", str(hashed)], check=True, capture_output=True)
        env["SSL_CERT_DIR"] = str(hashed)
    config = client_file(tmp_path, tls_gateway.url, key_file=admin_key_file)
    result = run_with(config, ["test"], env=env)
    if with_directory:
        assert (result.status, result.stdout, result.stderr) == (0, "OK\n", "")
    else:
        failure = error_line("Failed", f"error sending request for url ({tls_gateway.url}/.holvane/rpc.admin)")
        assert (result.status, result.stdout, result.stderr) == (1, "", failure)
        assert tls_gateway.requests == []
