"""The time-out bounds a whole run, name resolution included: with a resolver that never answers,
a run ends within its time-out instead of waiting out the system resolver's own retries.

Each case runs in a private network and mount namespace whose resolv.conf names a DNS server on
127.0.0.1 that takes every question and answers none."""
import json
import os
import shutil
import subprocess
import sys

import pytest

from conftest import BINARY, clean_env, report_line
from support_rpc import client_file

HOST_URL = "http://gateway.example:8080"
TIMEOUT = 2
MARGIN = 0.5

# Runs inside the namespaces: brings up loopback, puts the silent server in place, runs the
# binary with each argument list given as JSON and prints each status, output and wall time.
_INSIDE = r"""
import fcntl, json, socket, struct, subprocess, sys, time
resolv, nsswitch, binary, runs = sys.argv[1:]
probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
flags = struct.unpack("16sh", fcntl.ioctl(probe, 0x8913, struct.pack("16sh", b"lo", 0)))[1]  # SIOCGIFFLAGS
fcntl.ioctl(probe, 0x8914, struct.pack("16sh", b"lo", flags | 1))  # SIOCSIFFLAGS: IFF_UP
subprocess.run(["mount", "--bind", resolv, "/etc/resolv.conf"], check=True)
subprocess.run(["mount", "--bind", nsswitch, "/etc/nsswitch.conf"], check=True)
silent = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
silent.bind(("127.0.0.1", 53))  # bound and never read: every question goes unanswered
outcomes = []
for args in json.loads(runs):
    started = time.monotonic()
    proc = subprocess.run([binary, *args], capture_output=True, timeout=60)
    outcomes.append({"status": proc.returncode, "stdout": proc.stdout.decode(), "stderr": proc.stderr.decode(),
                     "elapsed": time.monotonic() - started})
print(json.dumps(outcomes))
"""


def _namespaces_refused():
    if shutil.which("unshare") is None or shutil.which("mount") is None:
        return "needs unshare and mount (util-linux)"
    probe = subprocess.run(["unshare", "-n", "-m", "true"], capture_output=True)
    if probe.returncode != 0:
        return "private network and mount namespaces are not permitted here: " + probe.stderr.decode().strip()
    if not os.path.exists("/etc/resolv.conf") or not os.path.exists("/etc/nsswitch.conf"):
        return "needs /etc/resolv.conf and /etc/nsswitch.conf to mount over"
    return None


_REFUSED = _namespaces_refused()
pytestmark = pytest.mark.skipif(_REFUSED is not None, reason=_REFUSED or "")


def run_with_silent_resolver(tmp_path, make_args):
    """The outcome of the run that `make_args(config)` describes, with a time from which the cost
    of a run that needs no network (start-up, reading the key, a refused connection) is taken
    away, so that a slow build (a sanitized one, say) measures the wait alone."""
    config = tmp_path / "client.toml"
    quick = tmp_path / "quick.toml"
    quick.write_text(config.read_text().replace(HOST_URL, "http://127.0.0.1:1"))
    resolv = tmp_path / "resolv.conf"
    # The system's default retries, written out: two tries of five seconds each.
    resolv.write_text("nameserver 127.0.0.1\noptions timeout:5 attempts:2\n")
    nsswitch = tmp_path / "nsswitch.conf"
    nsswitch.write_text("hosts: files dns\n")
    runs = json.dumps([make_args(quick), make_args(config)])
    proc = subprocess.run(["unshare", "-n", "-m", sys.executable, "-c", _INSIDE, str(resolv), str(nsswitch),
                           BINARY, runs], capture_output=True, env=clean_env(), timeout=120)
    assert proc.returncode == 0, proc.stderr.decode()
    baseline, outcome = json.loads(proc.stdout)
    outcome["elapsed"] -= baseline["elapsed"]
    return outcome


def test_run_ends_within_its_time_out(admin_key_file, tmp_path):
    client_file(tmp_path, HOST_URL, key_file=admin_key_file, timeout=f"{TIMEOUT}s")
    outcome = run_with_silent_resolver(tmp_path, lambda config: ["--config", str(config), "test"])
    assert (outcome["status"], outcome["stdout"], outcome["stderr"]) == (
        1, "", report_line("Failed", f"error sending request for url ({HOST_URL}/.holvane/rpc.admin)"))
    assert outcome["elapsed"] < TIMEOUT + MARGIN


@pytest.mark.parametrize("args", [["--config", "{config}", "doctor"], ["__complete", "users", "-c", "{config}"]],
                         ids=["doctor", "name completion"])
def test_other_callers_of_the_transport_end_within_it_too(admin_key_file, tmp_path, args):
    client_file(tmp_path, HOST_URL, key_file=admin_key_file, timeout=f"{TIMEOUT}s")
    outcome = run_with_silent_resolver(tmp_path, lambda config: [arg.format(config=config) for arg in args])
    assert outcome["elapsed"] < TIMEOUT + MARGIN, outcome
