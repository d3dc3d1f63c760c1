"""pytest fixtures around the gateway double, for tests that drive the client against it.

Load with `pytest_plugins = ["gateway_fixtures"]` once tests/gateway is on sys.path.
"""
import pytest
from cryptography.hazmat.primitives import serialization
from cryptography.hazmat.primitives.asymmetric import ec

import gateway_double as gd


@pytest.fixture
def admin_key_file(tmp_path):
    """A fresh admin key as a PKCS#8 PEM file with mode 600, the form the client reads."""
    key = ec.generate_private_key(ec.SECP256R1())
    path = tmp_path / "admin.pem"
    path.write_bytes(key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                       serialization.NoEncryption()))
    path.chmod(0o600)
    return path


@pytest.fixture
def gateway(admin_key_file):
    """A running double over HTTP that trusts `admin_key_file`; see .script() and .requests."""
    with gd.GatewayDouble(admin_key_file) as running:
        yield running


@pytest.fixture
def tls_files(tmp_path):
    """A throwaway CA and server certificate; point SSL_CERT_FILE at .ca_file to trust it."""
    directory = tmp_path / "tls"
    directory.mkdir()
    return gd.make_tls_files(directory)


@pytest.fixture
def tls_gateway(admin_key_file, tls_files):
    """The double over HTTPS with the certificate of `tls_files`."""
    with gd.GatewayDouble(admin_key_file, tls=tls_files) as running:
        yield running
