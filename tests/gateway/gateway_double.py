"""A stand-in for the holvane gateway's admin interface, for tests and the local demo.

It serves the admin JSON-RPC methods on POST /.holvane/rpc.admin over an in-memory store,
checks every admin request's HTTP message signature on its own (it shares no code with the
client), records each raw request, and can be scripted per test to answer with a given status,
body, delay, redirect or a dropped connection. It listens on 127.0.0.1 (or another loopback
address given to it) only.

As a program:
    /usr/bin/python3 tests/gateway/gateway_double.py --key-file PATH [--port 0]
                     [--tls-cert CERT --tls-key KEY]
prints its URL on the first line of standard output and serves until interrupted.
"""
from __future__ import annotations

import argparse
import base64
import datetime as dt
import email.utils
import hashlib
import http.server
import ipaddress
import json
import re
import secrets
import select
import signal
import socket
import ssl
import sys
import threading
import time
from collections import deque
from dataclasses import dataclass, field
from pathlib import Path

from cryptography import x509
from cryptography.exceptions import InvalidSignature
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.hazmat.primitives.asymmetric.utils import encode_dss_signature
from cryptography.x509.oid import NameOID

ADMIN_PATH = "/.holvane/rpc.admin"
PLAIN_PATH = "/.holvane/rpc"
MAX_TIME_DIFF = 300  # seconds a signature's created and date may lie from now
SIGNATURE_LABEL = "sig"
COVERED = ["date", "content-digest"]
ALGORITHM = "ecdsa-p256-sha256"

# ---------------------------------------------------------------------------------------------
# Keys and signature verification


def load_public_key(path) -> ec.EllipticCurvePublicKey:
    """The P-256 public key in a PEM file holding either the public or the private key."""
    data = Path(path).read_bytes()
    try:
        key = serialization.load_pem_private_key(data, password=None).public_key()
    except (ValueError, TypeError):
        key = serialization.load_pem_public_key(data)
    if not isinstance(key, ec.EllipticCurvePublicKey) or not isinstance(key.curve, ec.SECP256R1):
        raise ValueError(f"{path}: not a P-256 key")
    return key


def key_id(public_key: ec.EllipticCurvePublicKey) -> str:
    """Base64 of SHA-256 over the 33-byte compressed point."""
    point = public_key.public_bytes(serialization.Encoding.X962, serialization.PublicFormat.CompressedPoint)
    return base64.b64encode(hashlib.sha256(point).digest()).decode()


class SfParser:
    """Just enough of RFC 8941 structured fields for Signature-Input, Signature and
    Content-Digest: dictionaries of items or inner lists, with parameters."""

    TOKEN = re.compile(r"[A-Za-z*][A-Za-z0-9:/!#$%&'*+\-.^_`|~]*")
    KEY = re.compile(r"[a-z*][a-z0-9_\-.*]*")
    INTEGER = re.compile(r"-?[0-9]{1,15}")

    def __init__(self, text: str):
        self.text = text
        self.pos = 0

    def fail(self, what):
        raise ValueError(f"bad structured field at {self.pos}: {what}")

    def peek(self):
        return self.text[self.pos] if self.pos < len(self.text) else ""

    def skip(self, chars=" "):
        while self.peek() and self.peek() in chars:
            self.pos += 1

    def expect(self, char):
        if self.peek() != char:
            self.fail(f"expected {char!r}")
        self.pos += 1

    def match(self, pattern):
        found = pattern.match(self.text, self.pos)
        if not found:
            self.fail(pattern.pattern)
        self.pos = found.end()
        return found.group()

    def dictionary(self) -> dict:
        members = {}
        self.skip()
        while True:
            key = self.match(self.KEY)
            if self.peek() == "=":
                self.pos += 1
                value = self.inner_list() if self.peek() == "(" else self.bare_item()
            else:
                value = True
            members[key] = (value, self.parameters())
            self.skip(" \t")
            if not self.peek():
                return members
            self.expect(",")
            self.skip(" \t")
            if not self.peek():
                self.fail("trailing comma")

    def inner_list(self):
        self.expect("(")
        items = []
        while True:
            self.skip()
            if self.peek() == ")":
                self.pos += 1
                return items
            items.append((self.bare_item(), self.parameters()))
            if self.peek() not in (" ", ")"):
                self.fail("expected space or ')'")

    def parameters(self) -> dict:
        params = {}
        while self.peek() == ";":
            self.pos += 1
            self.skip()
            key = self.match(self.KEY)
            value = True
            if self.peek() == "=":
                self.pos += 1
                value = self.bare_item()
            params[key] = value
        return params

    def bare_item(self):
        char = self.peek()
        if char == '"':
            self.pos += 1
            out = []
            while True:
                char = self.peek()
                if not char:
                    self.fail("unterminated string")
                self.pos += 1
                if char == '"':
                    return "".join(out)
                if char == "\\":
                    escaped = self.peek()
                    if escaped not in ('"', "\\"):
                        self.fail("bad escape")
                    self.pos += 1
                    char = escaped
                elif not (" " <= char <= "~"):
                    self.fail("bad string character")
                out.append(char)
        if char == ":":
            self.pos += 1
            end = self.text.find(":", self.pos)
            if end < 0:
                self.fail("unterminated byte sequence")
            raw = self.text[self.pos:end]
            self.pos = end + 1
            return base64.b64decode(raw, validate=True)
        if char == "?":
            self.pos += 1
            flag = self.peek()
            if flag not in ("0", "1"):
                self.fail("bad boolean")
            self.pos += 1
            return flag == "1"
        if char == "-" or char.isdigit():
            return int(self.match(self.INTEGER))
        return self.match(self.TOKEN)


def serialise_params(components: list[str], params: dict) -> str:
    def item(value):
        if isinstance(value, bool):
            return "?1" if value else "?0"
        if isinstance(value, int):
            return str(value)
        return '"' + value.replace("\\", "\\\\").replace('"', '\\"') + '"'

    text = "(" + " ".join(item(name) for name in components) + ")"
    return text + "".join(f";{key}={item(value)}" for key, value in params.items())


IMF_FIXDATE = re.compile(
    r"(Mon|Tue|Wed|Thu|Fri|Sat|Sun), [0-9]{2} (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
    r"[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2} GMT")


def verify_signature(headers, body: bytes, public_key, now: float | None = None,
                     max_time_diff: int = MAX_TIME_DIFF) -> str | None:
    """Checks an admin request; returns None when it is sound, else why it is not.

    `headers` is the list of (name, value) pairs as received.
    """
    now = time.time() if now is None else now
    fields: dict[str, list[str]] = {}
    for name, value in headers:
        fields.setdefault(name.lower(), []).append(value.strip(" \t"))

    def combined(name):
        return ", ".join(fields[name]) if name in fields else None

    for name in ("date", "content-digest", "signature-input", "signature"):
        if name not in fields:
            return f"missing {name} header"
    if len(fields["date"]) != 1 or not IMF_FIXDATE.fullmatch(fields["date"][0]):
        return "date is not one IMF-fixdate"
    date = email.utils.parsedate_to_datetime(fields["date"][0]).timestamp()
    if abs(now - date) > max_time_diff:
        return "date too far from now"
    try:
        digests = SfParser(combined("content-digest")).dictionary()
        inputs = SfParser(combined("signature-input")).dictionary()
        signatures = SfParser(combined("signature")).dictionary()
    except ValueError as error:
        return str(error)
    if "sha-256" not in digests or digests["sha-256"][0] != hashlib.sha256(body).digest():
        return "content-digest does not match the body"
    if SIGNATURE_LABEL not in inputs or SIGNATURE_LABEL not in signatures:
        return "no signature labelled sig"
    covered, params = inputs[SIGNATURE_LABEL]
    if not isinstance(covered, list) or [name for name, _ in covered] != COVERED or any(p for _, p in covered):
        return "covered components are not date and content-digest"
    if set(params) != {"created", "alg", "keyid"}:
        return "unexpected signature parameters"
    if params["alg"] != ALGORITHM:
        return "wrong alg"
    if params["keyid"] != key_id(public_key):
        return "unknown keyid"
    if not isinstance(params["created"], int) or isinstance(params["created"], bool) \
            or abs(now - params["created"]) > max_time_diff:
        return "created too far from now"
    signature = signatures[SIGNATURE_LABEL][0]
    if not isinstance(signature, bytes) or len(signature) != 64:
        return "signature is not 64 bytes"
    lines = [f'"{name}": {combined(name)}' for name in COVERED]
    lines.append('"@signature-params": ' + serialise_params(COVERED, params))
    base = "\n".join(lines).encode()
    der = encode_dss_signature(int.from_bytes(signature[:32], "big"), int.from_bytes(signature[32:], "big"))
    try:
        public_key.verify(der, base, ec.ECDSA(hashes.SHA256()))
    except InvalidSignature:
        return "signature does not verify"
    return None


# ---------------------------------------------------------------------------------------------
# The admin methods over an in-memory store


class RpcFault(Exception):
    def __init__(self, code: int, message: str):
        super().__init__(message)
        self.code = code
        self.message = message


def _invalid_params():
    return RpcFault(-32602, "Invalid params")


def _object(params, **kinds):
    """The members of a params object that has exactly the members `kinds` with their types."""
    if not isinstance(params, dict) or set(params) != set(kinds):
        raise _invalid_params()
    for name, kind in kinds.items():
        if not isinstance(params[name], kind) or isinstance(params[name], bool) and kind is not bool:
            raise _invalid_params()
    return params


def _null(params):
    if params is not None:
        raise _invalid_params()


NANOS = 1_000_000_000


@dataclass
class User:
    kind: str  # "reg" or "svc"
    password: str
    active: int = 1
    created: int = field(default_factory=lambda: time.time_ns())
    last_login: int = 0


class Store:
    """Users, groups, apps and issued tokens, with a few to start from."""

    def __init__(self):
        self.lock = threading.Lock()
        self.users: dict[str, User] = {"admin": User("reg", "admin-password", created=1_700_000_000 * NANOS,
                                                     last_login=1_700_000_600 * NANOS)}
        self.groups: dict[str, list[str]] = {"admins": ["admin"]}
        self.apps = [
            {"name": "wiki", "display_name": "Wiki", "has_icon": True, "allow_tokens": True,
             "url": "http://127.0.0.1:9001/", "hosts": ["wiki.example.test"], "allow_groups": ["admins"],
             "hidden": False},
            {"name": "metrics", "display_name": "Metrics", "has_icon": False, "allow_tokens": False,
             "url": "http://127.0.0.1:9002/", "hosts": ["metrics.example.test", "m.example.test"],
             "allow_groups": [], "hidden": True},
        ]
        self.tokens: list[dict] = []

    def _user(self, login):
        if login not in self.users:
            raise RpcFault(-32001, f"User '{login}' does not exist")
        return self.users[login]

    def _group(self, name):
        if name not in self.groups:
            raise RpcFault(-32002, f"Group '{name}' does not exist")
        return self.groups[name]

    def call(self, method: str, params):
        handler = self.METHODS.get(method)
        if handler is None:
            raise RpcFault(-32601, "Method not found")
        with self.lock:
            return handler(self, params)

    def test(self, params):
        _object(params)
        return {}

    def app_list(self, params):
        _null(params)
        return self.apps

    def group_list(self, params):
        _null(params)
        return [{"name": name, "users": list(users)} for name, users in self.groups.items()]

    def group_create(self, params):
        name = _object(params, group=str)["group"]
        if name in self.groups:
            raise RpcFault(-32003, f"Group '{name}' already exists")
        self.groups[name] = []

    def group_delete(self, params):
        name = _object(params, group=str)["group"]
        self._group(name)
        del self.groups[name]

    def group_add_user(self, params):
        p = _object(params, group=str, user=str)
        members = self._group(p["group"])
        self._user(p["user"])
        if p["user"] in members:
            raise RpcFault(-32004, f"User '{p['user']}' is already in group '{p['group']}'")
        members.append(p["user"])

    def group_remove_user(self, params):
        p = _object(params, group=str, user=str)
        members = self._group(p["group"])
        if p["user"] not in members:
            raise RpcFault(-32005, f"User '{p['user']}' is not in group '{p['group']}'")
        members.remove(p["user"])

    def user_list(self, params):
        _null(params)
        return [{"login": login, "active": user.active, "kind": user.kind, "created": user.created,
                 "last_login": user.last_login,
                 "groups": [name for name, members in self.groups.items() if login in members]}
                for login, user in self.users.items()]

    def user_create(self, params):
        p = _object(params, password=str, user=str)
        if not p["user"]:
            raise _invalid_params()
        if p["user"] in self.users:
            raise RpcFault(-32006, f"User '{p['user']}' already exists")
        # A service account has no password and logs in with tokens only.
        self.users[p["user"]] = User("svc" if p["password"] == "" else "reg", p["password"])

    def user_delete(self, params):
        login = _object(params, user=str)["user"]
        self._user(login)
        del self.users[login]
        for members in self.groups.values():
            if login in members:
                members.remove(login)

    def user_set_password(self, params):
        p = _object(params, password=str, user=str)
        self._user(p["user"]).password = p["password"]

    def invalidate(self, params):
        self._user(_object(params, user=str)["user"]).active = 0

    def user_issue_app_token(self, params):
        p = _object(params, apps=list, exp=(int, type(None)), user=str)
        self._user(p["user"])
        hosts = {host for app in self.apps for host in app["hosts"]}
        if not p["apps"] or not all(isinstance(host, str) for host in p["apps"]):
            raise _invalid_params()
        for host in p["apps"]:
            if host not in hosts:
                raise RpcFault(-32007, f"Unknown app host '{host}'")
        lifetime = 30 * 86400 if p["exp"] is None else p["exp"]
        if lifetime < 0 or int(time.time()) + lifetime >= 2 ** 64:
            raise RpcFault(-32008, "Expiration time is out of range")
        token = {"token": secrets.token_urlsafe(24), "exp": int(time.time()) + lifetime}
        self.tokens.append({"user": p["user"], "apps": list(p["apps"]), **token})
        return token

    METHODS = {
        "admin.test": test,
        "admin.app.list": app_list,
        "admin.group.list": group_list,
        "admin.group.create": group_create,
        "admin.group.delete": group_delete,
        "admin.group.add_user": group_add_user,
        "admin.group.remove_user": group_remove_user,
        "admin.user.list": user_list,
        "admin.user.create": user_create,
        "admin.user.delete": user_delete,
        "admin.user.set_password": user_set_password,
        "admin.invalidate": invalidate,
        "admin.user.issue_app_token": user_issue_app_token,
    }


# ---------------------------------------------------------------------------------------------
# Recording, scripting and serving


@dataclass
class RecordedRequest:
    request_line: str
    method: str
    target: str
    headers: list[tuple[str, str]]  # as received: names in their case, in their order
    body: bytes
    auth_error: str | None  # why the signature check failed; None when it passed or was not made
    client_port: int = 0  # the client's end of the connection that carried it
    # When it arrived whole and when its answer had been sent (time.monotonic()); None until then.
    arrived: float = 0.0
    finished: float | None = None

    @property
    def header_names(self) -> list[str]:
        return [name for name, _ in self.headers]

    def header(self, name: str) -> str | None:
        for key, value in self.headers:
            if key.lower() == name.lower():
                return value
        return None

    def json(self):
        return json.loads(self.body)


# In a scripted body, the id of the request being answered, as a gateway sets it.
REQUEST_ID = object()


@dataclass
class Reply:
    """A scripted answer that replaces the store's for the next request(s)."""
    status: int = 200
    body: bytes | str | dict | list | None = b""  # dict or list: sent as JSON
    headers: list[tuple[str, str]] = field(default_factory=list)
    delay: float = 0.0  # seconds to wait before answering
    drop: bool = False  # close the connection without answering
    close: bool = False  # close the connection after answering, without saying so in the reply
    date: str | None = None  # the Date field instead of the double's clock, as for a skewed gateway
    # The store carries the request out first; its answer is the body unless one is given.
    act: bool = False
    # Only this many bytes of the body go out (the head announces them all), then the
    # connection closes, or, with `stall`, stays silent that many seconds first.
    cut: int | None = None
    stall: float = 0.0
    # A further whole reply with this body, sent on the same connection `stray_after` seconds
    # after the answer (None: once the client's next request begins to arrive), as a confused
    # gateway or a middlebox might.
    stray: bytes | str | dict | list | None = None
    stray_after: float | None = 0.0
    # Seconds to keep the connection open and unread after answering, whatever the reply said
    # (a "Connection: close" included), before closing it.
    hold: float = 0.0
    # Only for a request whose body holds this text (None: any request), so that one request
    # among several in flight at once can be picked out.
    when: str | None = None

    @classmethod
    def result(cls, result, *, id=REQUEST_ID, **kwargs):  # noqa: A002 - the member's name
        return cls(body={"jsonrpc": "2.0", "id": id, "result": result}, **kwargs)

    @classmethod
    def error(cls, code, message=None, *, id=REQUEST_ID, **kwargs):  # noqa: A002 - the member's name
        error = {"code": code} if message is None else {"code": code, "message": message}
        return cls(body={"jsonrpc": "2.0", "id": id, "error": error}, **kwargs)

    @classmethod
    def overloaded(cls, retry_after: str | None = "1", status=429, **kwargs):
        """The gateway turning the request away unread, asking to come back after `retry_after`."""
        headers = [] if retry_after is None else [("Retry-After", retry_after)]
        return cls(status=status, body=b"overloaded\n", headers=headers, **kwargs)

    @classmethod
    def redirect(cls, location, status=307, **kwargs):
        return cls(status=status, headers=[("Location", location)], **kwargs)

    def payload(self, request_id=1) -> bytes:
        return _encode(self.body, request_id)

    def stray_payload(self, request_id=1) -> bytes:
        return _encode(self.stray, request_id)


def _encode(body, request_id) -> bytes:
    if isinstance(body, dict):
        body = {key: request_id if value is REQUEST_ID else value for key, value in body.items()}
    if isinstance(body, (dict, list)):
        return json.dumps(body, separators=(",", ":")).encode()
    if isinstance(body, str):
        return body.encode()
    return body or b""


def _request_id(body: bytes):
    try:
        envelope = json.loads(body)
    except (ValueError, UnicodeDecodeError):
        return None
    return envelope.get("id") if isinstance(envelope, dict) else None


@dataclass
class TlsFiles:
    ca_file: Path
    cert_file: Path
    key_file: Path


def make_tls_files(directory) -> TlsFiles:
    """A throwaway CA and a server certificate for 127.0.0.1 and localhost signed by it."""
    directory = Path(directory)
    now = dt.datetime.now(dt.timezone.utc)

    def certificate(subject, issuer, public_key, signing_key, extensions):
        builder = (x509.CertificateBuilder().subject_name(subject).issuer_name(issuer)
                   .public_key(public_key).serial_number(x509.random_serial_number())
                   .not_valid_before(now - dt.timedelta(minutes=5)).not_valid_after(now + dt.timedelta(days=90)))
        for extension, critical in extensions:
            builder = builder.add_extension(extension, critical=critical)
        return builder.sign(signing_key, hashes.SHA256())

    ca_key = ec.generate_private_key(ec.SECP256R1())
    ca_name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "gateway double test CA")])
    ca_cert = certificate(ca_name, ca_name, ca_key.public_key(), ca_key, [
        (x509.BasicConstraints(ca=True, path_length=0), True),
        (x509.KeyUsage(digital_signature=True, key_cert_sign=True, crl_sign=True, content_commitment=False,
                       key_encipherment=False, data_encipherment=False, key_agreement=False,
                       encipher_only=False, decipher_only=False), True),
    ])
    server_key = ec.generate_private_key(ec.SECP256R1())
    server_name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "localhost")])
    server_cert = certificate(server_name, ca_name, server_key.public_key(), ca_key, [
        (x509.SubjectAlternativeName([x509.DNSName("localhost"),
                                      x509.IPAddress(ipaddress.ip_address("127.0.0.1"))]), False),
        (x509.BasicConstraints(ca=False, path_length=None), True),
        (x509.ExtendedKeyUsage([x509.oid.ExtendedKeyUsageOID.SERVER_AUTH]), False),
    ])
    files = TlsFiles(directory / "ca.pem", directory / "server.pem", directory / "server.key")
    files.ca_file.write_bytes(ca_cert.public_bytes(serialization.Encoding.PEM))
    files.cert_file.write_bytes(server_cert.public_bytes(serialization.Encoding.PEM))
    files.key_file.write_bytes(server_key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                                        serialization.NoEncryption()))
    files.key_file.chmod(0o600)
    return files


class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    timeout = 30  # a silent client must not hold a thread for ever
    server: "_Server"

    def setup(self):
        super().setup()
        # Each reply goes out whole at once, as a real server sends it, never held back by
        # Nagle's algorithm until the client acknowledges its first part.
        self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        if isinstance(self.connection, ssl.SSLSocket):
            # A slow peer: the time before the handshake counts against the client's time-out.
            if self.server.double.handshake_delay:
                self.server.double.stopping.wait(self.server.double.handshake_delay)
            self.connection.do_handshake()
        self.server.double.count_connection()

    def log_message(self, format, *args):  # noqa: A002 - the base class's name
        pass

    def do_POST(self):
        double = self.server.double
        length = self.headers.get("Content-Length")
        if length is None or not length.isdigit():
            self._send(411, b"length required\n", "text/plain")
            return
        body = self.rfile.read(int(length))
        auth_error = double.check(list(self.headers.items()), body) if self.path == ADMIN_PATH else None
        self._recorded = RecordedRequest(self.requestline, self.command, self.path, list(self.headers.items()),
                                         body, auth_error, self.client_address[1], time.monotonic())
        double.record(self._recorded)
        try:
            self._answer(double, body, auth_error)
        finally:
            self._stamp_finished()

    def _stamp_finished(self):
        # Before the answer's bytes go out, so that a client's next request always arrives after it.
        recorded = getattr(self, "_recorded", None)
        if recorded is not None and recorded.finished is None:
            recorded.finished = time.monotonic()

    def _answer(self, double, body, auth_error):
        scripted = double.next_reply(body)
        if scripted is not None:
            self._send_scripted(scripted, body)
        elif self.path == ADMIN_PATH and auth_error is not None:
            self._send(401, f"signature check failed: {auth_error}\n".encode(), "text/plain")
        elif self.path in (ADMIN_PATH, PLAIN_PATH):
            self._send(200, double.answer(body, admin=self.path == ADMIN_PATH), "application/json")
        else:
            self._send(404, b"not found\n", "text/plain")

    def do_GET(self):
        self._send(405, b"method not allowed\n", "text/plain")

    def _send_scripted(self, reply: Reply, request_body: bytes = b""):
        double = self.server.double
        request_id = _request_id(request_body)
        payload = reply.payload(request_id)
        if reply.act:
            answer = double.answer(request_body, admin=self.path == ADMIN_PATH)
            payload = payload or answer
        if reply.delay and double.stopping.wait(reply.delay):
            self.close_connection = True
            return
        if reply.drop:
            self.close_connection = True
            return
        if reply.cut is not None:
            self._send(reply.status, payload, "application/json", reply.headers, date=reply.date,
                       cut=reply.cut)
            if reply.stall:
                double.stopping.wait(reply.stall)
            self.close_connection = True
            return
        self._send(reply.status, payload, "application/json", reply.headers, date=reply.date)
        if reply.stray is not None:
            if reply.stray_after is None:
                select.select([self.connection], [], [], self.timeout)
            elif reply.stray_after:
                double.stopping.wait(reply.stray_after)
            self._send(200, reply.stray_payload(request_id), "application/json")
        if reply.hold:
            double.stopping.wait(reply.hold)
            self.close_connection = True
        if reply.close:
            self.close_connection = True

    def _send(self, status, payload: bytes, content_type, extra_headers=(), date=None, cut=None):
        if date is None:
            self.send_response(status)
        else:
            self.send_response_only(status)
            self.send_header("Server", self.version_string())
            self.send_header("Date", date)
        self.send_header("Content-Type", content_type)
        for name, value in extra_headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(payload)))
        # The head and the body in one write.
        self._headers_buffer.append(b"\r\n" + (payload if cut is None else payload[:cut]))
        self._stamp_finished()
        self.flush_headers()


class _Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    double: "GatewayDouble"

    def handle_error(self, request, client_address):
        pass  # clients that hang up or fail TLS are part of the tests


class GatewayDouble:
    """The running double. Use as a context manager or call start() and stop().

    `key` is the path of a PEM file with the admin public or private key, read at each check
    (so the demo may start before the client creates its key), or a public key object. Without
    a key every admin request fails its check.
    """

    def __init__(self, key=None, *, port: int = 0, tls: TlsFiles | None = None,
                 max_time_diff: int = MAX_TIME_DIFF, host: str = "127.0.0.1", handshake_delay: float = 0.0):
        self.key = key
        self.handshake_delay = handshake_delay  # seconds each TLS handshake waits before it starts
        self.host = host
        self.tls = tls
        self.max_time_diff = max_time_diff
        self.store = Store()
        self.requests: list[RecordedRequest] = []
        self.connections = 0  # accepted so far; a kept-alive client opens one for many requests
        self.stopping = threading.Event()
        self._replies: deque[list] = deque()  # [Reply, remaining count or None for ever]
        self._lock = threading.Lock()
        self._server = _Server((host, port), _Handler)
        self._server.double = self
        if tls is not None:
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(tls.cert_file, tls.key_file)
            self._server.socket = context.wrap_socket(self._server.socket, server_side=True,
                                                      do_handshake_on_connect=False)
        # A short poll keeps stop() quick.
        self._thread = threading.Thread(target=self._server.serve_forever, kwargs={"poll_interval": 0.05},
                                        name="gateway-double", daemon=True)

    @property
    def port(self) -> int:
        return self._server.server_address[1]

    @property
    def url(self) -> str:
        return f"{'https' if self.tls else 'http'}://{self.host}:{self.port}"

    def start(self) -> "GatewayDouble":
        self._thread.start()
        return self

    def stop(self):
        self.stopping.set()
        if self._thread.is_alive():
            self._server.shutdown()
        self._server.server_close()

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    def script(self, *replies: Reply, times: int | None = 1):
        """Answers the next requests with `replies`, in order, each `times` times (None: for ever).
        A reply with `when` waits for a request whose body holds that text."""
        with self._lock:
            self._replies.extend([reply, times] for reply in replies)

    def next_reply(self, body: bytes = b"") -> Reply | None:
        with self._lock:
            for index, entry in enumerate(self._replies):
                if entry[0].when is None or entry[0].when.encode() in body:
                    break
            else:
                return None
            if entry[1] is not None:
                entry[1] -= 1
                if entry[1] == 0:
                    del self._replies[index]
            return entry[0]

    def count_connection(self):
        with self._lock:
            self.connections += 1

    def record(self, request: RecordedRequest):
        with self._lock:
            self.requests.append(request)

    def public_key(self):
        if self.key is None or isinstance(self.key, ec.EllipticCurvePublicKey):
            return self.key
        return load_public_key(self.key)

    def check(self, headers, body: bytes) -> str | None:
        try:
            key = self.public_key()
        except (OSError, ValueError) as error:
            return f"no admin key: {error}"
        if key is None:
            return "no admin key configured"
        return verify_signature(headers, body, key, max_time_diff=self.max_time_diff)

    def answer(self, body: bytes, *, admin: bool) -> bytes:
        request_id = None
        try:
            envelope = json.loads(body)
        except (ValueError, UnicodeDecodeError):
            return self._reply(None, error=(-32700, "Parse error"))
        if not isinstance(envelope, dict) or envelope.get("jsonrpc") != "2.0" \
                or not isinstance(envelope.get("method"), str) or "params" not in envelope \
                or not isinstance(envelope.get("id"), int) or isinstance(envelope.get("id"), bool):
            return self._reply(envelope.get("id") if isinstance(envelope, dict) else None,
                               error=(-32600, "Invalid Request"))
        request_id = envelope["id"]
        if not admin:
            return self._reply(request_id, error=(-32601, "Method not found"))
        try:
            return self._reply(request_id, result=self.store.call(envelope["method"], envelope["params"]))
        except RpcFault as fault:
            return self._reply(request_id, error=(fault.code, fault.message))

    @staticmethod
    def _reply(request_id, *, result=None, error=None) -> bytes:
        reply = {"jsonrpc": "2.0", "id": request_id}
        if error is None:
            reply["result"] = result
        else:
            reply["error"] = {"code": error[0], "message": error[1]}
        return json.dumps(reply, separators=(",", ":")).encode()


def main(argv=None) -> int:
    parser = argparse.ArgumentParser(description="Serves a stand-in holvane admin interface on 127.0.0.1.")
    parser.add_argument("--key-file", required=True,
                        help="PEM file with the admin public key or the admin private key (may appear later)")
    parser.add_argument("--port", type=int, default=0, help="port on 127.0.0.1 (default: a free one)")
    parser.add_argument("--tls-cert", help="server certificate chain (PEM) for HTTPS")
    parser.add_argument("--tls-key", help="server private key (PEM) for HTTPS")
    args = parser.parse_args(argv)
    if bool(args.tls_cert) != bool(args.tls_key):
        parser.error("--tls-cert and --tls-key go together")
    tls = TlsFiles(Path(), Path(args.tls_cert), Path(args.tls_key)) if args.tls_cert else None
    double = GatewayDouble(args.key_file, port=args.port, tls=tls)
    stop = threading.Event()
    for signum in (signal.SIGINT, signal.SIGTERM):
        signal.signal(signum, lambda *_: stop.set())
    with double:
        print(double.url, flush=True)
        stop.wait()
    return 0


if __name__ == "__main__":
    sys.exit(main())
