"""Shared helpers for the black-box tests: they run the built binary and compare whole outputs."""
import os
import subprocess
import sys
from dataclasses import dataclass
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "gateway"))

pytest_plugins = ["gateway_fixtures"]

BINARY = os.environ.get("ADMIN_CLI", str(ROOT / "build" / "admin-cli"))

# Settings of the developer's shell that would change the outcome of a run.
_SCRUBBED = {"http_proxy", "https_proxy", "all_proxy", "no_proxy", "holvane_log",
             "ssl_cert_file", "ssl_cert_dir", "holvane_settings", "holvane_context", "holvane_journal"}


@dataclass
class Result:
    status: int
    stdout: str
    stderr: str


def report_line(kind, text):
    """The error report as the program writes it, for texts whose only control character is LF."""
    escaped = text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n")
    return f'Error: {kind}("{escaped}")\n'


def clean_env(extra=None):
    """The caller's environment without the settings that would change a run, plus `extra` (a
    value of None removes the variable). The journal is off unless a test asks for it, so that no
    run writes to the developer's own."""
    env = {k: v for k, v in os.environ.items() if k.lower() not in _SCRUBBED}
    env["HOLVANE_JOURNAL"] = "off"
    env.update(extra or {})
    return {k: v for k, v in env.items() if v is not None}


def run(args, *, env=None, input=b"", cwd=None, timeout=30, argv0="admin-cli", **popen):
    """Runs admin-cli with `args`; returns its status, standard output and standard error."""
    full_env = clean_env(env)
    if isinstance(input, str):
        input = input.encode()
    proc = subprocess.run([argv0, *args], executable=BINARY, input=input, capture_output=True,
                          env=full_env, cwd=cwd, timeout=timeout, **popen)
    return Result(proc.returncode, proc.stdout.decode("utf-8", "replace"),
                  proc.stderr.decode("utf-8", "replace"))
