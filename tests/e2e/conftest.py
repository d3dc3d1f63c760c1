"""Shared helpers for the black-box tests: they run the built binary and compare whole outputs."""
import os
import subprocess
import sys
from dataclasses import dataclass
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "gateway"))

BINARY = os.environ.get("ADMIN_CLI", str(ROOT / "build" / "admin-cli"))


@dataclass
class Result:
    status: int
    stdout: str
    stderr: str


def run(args, *, env=None, input=None, cwd=None, timeout=30, argv0=None):
    """Runs admin-cli with `args` and returns its status, standard output and standard error.

    The environment is the caller's minus proxy variables and logging, plus `env`, so a
    developer's shell settings cannot change the outcome.
    """
    full_env = {k: v for k, v in os.environ.items()
                if k.lower() not in ("http_proxy", "https_proxy", "all_proxy", "no_proxy")
                and k != "HOLVANE_LOG"}
    full_env.update(env or {})
    proc = subprocess.run(
        [BINARY, *args],
        executable=BINARY,
        input=input.encode() if isinstance(input, str) else (input if input is not None else b""),
        capture_output=True,
        env=full_env,
        cwd=cwd,
        timeout=timeout,
    ) if argv0 is None else subprocess.run(
        [argv0, *args],
        executable=BINARY,
        input=b"" if input is None else (input.encode() if isinstance(input, str) else input),
        capture_output=True,
        env=full_env,
        cwd=cwd,
        timeout=timeout,
    )
    return Result(proc.returncode, proc.stdout.decode("utf-8", "replace"),
                  proc.stderr.decode("utf-8", "replace"))


@pytest.fixture
def cli():
    return run
