"""What the binary puts on the wire for each admin method: body bytes, request line and headers,
and a signature that the gateway double's own verifier accepts."""
import re

import pytest

from gateway_double import Reply, key_id, load_public_key
from support_rpc import Proxy, client_file, run_typing, run_with

NOTHING = Reply.result(None)

BODIES = [
    (["test"], Reply.result({}), b'{"jsonrpc":"2.0","id":1,"method":"admin.test","params":{}}'),
    (["app", "list"], Reply.result([]), b'{"jsonrpc":"2.0","id":1,"method":"admin.app.list","params":null}'),
    (["group", "list"], Reply.result([]), b'{"jsonrpc":"2.0","id":1,"method":"admin.group.list","params":null}'),
    (["user", "list"], Reply.result([]), b'{"jsonrpc":"2.0","id":1,"method":"admin.user.list","params":null}'),
    (["group", "create", "ops"], NOTHING,
     b'{"jsonrpc":"2.0","id":1,"method":"admin.group.create","params":{"group":"ops"}}'),
    (["group", "delete", "ops"], NOTHING,
     b'{"jsonrpc":"2.0","id":1,"method":"admin.group.delete","params":{"group":"ops"}}'),
    (["group", "add-user", "ops", "bob"], NOTHING,
     b'{"jsonrpc":"2.0","id":1,"method":"admin.group.add_user","params":{"group":"ops","user":"bob"}}'),
    (["group", "remove-user", "ops", "bob"], NOTHING,
     b'{"jsonrpc":"2.0","id":1,"method":"admin.group.remove_user","params":{"group":"ops","user":"bob"}}'),
    (["user", "create", "bob", "--service"], NOTHING,
     b'{"jsonrpc":"2.0","id":1,"method":"admin.user.create","params":{"password":"","user":"bob"}}'),
    (["user", "delete", "bob"], NOTHING,
     b'{"jsonrpc":"2.0","id":1,"method":"admin.user.delete","params":{"user":"bob"}}'),
    (["user", "invalidate", "bob"], NOTHING,
     b'{"jsonrpc":"2.0","id":1,"method":"admin.invalidate","params":{"user":"bob"}}'),
    (["user", "issue-app-token", "-u", "bob", "--app", "app-b", "--app", "app-a", "--exp", "30"],
     Reply.result({"token": "t", "exp": 0}),
     b'{"jsonrpc":"2.0","id":1,"method":"admin.user.issue_app_token",'
     b'"params":{"apps":["app-b","app-a"],"exp":2592000,"user":"bob"}}'),
    (["user", "issue-app-token", "-u", "bob", "-a", "a,b"], Reply.result({"token": "t", "exp": 0}),
     b'{"jsonrpc":"2.0","id":1,"method":"admin.user.issue_app_token",'
     b'"params":{"apps":["a,b"],"exp":null,"user":"bob"}}'),
    # Names travel as typed: JSON escapes where needed, UTF-8 otherwise.
    (["user", "delete", 'q"b\\s\x01\t\u00e9\u4e2d'], NOTHING,
     '{"jsonrpc":"2.0","id":1,"method":"admin.user.delete","params":{"user":"q\\"b\\\\s\\u0001\\t\u00e9\u4e2d"}}'
     .encode()),
]


@pytest.mark.parametrize("args, reply, body", BODIES, ids=[" ".join(case[0][:2]) for case in BODIES])
def test_each_command_sends_its_exact_signed_body(gateway, admin_key_file, tmp_path, args, reply, body):
    gateway.script(reply)
    config = client_file(tmp_path, gateway.url, key_file=admin_key_file)
    result = run_with(config, args, env={"TZ": "UTC"})
    assert (result.status, result.stderr) == (0, "")
    [request] = gateway.requests
    assert request.request_line == "POST /.holvane/rpc.admin HTTP/1.1"
    assert request.body == body
    assert request.auth_error is None


@pytest.mark.parametrize("command, expected_password", [
    (["user", "create", "carol"], b"s3cret \xc3\xa9"),
    (["user", "password", "carol"], b""),
])
def test_typed_password_goes_into_the_body_only(gateway, admin_key_file, tmp_path, command, expected_password):
    gateway.script(NOTHING)
    config = client_file(tmp_path, gateway.url, key_file=admin_key_file)
    result = run_typing(["--config", str(config), *command], expected_password + b"\r\n")
    assert (result.status, result.stdout, result.stderr) == (0, "OK\n", "")
    assert result.screen.startswith("Password for user 'carol': ")
    [request] = gateway.requests
    method = "admin.user.create" if command[1] == "create" else "admin.user.set_password"
    assert request.body == (b'{"jsonrpc":"2.0","id":1,"method":"%s","params":{"password":"%s","user":"carol"}}'
                            % (method.encode(), expected_password))
    assert request.auth_error is None
    if expected_password:
        assert expected_password.decode() not in result.screen


def test_headers_go_out_in_order_lower_case_and_nothing_else(gateway, admin_key_file, tmp_path):
    config = client_file(tmp_path, gateway.url, key_file=admin_key_file)
    result = run_with(config, ["test"])
    assert (result.status, result.stdout, result.stderr) == (0, "OK\n", "")
    [request] = gateway.requests
    assert request.auth_error is None
    assert request.header_names == ["host", "content-type", "accept", "date", "content-digest",
                                    "signature-input", "signature", "content-length"]
    values = dict(request.headers)
    assert values["host"] == f"127.0.0.1:{gateway.port}"
    assert values["content-type"] == values["accept"] == "application/json"
    assert values["content-length"] == str(len(request.body))
    created = re.fullmatch(r'sig=\("date" "content-digest"\);created=(\d+);alg="ecdsa-p256-sha256";keyid="(.{44})"',
                           values["signature-input"])
    assert created and created.group(2) == key_id(load_public_key(admin_key_file))
    assert re.fullmatch(r"sig=:[A-Za-z0-9+/]{86}==:", values["signature"])


@pytest.mark.parametrize("suffix, target", [
    ("", "/.holvane/rpc.admin"),
    ("///", "/.holvane/rpc.admin"),  # the client file drops trailing slashes
    ("/gw", "/gw/.holvane/rpc.admin"),
    ("/gw/inner/", "/gw/inner/.holvane/rpc.admin"),
])
def test_base_url_path_is_put_in_front_of_the_admin_path(gateway, admin_key_file, tmp_path, suffix, target):
    gateway.script(Reply.result({}))
    config = client_file(tmp_path, gateway.url + suffix, key_file=admin_key_file)
    result = run_with(config, ["test"])
    assert (result.status, result.stderr) == (0, "")
    assert [r.request_line for r in gateway.requests] == [f"POST {target} HTTP/1.1"]


HEADER_NAMES = "host,content-type,accept,date,content-digest,signature-input,signature,content-length"


def test_log_shows_the_exchange_and_no_secret(gateway, admin_key_file, tmp_path):
    url = f"{gateway.url}/.holvane/rpc.admin"
    gateway.script(Reply.redirect(url, status=308), NOTHING)
    config = client_file(tmp_path, gateway.url, key_file=admin_key_file)
    result = run_typing(["--config", str(config), "user", "password", "carol"], b"pa55-w0rd\r\n",
                        env={"HOLVANE_LOG": "debug"})
    assert (result.status, result.stdout) == (0, "OK\n")
    lines = [line for line in result.stderr.splitlines() if " holvane::rpc: " in line]
    hop = ["DEBUG holvane::rpc: Connecting directly",
           f'DEBUG holvane::rpc: Request header names names="{HEADER_NAMES}"']
    sending = f'INFO holvane::rpc: Sending request method="POST" rpc_method="admin.user.set_password" url="{url}"'
    assert lines[:-1] == [sending, *hop,
                          f'INFO holvane::rpc: Following redirect status="308" url="{url}"', *hop]
    assert re.fullmatch(r'INFO holvane::rpc: Received response status="200" bytes="%d" elapsed_ms="\d+"'
                        % len(NOTHING.payload()), lines[-1])
    signatures = [r.header("signature").removeprefix("sig=:").removesuffix(":") for r in gateway.requests]
    secrets = ["pa55-w0rd", *signatures, *admin_key_file.read_text().splitlines()[1:-1]]
    assert len(signatures) == 2 and all(len(value) == 88 for value in signatures)
    assert [secret for secret in secrets if secret in result.stderr] == []


def test_log_names_the_proxy_and_the_tls_session(tls_gateway, tls_files, admin_key_file, tmp_path):
    config = client_file(tmp_path, tls_gateway.url, key_file=admin_key_file)
    with Proxy(b"") as proxy:
        result = run_with(config, ["test"], env={"HOLVANE_LOG": "debug", "HTTPS_PROXY": proxy.url,
                                                 "SSL_CERT_FILE": str(tls_files.ca_file)})
    assert (result.status, result.stdout) == (0, "OK\n")
    lines = [line for line in result.stderr.splitlines() if " holvane::rpc: " in line]
    assert lines[1] == f'DEBUG holvane::rpc: Connecting through proxy proxy="{proxy.url}/"'
    assert re.fullmatch(r'DEBUG holvane::rpc: TLS established version="TLSv1\.[23]" cipher="[A-Z0-9_-]+"', lines[2])
    assert lines[3] == f'DEBUG holvane::rpc: Request header names names="{HEADER_NAMES}"'
    # At info, the exchange only.
    info = run_with(config, ["test"], env={"HOLVANE_LOG": "info", "SSL_CERT_FILE": str(tls_files.ca_file)})
    assert [line.split(" ")[:3] for line in info.stderr.splitlines() if " holvane::rpc: " in line] \
        == [["INFO", "holvane::rpc:", "Sending"], ["INFO", "holvane::rpc:", "Received"]]
