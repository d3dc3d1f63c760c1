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
# binary once and prints its status, output and wall time as JSON.
_INSIDE = r"""
import fcntl, json, socket, struct, subprocess, sys, time
resolv, nsswitch, binary, *args = sys.argv[1:]
probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
flags = struct.unpack("16sh", fcntl.ioctl(probe, 0x8913, struct.pack("16sh", b"lo", 0)))[1]  # SIOCGIFFLAGS
fcntl.ioctl(probe, 0x8914, struct.pack("16sh", b"lo", flags | 1))  # SIOCSIFFLAGS: IFF_UP
subprocess.run(["mount", "--bind", resolv, "/etc/resolv.conf"], check=True)
subprocess.run(["mount", "--bind", nsswitch, "/etc/nsswitch.conf"], check=True)
silent = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
silent.bind(("127.0.0.1", 53))  # bound and never read: every question goes unanswered
started = time.monotonic()
proc = subprocess.run([binary, *args], capture_output=True, timeout=60)
elapsed = time.monotonic() - started
print(json.dumps({"status": proc.returncode, "stdout": proc.stdout.decode(), "stderr": proc.stderr.decode(),
                  "elapsed": elapsed}))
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


def run_with_silent_resolver(tmp_path, args):
    resolv = tmp_path / "resolv.conf"
    # The system's default retries, written out: two tries of five seconds each.
    resolv.write_text("nameserver 127.0.0.1\noptions timeout:5 attempts:2\n")
    nsswitch = tmp_path / "nsswitch.conf"
    nsswitch.write_text("hosts: files dns\n")
    proc = subprocess.run(["unshare", "-n", "-m", sys.executable, "-c", _INSIDE, str(resolv), str(nsswitch),
                           BINARY, *args], capture_output=True, env=clean_env(), timeout=90)
    assert proc.returncode == 0, proc.stderr.decode()
    return json.loads(proc.stdout)


def test_run_ends_within_its_time_out(admin_key_file, tmp_path):
    config = client_file(tmp_path, HOST_URL, key_file=admin_key_file, timeout=f"{TIMEOUT}s")
    outcome = run_with_silent_resolver(tmp_path, ["--config", str(config), "test"])
    assert (outcome["status"], outcome["stdout"], outcome["stderr"]) == (
        1, "", report_line("Failed", f"error sending request for url ({HOST_URL}/.holvane/rpc.admin)"))
    assert outcome["elapsed"] < TIMEOUT + MARGIN


@pytest.mark.parametrize("args", [["--config", "{config}", "doctor"], ["__complete", "users", "-c", "{config}"]],
                         ids=["doctor", "name completion"])
def test_other_callers_of_the_transport_end_within_it_too(admin_key_file, tmp_path, args):
    config = client_file(tmp_path, HOST_URL, key_file=admin_key_file, timeout=f"{TIMEOUT}s")
    outcome = run_with_silent_resolver(tmp_path, [arg.format(config=config) for arg in args])
    assert outcome["elapsed"] < TIMEOUT + MARGIN, outcome
