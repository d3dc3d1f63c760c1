"""Benchmark of read commands across a fleet: `--all-contexts test` and `--all-contexts -j group
list` over 10 contexts whose gateways each answer after 200 ms, against the slowest of the same
command run against one context. In parallel the fleet should take about as long as the slowest
context (ratio near 1), not the sum (ratio near 10).

    /usr/bin/python3 bench/fleet.py [BINARY]     (default: build-bench/admin-cli)
    RUNS=5  runs of each measurement; the best is kept"""
import json
import os
import subprocess
import sys
import tempfile
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
BINARY = sys.argv[1] if len(sys.argv) > 1 else str(ROOT / "build-bench" / "admin-cli")
RUNS = int(os.environ.get("RUNS", "5"))
CONTEXTS = 10
DELAY = 0.2
GROUPS = [{"name": f"group{i}", "users": [f"user{j}" for j in range(20)]} for i in range(50)]


class SlowHandler(BaseHTTPRequestHandler):
    """Answers each POST after DELAY seconds: a group list for admin.group.list, an empty object otherwise."""
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_POST(self):
        body = json.loads(self.rfile.read(int(self.headers["Content-Length"])))
        time.sleep(DELAY)
        result = GROUPS if body.get("method") == "admin.group.list" else {}
        payload = json.dumps({"jsonrpc": "2.0", "id": body.get("id"), "result": result}).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(payload)))
        self.end_headers()
        self.wfile.write(payload)


def best(args, env):
    times = []
    for _ in range(RUNS):
        start = time.monotonic()
        done = subprocess.run([BINARY, *args], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        times.append(time.monotonic() - start)
        if done.returncode != 0:
            raise SystemExit(f"admin-cli {' '.join(args)} failed: {done.stderr.decode()}")
    return min(times)


def main():
    servers = [ThreadingHTTPServer(("127.0.0.1", 0), SlowHandler) for _ in range(CONTEXTS)]
    for server in servers:
        threading.Thread(target=server.serve_forever, daemon=True).start()
    with tempfile.TemporaryDirectory() as work:
        work = Path(work)
        settings = work / "settings.toml"
        settings.write_text("".join(
            f'[context.c{i}]\nurl = "http://127.0.0.1:{s.server_address[1]}"\nkey_file = "admin.key"\n\n'
            for i, s in enumerate(servers)))
        env = {**os.environ, "HOLVANE_SETTINGS": str(settings), "HOLVANE_CONTEXT": ""}
        subprocess.run([BINARY, "--context", "c0", "test"], env=env, check=True, stdout=subprocess.DEVNULL)
        print(f"{CONTEXTS} contexts, each answering after {DELAY * 1000:.0f} ms; best of {RUNS} runs")
        for command in (["test"], ["-j", "group", "list"]):
            root = command[:1] if command[0] == "-j" else []
            words = command[len(root):]
            slowest = max(best([*root, "--context", f"c{i}", *words], env) for i in range(CONTEXTS))
            fleet = best([*root, "--all-contexts", *words], env)
            print(f"{' '.join(['--all-contexts', *command]):32} {fleet * 1000:7.1f} ms   slowest single context "
                  f"{slowest * 1000:7.1f} ms   ratio {fleet / slowest:.2f}")
    for server in servers:
        server.shutdown()


if __name__ == "__main__":
    main()
