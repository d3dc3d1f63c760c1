"""How the binary reads the gateway's replies and reports what goes wrong between them: statuses,
reply envelopes, result records, transport failures, TLS, proxies and redirects."""
import json
import socket
import time
from pathlib import Path

import pytest

from conftest import BINARY
from gateway_double import GatewayDouble, Reply
from support_rpc import Proxy, RawPeer, ZeroPeer, client_file, error_line, run_measured, run_typing, run_with

DECODING = error_line("Failed", "error decoding response body")
USER = {"login": "ann", "active": 1, "kind": "reg", "created": 0, "last_login": 0, "groups": []}


def envelope(**members):
    return {"jsonrpc": "2.0", "id": 1, **members}


@pytest.fixture
def config(gateway, admin_key_file, tmp_path):
    return client_file(tmp_path, gateway.url, key_file=admin_key_file, timeout="1s")


def outcome(result):
    return result.status, result.stdout, result.stderr


@pytest.mark.parametrize("args, reply, stdout, stderr", [
    # statuses other than 200, with or without a reason phrase of their own
    (["group", "create", "g"], Reply(status=201, body=envelope(result=None)), "",
     error_line("Failed", "Unexpected response status: 201 Created")),
    (["group", "create", "g"], Reply(status=204), "", error_line("Failed", "Unexpected response status: 204 No Content")),
    (["test"], Reply(status=401, body="no"), "", error_line("Failed", "Unexpected response status: 401 Unauthorized")),
    (["test"], Reply(status=599), "", error_line("Failed", "Unexpected response status: 599 <unknown status code>")),
    # reply envelopes
    (["group", "create", "g"], Reply(body=envelope(result=None, error={"code": 1, "message": "x"})), "OK\n", ""),
    (["group", "create", "g"], Reply(body={"jsonrpc": "1.0", "id": 7, "result": None}), "OK\n", ""),
    (["group", "create", "g"], Reply(body=["2.0", None, None]), "OK\n", ""),
    (["group", "create", "g"], Reply(body=envelope(result=None) | {"extra": [1]}), "OK\n", ""),
    (["group", "create", "g"], Reply(body=b'{"jsonrpc":"2.0","id":1,"result":null} \r\n\t'), "OK\n", ""),
    (["group", "create", "g"], Reply(body=b'{"jsonrpc":"2.0","id":1,"result":null} x'), "", DECODING),
    (["group", "create", "g"], Reply(body=b'{"jsonrpc":"2.0","id":1,"result":null}{}'), "", DECODING),
    (["group", "create", "g"], Reply(body=b'{"jsonrpc":"2.0","id":1,"result":null}\x00{"x'), "", DECODING),
    (["group", "create", "g"], Reply(body=b"<html>busy</html>"), "", DECODING),
    (["group", "create", "g"], Reply(body=b""), "", DECODING),
    (["group", "create", "g"], Reply(body={"jsonrpc": "2.0", "id": 1}), "", DECODING),
    (["group", "create", "g"], Reply(body=envelope(error={"code": 70000, "message": "big"})), "", DECODING),
    (["group", "create", "g"], Reply(body=envelope(error={"message": "no code"})), "", DECODING),
    (["group", "create", "g"], Reply.error(-32000), "", error_line("Failed", "RPC Error -32000")),
    (["group", "create", "g"], Reply(body=envelope(error={"code": 5, "message": None})), "",
     error_line("Failed", "RPC Error 5")),
    (["group", "create", "g"], Reply(body=envelope(error=[-32768, "low"])), "", error_line("Failed", "RPC Error -32768: low")),
    (["group", "create", "g"], Reply.error(-32601, "Method not found"), "",
     error_line("Failed", "RPC Error -32601: Method not found")),
    (["group", "create", "g"], Reply.error(3, 'say "hi"\nbye'), "", 'Error: Failed("RPC Error 3: say \\"hi\\"\\nbye")\n'),
    # result shapes
    (["group", "create", "g"], Reply.result({}), "", error_line("InvalidData", "result: expected null, found object")),
    (["test"], Reply.result({"anything": 1}), "OK\n", ""),
    (["test"], Reply.result([]), "OK\n", ""),
    (["test"], Reply.result(None), "",
     error_line("InvalidData", "result: expected an object or an empty array, found null")),
    (["test"], Reply.result([1]), "",
     error_line("InvalidData", "result: expected an object or an empty array, found array")),
    (["-j", "user", "list"], Reply.result([USER | {"active": 2, "shoe_size": 44}]),
     '[\n  {\n    "login": "ann",\n    "active": 2,\n    "kind": "reg",\n    "created": 0,\n'
     '    "last_login": 0,\n    "groups": []\n  }\n]\n', ""),
    (["user", "list"], Reply.result([USER | {"active": 2}]), None, ""),
    (["user", "list"], Reply.result([USER | {"active": 256}]), "",
     error_line("InvalidData", "result[0].active: expected an integer from 0 to 255, found 256")),
    (["user", "list"], Reply.result([USER | {"kind": "adm"}]), "",
     error_line("InvalidData", 'result[0].kind: unknown user kind, expected "reg" or "svc"')),
    (["user", "list"], Reply.result([USER | {"created": -5}]), "",
     error_line("InvalidData", "result[0].created: time stamp must not be negative")),
    (["user", "list"], Reply.result([{k: v for k, v in USER.items() if k != "groups"}]), "",
     error_line("InvalidData", "result[0]: missing field `groups`")),
    (["group", "list"], Reply.result({}), "", error_line("InvalidData", "result: expected an array, found object")),
    (["user", "issue-app-token", "-u", "ann", "-a", "h"], Reply.result({"token": "t", "exp": -1}), "",
     error_line("InvalidData", "result.exp: expected a non-negative integer, found -1")),
])
def test_reply_is_checked_before_anything_is_printed(gateway, config, args, reply, stdout, stderr):
    gateway.script(reply)
    result = run_with(config, args, env={"TZ": "UTC"})
    assert (result.status, result.stderr) == ((0 if stderr == "" else 1), stderr)
    if stdout is None:  # any active other than 0 shows as active
        assert result.stdout.splitlines()[2].split()[:2] == ["ann", "Y"]
    else:
        assert result.stdout == stdout
    assert len(gateway.requests) == 1


@pytest.mark.parametrize("created, nanoseconds", [
    (1_700_000_000_000_000_000, 1_700_000_000_000_000_000),
    ("1700000000000000000", 1_700_000_000_000_000_000),
    ("+1700000000000000001", 1_700_000_000_000_000_001),
    (1700000000.25, 1_700_000_000_250_000_000),
    (1.7e9, 1_700_000_000_000_000_000),
    ([1_700_000_000, 1_500_000_000], 1_700_000_001_500_000_000),
    ("2023-11-14T22:13:20Z", 1_700_000_000_000_000_000),
])
def test_every_time_stamp_form_reads_as_the_same_instant(gateway, config, created, nanoseconds):
    gateway.script(Reply.result([USER | {"created": created}]))
    result = run_with(config, ["-j", "user", "list"])
    assert (result.status, result.stderr) == (0, "")
    assert json.loads(result.stdout)[0]["created"] == nanoseconds
    assert f'"created": {nanoseconds},' in result.stdout


def test_admin_call_without_a_key_file_sends_nothing(gateway, tmp_path):
    config = client_file(tmp_path, gateway.url)
    result = run_with(config, ["group", "create", "g"])
    assert outcome(result) == (1, "", error_line("Failed", "Admin authentication is not configured"))
    assert gateway.requests == []


def test_expiry_beyond_64_bits_is_refused_before_sending(gateway, config):
    result = run_with(config, ["user", "issue-app-token", "-u", "ann", "-a", "h", "--exp", "213503982334602"])
    assert outcome(result) == (1, "", error_line("Failed", "Expiration time of 213503982334602 days is too large"))
    assert gateway.requests == []


def sending_failed(url):
    return error_line("Failed", f"error sending request for url ({url}/.holvane/rpc.admin)")


def test_time_out_ends_the_call_within_its_time(gateway, config):
    gateway.script(Reply.result({}, delay=5))
    started = time.monotonic()
    result = run_with(config, ["test"])
    # Far below the reply's delay, so a missing time-out cannot pass.
    assert time.monotonic() - started < 4
    assert outcome(result) == (1, "", sending_failed(gateway.url))


def test_time_out_also_bounds_a_body_that_stalls(admin_key_file, tmp_path):
    with RawPeer(b"HTTP/1.1 200 OK\r\nContent-Length: 99\r\n\r\n{", hold=5) as peer:
        config = client_file(tmp_path, peer.url, key_file=admin_key_file, timeout="1s")
        started = time.monotonic()
        result = run_with(config, ["test"])
        assert time.monotonic() - started < 4
    assert outcome(result) == (1, "", sending_failed(peer.url))


def free_port():
    with socket.create_server(("127.0.0.1", 0)) as sock:
        return sock.getsockname()[1]


@pytest.mark.parametrize("answer", [None, b"garbage\r\n\r\n", b"HTTP/1.1 200 OK\r\nContent-Len"],
                         ids=["reset", "garbage", "head cut short"])
def test_peer_that_breaks_the_exchange_is_a_sending_failure(admin_key_file, tmp_path, answer):
    with RawPeer(answer) as peer:
        config = client_file(tmp_path, peer.url, key_file=admin_key_file, timeout="5s")
        result = run_with(config, ["test"])
    assert outcome(result) == (1, "", sending_failed(peer.url))


@pytest.mark.parametrize("answer", [
    b"HTTP/1.1 200 OK\r\nContent-Length: 99\r\n\r\n{",
    b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n40\r\n{",
    b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}XX0\r\n\r\n",
    b"HTTP/1.1 200 OK\r\nContent-Length: 1073741825\r\n\r\n{",
], ids=["cut short", "chunk cut short", "bad chunk framing", "over the limit"])
def test_body_that_breaks_off_or_is_too_large_is_a_decoding_failure(admin_key_file, tmp_path, answer):
    with RawPeer(answer) as peer:
        config = client_file(tmp_path, peer.url, key_file=admin_key_file, timeout="5s")
        result = run_with(config, ["test"])
    assert outcome(result) == (1, "", DECODING)


REPLY_LIMIT = 1 << 30
# The binary under test carries AddressSanitizer's runtime.
SANITIZED = b"__asan_init" in Path(BINARY).read_bytes()


@pytest.mark.parametrize("head_fields, chunked", [
    (b"", True),
    (b"Connection: close\r\n", False),  # until the connection ends
    (b"Content-Length: %d\r\n" % (REPLY_LIMIT + 1), False),
    (b"Content-Length: %d\r\n" % (1 << 62), False),
], ids=["chunked", "until the end", "announced just over", "announced far over"])
def test_endless_body_stops_at_the_limit_in_bounded_memory(admin_key_file, tmp_path, head_fields, chunked):
    with ZeroPeer(head_fields, chunked=chunked) as peer:
        config = client_file(tmp_path, peer.url, key_file=admin_key_file, timeout="100s")
        result, peak = run_measured(config, ["test"])
    assert outcome(result) == (1, "", DECODING)
    # About the limit plus a few MiB (1035 MiB measured); a buffer that doubles on the way
    # reaches 1.5 to 2 times it. AddressSanitizer's shadow memory and runtime add more (1222 MiB,
    # then 1371 MiB measured; why it grew is still to be found), still short of 1.5 times.
    allowance = REPLY_LIMIT * 11 // 8 if SANITIZED else REPLY_LIMIT * 5 // 4
    assert peak < allowance + (64 << 20)


def test_time_out_also_bounds_a_body_that_keeps_coming(admin_key_file, tmp_path):
    with ZeroPeer(chunked=True, pause=0.01) as peer:  # about 100 MB/s: the limit is never reached
        config = client_file(tmp_path, peer.url, key_file=admin_key_file, timeout="1s")
        started = time.monotonic()
        result = run_with(config, ["test"])
        assert time.monotonic() - started < 4
    assert outcome(result) == (1, "", sending_failed(peer.url))
    assert peer.sent > 0


@pytest.mark.parametrize("url, problem", [
    ("ftp://127.0.0.1:1", "builder error: unsupported scheme ftp"),
    ("127.0.0.1:1", "builder error: relative URL without a base"),
    ("http://admin:pw@127.0.0.1:1", "builder error: credentials in the URL are not supported"),
])
def test_url_that_cannot_be_requested_is_refused_before_connecting(admin_key_file, tmp_path, url, problem):
    result = run_with(client_file(tmp_path, url, key_file=admin_key_file), ["test"])
    assert outcome(result) == (1, "", error_line("Failed", problem))


def test_refused_connection_is_a_sending_failure(admin_key_file, tmp_path):
    url = f"http://127.0.0.1:{free_port()}"
    result = run_with(client_file(tmp_path, url, key_file=admin_key_file), ["test"])
    assert outcome(result) == (1, "", sending_failed(url))


@pytest.mark.parametrize("trusted", [True, False])
def test_https_needs_a_trusted_certificate(tls_gateway, tls_files, admin_key_file, tmp_path, trusted):
    config = client_file(tmp_path, tls_gateway.url, key_file=admin_key_file)
    result = run_with(config, ["test"], env={"SSL_CERT_FILE": str(tls_files.ca_file)} if trusted else {})
    if trusted:
        assert outcome(result) == (0, "OK\n", "")
        assert tls_gateway.requests[0].auth_error is None
    else:
        assert outcome(result) == (1, "", sending_failed(tls_gateway.url))
        assert tls_gateway.requests == []


@pytest.mark.parametrize("env_names, no_proxy, via_proxy", [
    (["HTTP_PROXY"], None, True),
    (["http_proxy"], None, True),
    (["ALL_PROXY"], None, True),
    (["HTTP_PROXY"], "127.0.0.1", False),
    (["http_proxy"], "localhost,127.0.0.0/8", False),
    (["HTTPS_PROXY"], None, False),  # for https only
])
def test_http_proxy_gets_the_absolute_form(gateway, config, env_names, no_proxy, via_proxy):
    with Proxy(json.dumps(envelope(result={})).encode()) as proxy:
        env = {name: proxy.url.replace("//", "//op%40x:p%3Aw@") for name in env_names}
        if no_proxy is not None:
            env["NO_PROXY"] = no_proxy
        result = run_with(config, ["test"], env=env)
    assert outcome(result) == (0, "OK\n", "")
    if via_proxy:
        request_line, *fields = proxy.heads[0].split("\r\n")
        assert request_line == f"POST {gateway.url}/.holvane/rpc.admin HTTP/1.1"
        assert "proxy-authorization: Basic b3BAeDpwOnc=" in fields  # op@x:p:w
        assert gateway.requests == []
    else:
        assert proxy.heads == [] and len(gateway.requests) == 1


def test_http_proxy_from_the_environment_is_ignored_under_cgi(gateway, config):
    # Under CGI, HTTP_PROXY may come from a client's "Proxy:" header.
    with Proxy(b"{}") as proxy:
        result = run_with(config, ["test"], env={"HTTP_PROXY": proxy.url, "REQUEST_METHOD": "GET"})
    assert outcome(result) == (0, "OK\n", "")
    assert proxy.heads == [] and len(gateway.requests) == 1


@pytest.mark.parametrize("host, works", [("localhost", True), ("gateway.invalid", False)])
def test_https_proxy_tunnels_and_the_host_name_is_checked(tls_gateway, tls_files, admin_key_file, tmp_path,
                                                           host, works):
    url = f"https://{host}:{tls_gateway.port}"
    config = client_file(tmp_path, url, key_file=admin_key_file)
    with Proxy(b"") as proxy:  # tunnels every name to 127.0.0.1
        result = run_with(config, ["test"], env={"HTTPS_PROXY": proxy.url, "SSL_CERT_FILE": str(tls_files.ca_file)})
    assert proxy.heads[0].split("\r\n")[0] == f"CONNECT {host}:{tls_gateway.port} HTTP/1.1"
    if works:
        assert outcome(result) == (0, "OK\n", "")
        assert tls_gateway.requests[0].auth_error is None
    else:
        assert outcome(result) == (1, "", sending_failed(url))
        assert tls_gateway.requests == []


@pytest.mark.parametrize("hops, followed", [(10, True), (11, False)])
def test_redirects_are_followed_ten_times_at_most(gateway, config, hops, followed):
    gateway.script(*[Reply.redirect(f"{gateway.url}/hop/{n}") for n in range(1, hops + 1)])
    gateway.script(Reply.result({}))
    result = run_with(config, ["test"])
    targets = [request.target for request in gateway.requests]
    if followed:
        assert outcome(result) == (0, "OK\n", "")
        assert targets == ["/.holvane/rpc.admin"] + [f"/hop/{n}" for n in range(1, 11)]
    else:
        failure = error_line("Failed", f"error following redirect for url ({gateway.url}/hop/10)")
        assert outcome(result) == (1, "", failure)
        assert len(targets) == 11
    # a 307 keeps the method and the body
    assert {(r.method, r.body) for r in gateway.requests} == {("POST", gateway.requests[0].body)}


def redirect_failed(url):
    return error_line("Failed", f"error following redirect for url ({url}/.holvane/rpc.admin)")


@pytest.mark.parametrize("host, port_of", [
    ("127.0.0.2", "gateway"),  # another host, on the gateway's port
    ("127.0.0.1", "other"),  # another port of the gateway's host
])
def test_redirect_to_another_origin_reaches_nobody(gateway, config, admin_key_file, host, port_of):
    # The body holds a password: no other origin hears of the call, even on the same machine.
    with GatewayDouble(admin_key_file, host=host, port=gateway.port if port_of == "gateway" else 0) as other:
        gateway.script(Reply.redirect(f"{other.url}/.holvane/rpc.admin", status=307))
        result = run_typing(["--config", str(config), "user", "password", "carol"], b"s3cret\r\n")
    assert outcome(result) == (1, "", redirect_failed(gateway.url))
    assert other.requests == []
    assert len(gateway.requests) == 1


@pytest.mark.parametrize("status", [301, 302, 303])
def test_redirect_that_would_drop_the_body_is_refused(gateway, config, status):
    gateway.script(Reply.redirect(f"{gateway.url}/.holvane/rpc.admin", status=status))
    result = run_with(config, ["group", "create", "g"])
    assert outcome(result) == (1, "", redirect_failed(gateway.url))
    assert len(gateway.requests) == 1


@pytest.mark.parametrize("replies, cause", [
    (lambda url, other: [Reply.redirect(f"{url}/hop/{n}") for n in range(11)],
     "redirected more than 10 times; a call follows at most 10 redirects"),
    (lambda url, other: [Reply.redirect(f"{other}/x")],
     "the 307 reply redirects to {other}; only redirects within {url} are followed"),
    (lambda url, other: [Reply.redirect(f"{url}/x", status=303)],
     "a 303 reply would resend the POST as a GET without its body; only 307 and 308 are followed"),
    (lambda url, other: [Reply.redirect("ftp://127.0.0.1/x", status=308)],
     "the Location of the 308 reply is not a URL to follow: builder error: unsupported scheme ftp"),
    (lambda url, other: [Reply.redirect(url.replace("//", "//op:hunter2@") + "/x")],
     "the Location of the 307 reply is not a URL to follow: builder error: credentials in the URL are not "
     "supported"),
])
def test_refused_redirect_names_its_rule_in_the_log(gateway, config, replies, cause):
    other = gateway.url.replace("127.0.0.1", "127.0.0.2")
    gateway.script(*replies(gateway.url, other))
    result = run_with(config, ["test"], env={"HOLVANE_LOG": "error"})
    record, line = result.stderr.splitlines(keepends=True)
    assert record == f'ERROR holvane::rpc: Run failed cause="{cause.format(url=gateway.url, other=other)}"\n'
    assert line.startswith("Error: Failed(\"error following redirect for url (")
    assert "hunter2" not in result.stderr


@pytest.mark.parametrize("status", [307, 308])
def test_same_origin_redirect_keeps_the_signed_call(gateway, config, status):
    gateway.script(Reply.redirect(f"{gateway.url.replace('127.0.0.1', '127.1')}/.holvane/rpc.admin", status=status))
    result = run_with(config, ["group", "create", "g"])
    assert outcome(result) == (0, "OK\n", "")
    first, second = gateway.requests
    assert (second.method, second.target, second.body) == ("POST", "/.holvane/rpc.admin", first.body)
    assert second.headers == first.headers
    assert second.auth_error is None


@pytest.mark.parametrize("location", ["/\\{authority}/x", "\\/{authority}/x", "\\\\{authority}/x"])
def test_redirect_with_backslashes_to_another_host_reaches_nobody(gateway, config, admin_key_file, location):
    # A backslash is a slash in a URL: two of them, either way round, name another host.
    with GatewayDouble(admin_key_file, host="127.0.0.2", port=gateway.port) as other:
        gateway.script(Reply.redirect(location.format(authority=f"127.0.0.2:{other.port}"), status=307))
        result = run_typing(["--config", str(config), "user", "password", "carol"], b"s3cret\r\n")
    assert outcome(result) == (1, "", redirect_failed(gateway.url))
    assert other.requests == []
    assert len(gateway.requests) == 1


@pytest.mark.parametrize("location, target", [
    ("http:/x", "/x"),
    ("http:x", "/.holvane/x"),
    ("http:{authority}/x", "/.holvane/{authority}/x"),
    ("//@{authority}/x", "/x"),
    ("/a/../%2e%2E/b\\.\\c", "/b/c"),
])
def test_relative_redirect_forms_stay_on_the_gateway(gateway, config, location, target):
    authority = f"127.0.0.1:{gateway.port}"
    gateway.script(Reply.redirect(location.format(authority=authority), status=307), Reply.result(None))
    result = run_with(config, ["group", "create", "g"])
    assert outcome(result) == (0, "OK\n", "")
    first, second = gateway.requests
    assert (second.method, second.target, second.body) == ("POST", target.format(authority=authority), first.body)


@pytest.mark.parametrize("url", ["http://%31%32%37.0.0.1:{port}", "http://@127.0.0.1:{port}",
                                 "http://:@127.0.0.1:{port}", "http://0x7f.1:{port}"])
def test_hosts_read_as_url_parsers_read_them_reach_the_gateway(gateway, admin_key_file, tmp_path, url):
    config = client_file(tmp_path, url.format(port=gateway.port), key_file=admin_key_file)
    result = run_with(config, ["test"])
    assert outcome(result) == (0, "OK\n", "")
    assert gateway.requests[0].header("host") == f"127.0.0.1:{gateway.port}"


def test_redirect_from_https_to_http_is_refused(tls_gateway, tls_files, gateway, admin_key_file, tmp_path):
    tls_gateway.script(Reply.redirect(f"{gateway.url}/.holvane/rpc.admin"))
    config = client_file(tmp_path, tls_gateway.url, key_file=admin_key_file)
    result = run_with(config, ["test"], env={"SSL_CERT_FILE": str(tls_files.ca_file)})
    failure = error_line("Failed", f"error following redirect for url ({tls_gateway.url}/.holvane/rpc.admin)")
    assert outcome(result) == (1, "", failure)
    assert gateway.requests == []
