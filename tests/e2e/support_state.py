"""Helpers for the state file tests: a gateway double that can fail or drop one change request,
and a run at a pseudo-terminal that answers the apply question."""
import fcntl
import os
import select
import signal
import subprocess
import termios
import threading
import time

import pytest

import gateway_double as gd
import pytest
from conftest import BINARY, clean_env, run
from support_present import client_config

READS = ["admin.user.list", "admin.group.list", "admin.app.list"]
CHANGES = {"admin.group.create", "admin.group.delete", "admin.group.add_user", "admin.group.remove_user",
           "admin.user.create", "admin.user.delete", "admin.user.set_password", "admin.invalidate"}
QUESTION = b"Make these changes? Only 'yes' goes on: "
WAIT = 10.0  # seconds; a hung binary fails the test instead of hanging it


class StateDouble(gd.GatewayDouble):
    """The double with a store to fill directly, and one change request that goes wrong: the
    Nth fails with an error reply, or is carried out and then left without a reply."""

    def __init__(self, key):
        super().__init__(key)
        self._changes = 0
        self._fault_at = None
        self._fault = None
        self._pending = threading.local()
        self._count_lock = threading.Lock()

    def add_user(self, login, kind="reg", groups=()):
        self.store.users[login] = gd.User(kind, "secret-" + login if kind == "reg" else "")
        for group in groups:
            self.store.groups.setdefault(group, []).append(login)

    def fail_change(self, n, reply):
        """The Nth change request gets `reply`; a dropping reply is carried out first."""
        self._fault_at, self._fault = n, reply

    def record(self, request):
        super().record(request)
        self._pending.reply = None
        if request.target != gd.ADMIN_PATH or request.json().get("method") not in CHANGES:
            return
        with self._count_lock:
            self._changes += 1
            if self._changes != self._fault_at:
                return
        if self._fault.drop:
            self.answer(request.body, admin=True)  # the gateway acted; only the reply is lost
        self._pending.reply = self._fault

    def next_reply(self, body=b""):
        return getattr(self._pending, "reply", None) or super().next_reply(body)

    def methods(self, since=0):
        return [r.json()["method"] for r in self.requests[since:]]

    def changes(self, since=0):
        return [(r.json()["method"], r.json()["params"]) for r in self.requests[since:]
                if r.json()["method"] in CHANGES]


@pytest.fixture
def state_gateway(admin_key_file):
    """A running StateDouble that trusts `admin_key_file`."""
    with StateDouble(admin_key_file) as running:
        yield running


def timed_config(directory, gateway, key_file, timeout):
    """A client file for `gateway` with the time-out `timeout` ("1s")."""
    path = directory / "client.toml"
    path.write_text(f'url = "{gateway.url}"\nkey_file = "{key_file}"\ntimeout = "{timeout}"\n')
    return path


def start_apply(config, state, parallelism=1):
    """`apply --yes` started in the background, its standard output and error on pipes; by default
    one change after the other, as the tests of a stop count them."""
    return subprocess.Popen(["admin-cli", "-c", str(config), "apply", "--yes", "--parallelism", str(parallelism),
                             state], executable=BINARY,
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            env=clean_env())


def wait_for(condition, what):
    deadline = time.monotonic() + 2 * WAIT
    while not condition():
        assert time.monotonic() < deadline, what
        time.sleep(0.002)


def finish(child):
    """Waits for `child`; returns its status, standard output and standard error."""
    try:
        stdout, stderr = child.communicate(timeout=20)
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()
    return child.returncode, stdout.decode(), stderr.decode()


def answer_on_terminal(args, answer: bytes | None, *, before_answer=None, env=None, question=QUESTION):
    """Runs admin-cli with a fresh pty as its controlling terminal, waits for the apply
    question, calls `before_answer`, types `answer` (None: types nothing and hangs up).
    Returns (status, stdout, stderr, terminal bytes)."""
    master, slave = os.openpty()
    try:
        child = subprocess.Popen(["admin-cli", *args], executable=BINARY, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=clean_env(env),
                                 start_new_session=True,
                                 preexec_fn=lambda: fcntl.ioctl(slave, termios.TIOCSCTTY, 0))
        terminal = bytearray()
        deadline = time.monotonic() + WAIT
        try:
            while question not in terminal and child.poll() is None:
                assert time.monotonic() < deadline, "the question never came"
                if select.select([master], [], [], 0.01)[0]:
                    terminal.extend(os.read(master, 4096))
            if child.poll() is None:
                if before_answer is not None:
                    before_answer()
                if answer is None:
                    os.write(master, b"\x04")  # end of input
                else:
                    os.write(master, answer)
            stdout, stderr = child.communicate(timeout=WAIT)
            while select.select([master], [], [], 0)[0]:
                terminal.extend(os.read(master, 4096))
        finally:
            if child.poll() is None:
                child.send_signal(signal.SIGKILL)
                child.wait()
        return child.returncode, stdout.decode(), stderr.decode(), bytes(terminal)
    finally:
        os.close(slave)
        os.close(master)


@pytest.fixture
def gateway(admin_key_file):
    with StateDouble(admin_key_file) as running:
        yield running


@pytest.fixture
def config(tmp_path, gateway, admin_key_file):
    return client_config(tmp_path, gateway.url, admin_key_file)


@pytest.fixture
def cli(config):
    def invoke(*args, **kwargs):
        return run(["-c", str(config), *args], **kwargs)
    return invoke


def state_file(tmp_path, text, name="state.toml"):
    path = tmp_path / name
    path.write_text(text)
    return str(path)
