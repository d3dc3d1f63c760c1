"""apply with changes in flight together, against a peer that answers each change after a delay.

    /usr/bin/python3 bench/apply_parallel.py [BINARY]     (default: build-bench/admin-cli)
    DELAY=0.02          seconds each change waits for its answer, standing for a round trip
    CHANGE_GROUPS=100   groups of 100 memberships: CHANGE_GROUPS * 101 changes
    SERIAL_GROUPS=10    the same for the serialising peer, whose time is the sum of the delays
    CALLGRIND_GROUPS=10 the same for the instruction counts (0: skip them)

1. bench/state_responder.py answering each change after DELAY, serving its connections at once:
   `apply --parallelism 8` (and the default) against `--parallelism 1`, wall and the client's CPU
   (user + system).
2. The same peer carrying out one change at a time (a gateway that serialises them): 1, the
   default and 8, which must not be slower than 1.
3. Callgrind against the instant responder: the client's instructions per change (the inclusive
   cost of sending the changes: `run_actions`, and each lane's `drive_lane`) against those of one
   request's signature (`EVP_DigestSign`, per signed call), with 1 and 8."""
import os
import re
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import state_sync  # noqa: E402
from state_sync import Responder, client_file, membership_file  # noqa: E402

BINARY = state_sync.BINARY
DELAY = os.environ.get("DELAY", "0.02")
GROUPS = int(os.environ.get("CHANGE_GROUPS", "100"))
SERIAL_GROUPS = int(os.environ.get("SERIAL_GROUPS", "10"))
CALLGRIND_GROUPS = int(os.environ.get("CALLGRIND_GROUPS", "10"))
DEFAULT = "4"
READS = 3  # the three list calls before the changes, each signed too


def changes(groups):
    return groups * 101


def applied(work, groups, parallelism, *responder):
    """One apply of `groups` groups against a fresh responder: (wall, CPU, connections seen)."""
    with Responder("apply", *responder) as peer:
        config = client_file(work, peer.url, "client.toml")
        state_sync.timed(config, "test")  # creates the key, outside the measurement
        before = peer.stats()
        wall, cpu = state_sync.timed(config, "apply", "--yes", "--parallelism", parallelism,
                                     str(membership_file(work, groups)))
        connections = peer.stats()["connections"] - before["connections"] - 1  # less the one asking
    return wall, cpu, connections


def inclusive(annotated, pattern):
    """The summed inclusive instructions of the whole functions (`file:function [object]`) whose
    name matches `pattern`."""
    total = 0
    for line in annotated.splitlines():
        match = re.match(r"\s*([\d,]+) \([^)]*\)\s+[^:]*:(.*) \[[^\]]*\]$", line)
        if match and re.search(pattern, match[2]):
            total += int(match[1].replace(",", ""))
    return total


def instructions(work, groups, parallelism):
    """Per change: the client's instructions sending it, and one signature's."""
    out = work / f"callgrind.{parallelism}"
    with Responder("apply") as peer:
        config = client_file(work, peer.url, "client.toml")
        state_sync.timed(config, "test")
        subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", BINARY, "-c", str(config),
                        "apply", "--yes", "--parallelism", parallelism, str(membership_file(work, groups))],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    annotated = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--threshold=100", str(out)],
                               capture_output=True, text=True, check=True).stdout
    sending = inclusive(annotated, r"admin_cli::run_actions\(|drive_lane\(")
    signing = inclusive(annotated, r"^EVP_DigestSign$")
    return sending / changes(groups), signing / (changes(groups) + READS)


def main():
    with tempfile.TemporaryDirectory() as directory:
        work = Path(directory)
        delayed = {p: applied(work, GROUPS, p, DELAY) for p in ("1", DEFAULT, "8")}
        serial = {p: applied(work, SERIAL_GROUPS, p, DELAY, "serial") for p in ("1", DEFAULT, "8")}
        counts = {p: instructions(work, CALLGRIND_GROUPS, p) for p in ("1", "8")} if CALLGRIND_GROUPS else {}

    print(f"\n{changes(GROUPS):,} changes, each answered after {float(DELAY) * 1e3:g} ms, connections served at once\n")
    print("| parallelism | wall | client CPU | connections | wall ratio | CPU ratio |")
    print("|---:|---:|---:|---:|---:|---:|")
    one = delayed["1"]
    for name, (wall, cpu, connections) in delayed.items():
        print(f"| {name} | {wall:.2f} s | {cpu:.2f} s | {connections} | {one[0] / wall:.2f}x faster | "
              f"{cpu / one[1]:.2f}x |")
    print(f"\n{changes(SERIAL_GROUPS):,} changes against a peer that carries out one change at a time\n")
    print("| parallelism | wall | client CPU | wall against 1 |")
    print("|---:|---:|---:|---:|")
    for name, (wall, cpu, _) in serial.items():
        print(f"| {name} | {wall:.2f} s | {cpu:.2f} s | {wall / serial['1'][0]:.3f}x |")
    if counts:
        print(f"\ncallgrind, {changes(CALLGRIND_GROUPS):,} changes against the instant responder\n")
        print("| parallelism | instructions per change | per signature (EVP_DigestSign) | ratio |")
        print("|---:|---:|---:|---:|")
        for name, (sending, signing) in counts.items():
            print(f"| {name} | {sending:,.0f} | {signing:,.0f} | {sending / signing:.2f}x |")


if __name__ == "__main__":
    main()
