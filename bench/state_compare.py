"""Two builds side by side on the state file benchmarks: CPU of `plan` and `apply --yes` of the
10,000-change file (100 groups created, 10,000 memberships added) against bench/state_responder.py,
and of `plan` of the 100,000-user export (no changes). Runs alternate between the builds, each on
a fresh responder; the best of RUNS is kept.

    /usr/bin/python3 bench/state_compare.py BASE_BINARY NEW_BINARY      (RUNS=5)"""
import os
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import state_sync as bench  # noqa: E402

RUNS = int(os.environ.get("RUNS", "5"))


def cpu_of(binary, config, *args):
    child = subprocess.Popen([binary, "-c", str(config), *args], stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(child.pid, 0)
    if os.waitstatus_to_exitcode(status) not in (0, 3):
        raise SystemExit(f"{binary} {' '.join(args)} failed: {child.stderr.read().decode()}")
    return usage.ru_utime + usage.ru_stime


def main():
    binaries = {"base": sys.argv[1], "new": sys.argv[2]}
    best = {(name, what): float("inf") for name in binaries for what in ("plan", "apply", "plan-export")}
    with tempfile.TemporaryDirectory() as directory:
        work = Path(directory)
        state = bench.membership_file(work)
        for _ in range(RUNS):
            for name, binary in binaries.items():
                with bench.Responder("apply") as peer:
                    config = bench.client_file(work, peer.url, "apply.toml")
                    cpu_of(binary, config, "test")
                    plan = cpu_of(binary, config, "plan", "--detailed-exitcode", str(state))
                    apply = cpu_of(binary, config, "apply", "--yes", str(state))
                best[name, "plan"] = min(best[name, "plan"], plan)
                best[name, "apply"] = min(best[name, "apply"], apply)
        with bench.Responder("plan") as peer:
            config = bench.client_file(work, peer.url, "plan.toml")
            exported = subprocess.run([binaries["base"], "-c", str(config), "export"], capture_output=True,
                                      check=True).stdout
            (work / "live.toml").write_bytes(exported)
            for _ in range(RUNS):
                for name, binary in binaries.items():
                    cpu = cpu_of(binary, config, "plan", "--detailed-exitcode", str(work / "live.toml"))
                    best[name, "plan-export"] = min(best[name, "plan-export"], cpu)
    print("| run | base CPU | new CPU | new / base |")
    print("|---|---:|---:|---:|")
    for what, label in (("plan", "plan, 10,000 changes"), ("apply", "apply --yes, 10,000 changes"),
                        ("plan-export", "plan, 100,000-user export")):
        base, new = best["base", what], best["new", what]
        print(f"| {label} | {base * 1e3:.0f} ms | {new * 1e3:.0f} ms | {new / base:.2f}x |")


if __name__ == "__main__":
    main()
