"""Benchmarks of apply and plan against a shell loop of runs and `-j user list`.

    /usr/bin/python3 bench/state_sync.py [BINARY]     (default: build-bench/admin-cli)
    LOOP=1000  runs of the loop, whose figures are scaled to 10,000 memberships

1. 10,000 memberships (100 groups of 100 existing service users) made by one `apply --yes`,
   against `group add-user` run once per membership (LOOP runs, scaled), both against
   bench/state_responder.py (answers at once, kept alive) and against the gateway double (which
   checks every signature in Python, so its cost bounds any client's wall time; there the
   client's own CPU time is compared). The responder counts the client ports it saw.
2. `plan` with the export of 100,000 users and 1,000 groups of 100 members, against
   `-j user list` on the same data (best of RUNS, default 5)."""
import json
import os
import subprocess
import sys
import tempfile
import time
import urllib.request
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "gateway"))
import gateway_double as gd  # noqa: E402

BINARY = sys.argv[1] if len(sys.argv) > 1 else str(ROOT / "build-bench" / "admin-cli")
LOOP = int(os.environ.get("LOOP", "1000"))
RUNS = int(os.environ.get("RUNS", "5"))
MEMBERSHIPS = 10_000


def timed(config, *args):
    """Runs admin-cli; returns (wall seconds, CPU seconds of the process, status)."""
    start = time.monotonic()
    child = subprocess.Popen([BINARY, "-c", str(config), *args], stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.monotonic() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        raise SystemExit(f"admin-cli {' '.join(args)} failed: {child.stderr.read().decode()}")
    return wall, usage.ru_utime + usage.ru_stime


def client_file(work, url, name):
    path = work / name
    path.write_text(f'url = "{url}"\nkey_file = "{work / "admin.key"}"\n')
    return path


def membership_file(work, groups=100):
    """`groups` groups of 100 of the responder's service users each."""
    lines = ["service_users = ["] + [f'  "svc-{i:05}",' for i in range(groups * 100)] + ["]"]
    for g in range(groups):
        lines += [f"[groups.group-{g:02}]", "members = ["]
        lines += [f'  "svc-{g * 100 + m:05}",' for m in range(100)] + ["]"]
    path = work / "memberships.toml"
    path.write_text("\n".join(lines) + "\n")
    return path


def loop(config, groups_exist):
    """LOOP runs of `group add-user`, as a shell loop makes them; returns wall and CPU sums."""
    for g in range(LOOP // 100 + 1):
        if not groups_exist(f"group-{g:02}"):
            timed(config, "group", "create", f"group-{g:02}")
    wall = cpu = 0.0
    for i in range(LOOP):
        w, c = timed(config, "group", "add-user", f"group-{i // 100:02}", f"svc-{i:05}")
        wall, cpu = wall + w, cpu + c
    return wall, cpu


class Responder:
    def __init__(self, scenario, *options):
        self.process = subprocess.Popen(["/usr/bin/python3", str(ROOT / "bench" / "state_responder.py"), scenario,
                                         *options], stdout=subprocess.PIPE)
        self.url = self.process.stdout.readline().decode().strip()

    def stats(self):
        with urllib.request.urlopen(self.url + "/stats") as reply:
            return json.load(reply)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.process.kill()
        self.process.wait()


def main():
    rows = []
    with tempfile.TemporaryDirectory() as directory:
        work = Path(directory)
        state = membership_file(work)
        scale = MEMBERSHIPS / LOOP

        with Responder("apply") as peer:
            config = client_file(work, peer.url, "fast.toml")
            timed(config, "test")  # creates the key, outside the measurement
            before = peer.stats()
            wall, cpu = timed(config, "apply", "--yes", str(state))
            after = peer.stats()
        with Responder("apply") as peer:
            config = client_file(work, peer.url, "fast-loop.toml")
            loop_wall, loop_cpu = loop(config, lambda group: False)
        calls = after["requests"] - before["requests"]
        connections = after["connections"] - before["connections"]
        rows.append(("fast responder", wall, cpu, loop_wall * scale, loop_cpu * scale))

        double = gd.GatewayDouble(work / "admin.key")
        for i in range(MEMBERSHIPS):
            double.store.users[f"svc-{i:05}"] = gd.User("svc", "")
        with double:
            config = client_file(work, double.url, "double.toml")
            d_wall, d_cpu = timed(config, "apply", "--yes", str(state))
        double = gd.GatewayDouble(work / "admin.key")
        for i in range(MEMBERSHIPS):
            double.store.users[f"svc-{i:05}"] = gd.User("svc", "")
        with double:
            config = client_file(work, double.url, "double-loop.toml")
            dl_wall, dl_cpu = loop(config, lambda group: group in double.store.groups)
        rows.append(("gateway double", d_wall, d_cpu, dl_wall * scale, dl_cpu * scale))

        with Responder("plan") as peer:
            config = client_file(work, peer.url, "plan.toml")
            exported = subprocess.run([BINARY, "-c", str(config), "export"], capture_output=True, check=True).stdout
            (work / "live.toml").write_bytes(exported)
            plan = min((timed(config, "plan", "--detailed-exitcode", str(work / "live.toml")) for _ in range(RUNS)),
                       key=lambda r: r[0])
            listing = min((timed(config, "-j", "user", "list") for _ in range(RUNS)), key=lambda r: r[0])

    print(f"\napply: {calls} calls over {connections} connection(s) to the responder; loop of {LOOP} runs scaled "
          f"x{scale:g}\n")
    print("| peer | apply wall | apply CPU | loop wall (scaled) | loop CPU (scaled) | wall ratio | CPU ratio |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    for name, w, c, lw, lc in rows:
        print(f"| {name} | {w:.2f} s | {c:.2f} s | {lw:.1f} s | {lc:.1f} s | {lw / w:.1f}x | {lc / c:.1f}x |")
    print(f"\nplan (no changes) {plan[0] * 1e3:.0f} ms wall, {plan[1] * 1e3:.0f} ms CPU; -j user list "
          f"{listing[0] * 1e3:.0f} ms wall, {listing[1] * 1e3:.0f} ms CPU: {plan[0] / listing[0]:.2f}x wall, "
          f"{plan[1] / listing[1]:.2f}x CPU")


if __name__ == "__main__":
    main()
