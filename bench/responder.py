"""A minimal local HTTP peer for whole-process benchmarks: answers every POST with one fixed
JSON-RPC result and checks nothing, so that client and anchor pay the same server cost.

The path chooses the result: a base path of /users/N answers with a list of N users (made once
per N, deterministic), any other path with an empty object. With --tls CERT KEY it serves https."""
import json
import random
import re
import ssl
import sys
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

EMPTY_REPLY = b'{"jsonrpc":"2.0","id":1,"result":{}}'
USERS_PATH = re.compile(r"^/users/(\d+)/")
GROUPS = ["admins", "ops", "staff", "finance", "dev", "support", "audit"]
_replies = {}


def user_list_reply(count):
    """Users as a gateway lists them: names of varied length, a few groups, time stamps as
    integer nanoseconds spread over years (distinct seconds, so no conversion repeats)."""
    rng = random.Random(count)
    users = []
    for i in range(count):
        created = 1_500_000_000 + rng.randrange(250_000_000)
        users.append({
            "login": f"{rng.choice(['user', 'svc-', 'j.doe', 'operator'])}{i}",
            "active": rng.choice([0, 1, 1, 1]),
            "kind": "svc" if rng.random() < 0.1 else "reg",
            "created": created * 1_000_000_000 + rng.randrange(1_000_000_000),
            "last_login": (created + rng.randrange(50_000_000)) * 1_000_000_000 + rng.randrange(1_000_000_000),
            "groups": rng.sample(GROUPS, rng.randrange(4)),
        })
    return json.dumps({"jsonrpc": "2.0", "id": 1, "result": users}, separators=(",", ":")).encode()


def reply_for(path):
    match = USERS_PATH.match(path)
    if not match:
        return EMPTY_REPLY
    count = int(match.group(1))
    if count not in _replies:
        _replies[count] = user_list_reply(count)
    return _replies[count]


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_POST(self):
        self.rfile.read(int(self.headers.get("content-length", "0")))
        reply = reply_for(self.path)
        self.send_response(200)
        self.send_header("content-type", "application/json")
        self.send_header("content-length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)

    def log_message(self, *args):
        pass


if __name__ == "__main__":
    # Lists named on the command line are made before the address is printed, so that no
    # measured run pays for making them.
    args = sys.argv[1:]
    tls = None
    if args[:1] == ["--tls"]:
        tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls.load_cert_chain(args[1], args[2])
        args = args[3:]
    for arg in args:
        reply_for(f"/users/{int(arg)}/")
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    if tls is not None:
        server.socket = tls.wrap_socket(server.socket, server_side=True)
    scheme = "https" if tls is not None else "http"
    print(f"{scheme}://127.0.0.1:{server.server_address[1]}", flush=True)
    server.serve_forever()
