"""Helpers for the black-box tests of presentation, execution order and the password prompt:
a client configuration file, and a run whose controlling terminal is a pseudo-terminal."""
import fcntl
import json
import os
import select
import signal
import subprocess
import termios
import time
from dataclasses import dataclass
from pathlib import Path

from conftest import BINARY, clean_env

PROMPT_WAIT = 10.0  # seconds; a hung binary fails the test instead of hanging it


def client_config(directory, url, key_file=None, text=None) -> Path:
    """Writes a client file for `url` (and `key_file`, when given); `text` replaces it whole."""
    path = Path(directory) / "client.toml"
    if text is None:
        text = f'url = "{url}"\n' + (f'key_file = "{key_file}"\n' if key_file is not None else "")
    path.write_text(text)
    return path


def request_body(method, params) -> bytes:
    """The exact bytes of the first request of a run."""
    envelope = {"jsonrpc": "2.0", "id": 1, "method": method, "params": params}
    return json.dumps(envelope, separators=(",", ":"), ensure_ascii=False).encode()


@dataclass
class TerminalRun:
    status: int
    stdout: str
    stderr: str
    terminal: bytes  # everything the program wrote to the terminal, echo included
    echo_after: bool  # whether the terminal echoes again once the program has ended


def _echo_is_on(fd) -> bool:
    return bool(termios.tcgetattr(fd)[3] & termios.ECHO)


def run_on_terminal(args, keys: bytes | None, *, env=None, cwd=None) -> TerminalRun:
    """Runs admin-cli in a session of its own whose controlling terminal is a fresh pty.

    Standard input is closed and standard output and error are pipes, so only the terminal
    can carry the prompt. When `keys` is given they are typed once the program has switched
    echo off (typing earlier would be flushed by the switch); None types nothing.
    """
    full_env = clean_env(env)
    master, slave = os.openpty()
    try:
        child = subprocess.Popen(
            ["admin-cli", *args], executable=BINARY, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE, env=full_env, cwd=cwd, start_new_session=True,
            preexec_fn=lambda: fcntl.ioctl(slave, termios.TIOCSCTTY, 0))
        terminal = bytearray()
        deadline = time.monotonic() + PROMPT_WAIT

        def pump(wait):
            if select.select([master], [], [], wait)[0]:
                terminal.extend(os.read(master, 4096))

        try:
            if keys is not None:
                while _echo_is_on(master) and child.poll() is None:
                    assert time.monotonic() < deadline, "the program never switched echo off"
                    pump(0.01)
                if child.poll() is None:
                    os.write(master, keys)
            while child.poll() is None:
                assert time.monotonic() < deadline, "the program did not end"
                pump(0.01)
            # The parent still holds the slave, so what is left reads without a hang-up.
            while select.select([master], [], [], 0)[0]:
                terminal.extend(os.read(master, 4096))
            stdout, stderr = child.communicate(timeout=PROMPT_WAIT)
        finally:
            if child.poll() is None:
                child.send_signal(signal.SIGKILL)
                child.wait()
        return TerminalRun(child.returncode, stdout.decode("utf-8", "replace"),
                           stderr.decode("utf-8", "replace"), bytes(terminal), _echo_is_on(master))
    finally:
        os.close(slave)
        os.close(master)
