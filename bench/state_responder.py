"""A kept-alive local peer for the state file benchmarks: serves the admin methods over a small
in-memory store, answers at once (each reply in one write, TCP_NODELAY) and checks nothing, so
that the client's own cost shows. GET /stats answers the requests and the distinct client
ports (connections) seen so far.

    /usr/bin/python3 bench/state_responder.py apply|plan|review|review-small [DELAY [serial]]
apply: 10,000 service users and no group; plan: 100,000 users and 1,000 groups of 100 members;
review: the same with 100 applications each allowing 10 groups; review-small: a tenth of review.
DELAY (seconds) holds each change's answer that long, standing for a network round trip, with
requests on several connections served at once; `serial` instead carries out one change at a
time, as a gateway that serialises them would. Prints its URL on the first line and serves
until killed."""
import contextlib
import json
import socket
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

NANOS = 1_000_000_000


def user(login, kind, groups=()):
    return {"login": login, "active": 1, "kind": kind, "created": 1_700_000_000 * NANOS,
            "last_login": 1_700_000_100 * NANOS, "groups": list(groups)}


class Store:
    def __init__(self, scenario):
        self.lock = threading.Lock()
        self.users = {}  # login -> kind
        self.groups = {}  # name -> list of members
        if scenario == "apply":
            self.users = {f"svc-{i:05}": "svc" for i in range(10_000)}
        elif scenario.startswith("review"):
            tenth = 10 if scenario == "review-small" else 1
            users, groups = 100_000 // tenth, 1_000 // tenth
            self.users = {f"user{i:06}": "reg" for i in range(users)}
            self.groups = {f"group-{g:04}": [f"user{(g * 100 + m) % users:06}" for m in range(100)]
                           for g in range(groups)}
            self.apps = [{"name": f"app-{a:03}", "display_name": "App", "has_icon": False, "allow_tokens": False,
                          "url": "http://127.0.0.1:1/", "hosts": [f"app-{a:03}.test"],
                          "allow_groups": [f"group-{a * 10 + k:04}" for k in range(10)], "hidden": False}
                         for a in range(groups // 10)]
            return
        else:
            self.users = {f"user{i:06}": "reg" for i in range(100_000)}
            self.groups = {f"group-{g:04}": [f"user{(g * 100 + m) % 100_000:06}" for m in range(100)]
                           for g in range(1_000)}
        self.apps = [{"name": "wiki", "display_name": "Wiki", "has_icon": False, "allow_tokens": False,
                      "url": "http://127.0.0.1:1/", "hosts": ["wiki.test"], "allow_groups": [], "hidden": False}]

    def call(self, method, params):
        with self.lock:
            if method == "admin.user.list":
                member_of = {}
                for name, members in self.groups.items():
                    for login in members:
                        member_of.setdefault(login, []).append(name)
                return [user(login, kind, member_of.get(login, ())) for login, kind in self.users.items()]
            if method == "admin.group.list":
                return [{"name": name, "users": members} for name, members in self.groups.items()]
            if method == "admin.app.list":
                return self.apps
            if method == "admin.group.create":
                self.groups[params["group"]] = []
            elif method == "admin.group.delete":
                self.groups.pop(params["group"], None)
            elif method == "admin.group.add_user":
                self.groups[params["group"]].append(params["user"])
            elif method == "admin.group.remove_user":
                self.groups[params["group"]].remove(params["user"])
            elif method == "admin.user.create":
                self.users[params["user"]] = "svc" if params["password"] == "" else "reg"
            elif method == "admin.user.delete":
                self.users.pop(params["user"], None)
            return None if method != "admin.test" else {}


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def setup(self):
        super().setup()
        self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        with self.server.stats_lock:
            self.server.ports.add(self.client_address[1])

    def do_GET(self):
        with self.server.stats_lock:
            stats = {"requests": self.server.requests, "connections": len(self.server.ports)}
        self._send(json.dumps(stats).encode())

    def do_POST(self):
        body = json.loads(self.rfile.read(int(self.headers.get("content-length", "0"))))
        with self.server.stats_lock:
            self.server.requests += 1
        if body["method"].endswith("list") or not (self.server.delay or self.server.serial):
            result = self.server.store.call(body["method"], body["params"])
        else:
            with self.server.serial or contextlib.nullcontext():
                time.sleep(self.server.delay)
                result = self.server.store.call(body["method"], body["params"])
        self._send(json.dumps({"jsonrpc": "2.0", "id": body["id"], "result": result},
                              separators=(",", ":")).encode())

    def _send(self, payload):
        head = (f"HTTP/1.1 200 OK\r\ncontent-type: application/json\r\ncontent-length: {len(payload)}\r\n\r\n")
        self.wfile.write(head.encode() + payload)

    def log_message(self, *args):
        pass


if __name__ == "__main__":
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.store = Store(sys.argv[1])
    server.delay = float(sys.argv[2]) if len(sys.argv) > 2 else 0.0
    server.serial = threading.Lock() if sys.argv[3:4] == ["serial"] else None
    server.stats_lock = threading.Lock()
    server.ports = set()
    server.requests = 0
    print(f"http://127.0.0.1:{server.server_address[1]}", flush=True)
    server.serve_forever()
