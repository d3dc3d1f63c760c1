"""Access review reports against the three `-j ... list` calls they are made from.

    /usr/bin/python3 bench/review.py [BINARY]      (default build-bench/admin-cli)

Against bench/state_responder.py (review: 100,000 users, 1,000 groups of 100 members, 100
applications each allowing 10 groups; review-small: a tenth of each), times `-o csv report
access`, `-j report access` and `report hygiene` beside `-j user list`, `-j group list` and
`-j app list` run one after the other (best of RUNS, default 5, by wall time), and the peak
resident memory of each."""
import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from state_sync import BINARY, RUNS, Responder, client_file  # noqa: E402


def measured(config, *args):
    """(wall s, CPU s, peak RSS MiB) of one run."""
    start = time.monotonic()
    child = subprocess.Popen([BINARY, "-c", str(config), *args], stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.monotonic() - start
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit(f"admin-cli {' '.join(args)} failed: {child.stderr.read().decode()}")
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024


def best(config, *commands):
    """The best of RUNS of running `commands` one after the other: summed wall and CPU, top RSS."""
    runs = []
    for _ in range(RUNS):
        parts = [measured(config, *command) for command in commands]
        runs.append((sum(p[0] for p in parts), sum(p[1] for p in parts), max(p[2] for p in parts)))
    return min(runs, key=lambda r: r[0])


def main():
    print("| scenario | command | wall | CPU | peak RSS | wall ratio | CPU ratio |")
    print("|---|---|---:|---:|---:|---:|---:|")
    with tempfile.TemporaryDirectory() as directory:
        work = Path(directory)
        for scenario in ("review", "review-small"):
            with Responder(scenario) as peer:
                config = client_file(work, peer.url, scenario + ".toml")
                subprocess.run([BINARY, "-c", str(config), "test"], check=True, capture_output=True)
                lists = best(config, ["-j", "user", "list"], ["-j", "group", "list"], ["-j", "app", "list"])
                print(f"| {scenario} | three `-j` lists | {lists[0] * 1e3:.0f} ms | {lists[1] * 1e3:.0f} ms | "
                      f"{lists[2]:.1f} MiB | 1.00x | 1.00x |")
                for command in (["-o", "csv", "report", "access"], ["-j", "report", "access"],
                                ["report", "hygiene"]):
                    wall, cpu, rss = best(config, command)
                    print(f"| {scenario} | `{' '.join(command)}` | {wall * 1e3:.0f} ms | {cpu * 1e3:.0f} ms | "
                          f"{rss:.1f} MiB | {wall / lists[0]:.2f}x | {cpu / lists[1]:.2f}x |")


if __name__ == "__main__":
    main()
