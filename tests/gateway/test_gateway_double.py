"""Self-tests of the gateway double: its signature check against signatures made here, its
methods, its scripting and recording, HTTPS and the command-line form."""
import base64
import email.utils
import hashlib
import http.client
import json
import os
import ssl
import subprocess
import sys
import time
from pathlib import Path

import pytest
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.hazmat.primitives.asymmetric.utils import decode_dss_signature

sys.path.insert(0, str(Path(__file__).resolve().parent))
import gateway_double as gd  # noqa: E402


def signed_headers(key, body: bytes, *, now=None, created=None, covered=("date", "content-digest"), keyid=None):
    """Headers of an admin request signed the way the client signs it."""
    now = time.time() if now is None else now
    created = int(now) if created is None else created
    keyid = gd.key_id(key.public_key()) if keyid is None else keyid
    date = email.utils.formatdate(now, usegmt=True)
    digest = "sha-256=:" + base64.b64encode(hashlib.sha256(body).digest()).decode() + ":"
    params = ("(" + " ".join(f'"{c}"' for c in covered) + ")"
              + f';created={created};alg="ecdsa-p256-sha256";keyid="{keyid}"')
    values = {"date": date, "content-digest": digest}
    base = "\n".join([f'"{c}": {values[c]}' for c in covered] + ['"@signature-params": ' + params])
    r, s = decode_dss_signature(key.sign(base.encode(), ec.ECDSA(hashes.SHA256())))
    signature = base64.b64encode(r.to_bytes(32, "big") + s.to_bytes(32, "big")).decode()
    return [("content-type", "application/json"), ("accept", "application/json"), ("date", date),
            ("content-digest", digest), ("signature-input", "sig=" + params), ("signature", f"sig=:{signature}:")]


def envelope(method, params, request_id=1) -> bytes:
    return json.dumps({"jsonrpc": "2.0", "id": request_id, "method": method, "params": params},
                      separators=(",", ":")).encode()


@pytest.fixture
def admin_key():
    return ec.generate_private_key(ec.SECP256R1())


@pytest.fixture
def double(admin_key):
    with gd.GatewayDouble(admin_key.public_key()) as running:
        yield running


def post(double, body: bytes, headers, path=gd.ADMIN_PATH, context=None):
    if double.url.startswith("https"):
        connection = http.client.HTTPSConnection("127.0.0.1", double.port, timeout=10, context=context)
    else:
        connection = http.client.HTTPConnection("127.0.0.1", double.port, timeout=10)
    try:
        connection.putrequest("POST", path, skip_accept_encoding=True)
        for name, value in headers:
            connection.putheader(name, value)
        connection.putheader("content-length", str(len(body)))
        connection.endheaders(body)
        response = connection.getresponse()
        return response.status, response.getheaders(), response.read()
    finally:
        connection.close()


def call(double, key, method, params):
    body = envelope(method, params)
    status, _, payload = post(double, body, signed_headers(key, body))
    assert status == 200, payload
    return json.loads(payload)


def test_key_id_is_base64_sha256_of_compressed_point(admin_key):
    numbers = admin_key.public_key().public_numbers()
    point = bytes([2 + (numbers.y & 1)]) + numbers.x.to_bytes(32, "big")
    assert gd.key_id(admin_key.public_key()) == base64.b64encode(hashlib.sha256(point).digest()).decode()
    assert len(gd.key_id(admin_key.public_key())) == 44


def test_accepts_a_sound_signature_and_records_the_raw_request(double, admin_key):
    body = envelope("admin.test", {})
    status, _, payload = post(double, body, signed_headers(admin_key, body))
    assert (status, json.loads(payload)) == (200, {"jsonrpc": "2.0", "id": 1, "result": {}})
    [request] = double.requests
    assert request.request_line == "POST /.holvane/rpc.admin HTTP/1.1"
    assert request.header_names == ["Host", "content-type", "accept", "date", "content-digest",
                                    "signature-input", "signature", "content-length"]
    assert request.body == body
    assert request.auth_error is None


def _stale(key, body):
    return signed_headers(key, body, now=time.time() - 301)


@pytest.mark.parametrize("tamper, reason", [
    (lambda key, body, other: (signed_headers(other, body), body), "unknown keyid"),
    (lambda key, body, other: (signed_headers(other, body, keyid=gd.key_id(key.public_key())), body),
     "signature does not verify"),
    (lambda key, body, other: (_stale(key, body), body), "date too far from now"),
    (lambda key, body, other: (signed_headers(key, body, created=int(time.time()) - 301), body),
     "created too far from now"),
    (lambda key, body, other: (signed_headers(key, body), body.replace(b"{}", b"[]")),
     "content-digest does not match the body"),
    (lambda key, body, other: (signed_headers(key, body, covered=("content-digest", "date")), body),
     "covered components are not date and content-digest"),
    (lambda key, body, other: ([h for h in signed_headers(key, body) if h[0] != "signature"], body),
     "missing signature header"),
    (lambda key, body, other: ([(n, v.replace("sig=", "other=")) if n == "signature" else (n, v)
                                for n, v in signed_headers(key, body)], body), "no signature labelled sig"),
    (lambda key, body, other: ([(n, v + "x") if n == "date" else (n, v)
                                for n, v in signed_headers(key, body)], body), "date is not one IMF-fixdate"),
])
def test_refuses_unsound_signatures_with_401(double, admin_key, tamper, reason):
    other_key = ec.generate_private_key(ec.SECP256R1())
    headers, body = tamper(admin_key, envelope("admin.test", {}), other_key)
    status, _, _ = post(double, body, headers)
    assert status == 401
    assert double.requests[-1].auth_error == reason


def test_reads_the_key_from_a_private_or_public_pem_file(tmp_path, admin_key):
    private_file = tmp_path / "admin.pem"
    private_file.write_bytes(admin_key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                                     serialization.NoEncryption()))
    public_file = tmp_path / "admin.pub"
    public_file.write_bytes(admin_key.public_key().public_bytes(serialization.Encoding.PEM,
                                                                serialization.PublicFormat.SubjectPublicKeyInfo))
    body = envelope("admin.test", {})
    for path in (private_file, public_file):
        with gd.GatewayDouble(path) as running:
            assert post(running, body, signed_headers(admin_key, body))[0] == 200
    with gd.GatewayDouble(tmp_path / "not-yet-there.pem") as running:
        assert post(running, body, signed_headers(admin_key, body))[0] == 401
        private_file.rename(tmp_path / "not-yet-there.pem")
        assert post(running, body, signed_headers(admin_key, body))[0] == 200


def test_admin_methods_change_the_store(double, admin_key):
    def ok(method, params):
        reply = call(double, admin_key, method, params)
        assert "error" not in reply, reply
        return reply["result"]

    assert ok("admin.group.create", {"group": "ops"}) is None
    assert ok("admin.user.create", {"password": "", "user": "robot"}) is None
    assert ok("admin.user.create", {"password": "pw", "user": "bob"}) is None
    assert ok("admin.group.add_user", {"group": "ops", "user": "bob"}) is None
    assert ok("admin.group.list", None) == [{"name": "admins", "users": ["admin"]}, {"name": "ops", "users": ["bob"]}]
    users = {u["login"]: u for u in ok("admin.user.list", None)}
    assert (users["robot"]["kind"], users["bob"]["kind"], users["bob"]["groups"]) == ("svc", "reg", ["ops"])
    assert ok("admin.invalidate", {"user": "bob"}) is None
    assert ok("admin.user.set_password", {"password": "new", "user": "bob"}) is None
    assert double.store.users["bob"].active == 0 and double.store.users["bob"].password == "new"
    token = ok("admin.user.issue_app_token", {"apps": ["wiki.example.test"], "exp": 86400, "user": "bob"})
    assert abs(token["exp"] - (time.time() + 86400)) < 5 and token["token"]
    assert ok("admin.group.remove_user", {"group": "ops", "user": "bob"}) is None
    assert ok("admin.user.delete", {"user": "bob"}) is None
    assert ok("admin.group.delete", {"group": "ops"}) is None
    assert [a["name"] for a in ok("admin.app.list", None)] == ["wiki", "metrics"]
    assert ok("admin.test", {}) == {}


@pytest.mark.parametrize("method, params, error", [
    ("admin.nothing", None, {"code": -32601, "message": "Method not found"}),
    ("admin.group.create", {"group": "admins"}, {"code": -32003, "message": "Group 'admins' already exists"}),
    ("admin.group.delete", {"group": "nope"}, {"code": -32002, "message": "Group 'nope' does not exist"}),
    ("admin.group.add_user", {"group": "admins", "user": "ghost"},
     {"code": -32001, "message": "User 'ghost' does not exist"}),
    ("admin.user.create", {"user": "x"}, {"code": -32602, "message": "Invalid params"}),
    ("admin.user.list", {}, {"code": -32602, "message": "Invalid params"}),
    ("admin.test", None, {"code": -32602, "message": "Invalid params"}),
    ("admin.user.issue_app_token", {"apps": ["nowhere"], "exp": None, "user": "admin"},
     {"code": -32007, "message": "Unknown app host 'nowhere'"}),
    ("admin.user.issue_app_token", {"apps": ["wiki.example.test"], "exp": 2 ** 64 - 1, "user": "admin"},
     {"code": -32008, "message": "Expiration time is out of range"}),
])
def test_refused_calls_answer_json_rpc_errors(double, admin_key, method, params, error):
    assert call(double, admin_key, method, params) == {"jsonrpc": "2.0", "id": 1, "error": error}


def test_scripted_replies_come_in_order_then_the_store_answers(double, admin_key):
    double.script(gd.Reply(status=204), gd.Reply.error(-32000), gd.Reply(body="not json"))
    double.script(gd.Reply.redirect("/elsewhere"), times=2)
    body = envelope("admin.test", {})
    answers = [post(double, body, signed_headers(admin_key, body)) for _ in range(6)]
    assert [status for status, _, _ in answers] == [204, 200, 200, 307, 307, 200]
    assert json.loads(answers[1][2]) == {"jsonrpc": "2.0", "id": 1, "error": {"code": -32000}}
    assert answers[2][2] == b"not json"
    assert dict(answers[3][1])["Location"] == "/elsewhere"
    assert json.loads(answers[5][2])["result"] == {}
    assert len(double.requests) == 6


def test_scripted_delay_and_drop(double, admin_key):
    double.script(gd.Reply.result({}, delay=0.3), gd.Reply(drop=True))
    body = envelope("admin.test", {})
    started = time.monotonic()
    assert post(double, body, signed_headers(admin_key, body))[0] == 200
    assert time.monotonic() - started >= 0.3
    with pytest.raises((http.client.RemoteDisconnected, ConnectionError)):
        post(double, body, signed_headers(admin_key, body))


def test_keeps_a_connection_across_requests_until_told_to_close_it(double, admin_key):
    double.script(gd.Reply.result({}), gd.Reply.result({}, close=True))
    body = envelope("admin.test", {})
    connection = http.client.HTTPConnection("127.0.0.1", double.port, timeout=10)
    try:
        for _ in range(2):
            connection.request("POST", gd.ADMIN_PATH, body, dict(signed_headers(admin_key, body)))
            response = connection.getresponse()
            assert (response.status, response.getheader("Connection")) == (200, None)
            response.read()
        # The second reply ended the connection without saying so.
        assert connection.sock.recv(1) == b""
    finally:
        connection.close()
    assert post(double, body, signed_headers(admin_key, body))[0] == 200
    ports = [request.client_port for request in double.requests]
    assert ports[0] == ports[1] != ports[2]
    assert double.connections == 2


def test_scripted_replies_can_act_break_their_body_echo_the_id_and_send_a_stray(double, admin_key):
    create = envelope("admin.group.create", {"group": "g"})
    double.script(gd.Reply(act=True, cut=5))
    with pytest.raises(http.client.IncompleteRead):
        post(double, create, signed_headers(admin_key, create))
    assert "g" in double.store.groups  # carried out before the broken answer

    test = envelope("admin.test", {}, request_id=9)
    stray = {"jsonrpc": "2.0", "id": gd.REQUEST_ID, "result": "again"}
    # Late enough that the client's buffered read of the answer cannot take the stray along.
    double.script(gd.Reply.result({}, stray=stray, stray_after=0.3))
    connection = http.client.HTTPConnection("127.0.0.1", double.port, timeout=10)
    try:
        connection.request("POST", gd.ADMIN_PATH, test, dict(signed_headers(admin_key, test)))
        assert json.loads(connection.getresponse().read()) == {"jsonrpc": "2.0", "id": 9, "result": {}}
        extra = b""
        while not extra.endswith(b'"result":"again"}'):
            extra += connection.sock.recv(4096)
        assert extra.startswith(b"HTTP/1.1 200 ") and b'{"jsonrpc":"2.0","id":9,' in extra
    finally:
        connection.close()


def test_plain_rpc_path_is_unsigned_and_other_paths_are_not_found(double):
    status, _, payload = post(double, envelope("test", {}), [], path=gd.PLAIN_PATH)
    assert (status, json.loads(payload)["error"]["code"]) == (200, -32601)
    assert double.requests[0].auth_error is None
    assert post(double, b"{}", [], path="/other")[0] == 404


def test_serves_https_with_a_throwaway_ca(tmp_path, admin_key):
    files = gd.make_tls_files(tmp_path)
    with gd.GatewayDouble(admin_key.public_key(), tls=files) as running:
        assert running.url.startswith("https://127.0.0.1:")
        body = envelope("admin.test", {})
        trusted = ssl.create_default_context(cafile=str(files.ca_file))
        assert post(running, body, signed_headers(admin_key, body), context=trusted)[0] == 200
        with pytest.raises(ssl.SSLError):
            post(running, body, signed_headers(admin_key, body), context=ssl.create_default_context())


def test_command_line_prints_its_url_and_stops_on_sigterm(tmp_path, admin_key):
    key_file = tmp_path / "admin.pem"
    key_file.write_bytes(admin_key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                                 serialization.NoEncryption()))
    process = subprocess.Popen([sys.executable, gd.__file__, "--key-file", str(key_file)],
                               stdout=subprocess.PIPE, text=True, env={**os.environ, "PYTHONDONTWRITEBYTECODE": "1"})
    try:
        url = process.stdout.readline().strip()
        assert url.startswith("http://127.0.0.1:")
        port = int(url.rsplit(":", 1)[1])
        connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
        body = envelope("admin.test", {})
        connection.request("POST", gd.ADMIN_PATH, body, dict(signed_headers(admin_key, body)))
        assert connection.getresponse().status == 200
        connection.close()
    finally:
        process.terminate()
        assert process.wait(timeout=10) == 0
