"""The password prompt through a real pseudo-terminal: where the prompt goes, what is echoed,
what is sent, and that the terminal is left as it was found."""
import fcntl
import os
import select
import signal
import subprocess
import sys
import termios
import time

import pytest

from conftest import BINARY, clean_env, run
from gateway_double import Reply
from support_present import PROMPT_WAIT, client_config, request_body, run_on_terminal

PROMPT = b"Password for user 'bob': "
NEWLINE_ECHO = b"\r\n"  # only the final line feed shows, as the terminal writes it


@pytest.fixture
def config(tmp_path, gateway, admin_key_file):
    return client_config(tmp_path, gateway.url, admin_key_file)


# Enter on a terminal sends a carriage return, which the terminal turns into a line feed;
# Ctrl-V then Enter puts a real carriage return into the line.
@pytest.mark.parametrize("keys, password", [
    (b"hunter2\r", "hunter2"),
    (b"\r", ""),
    (b"  p\xc3\xa4ss w\xc3\xb6rd \r", "  p\u00e4ss w\u00f6rd "),
    (b"crlf\x16\r\n", "crlf"),
    (b"\\\"quote\r", "\\\"quote"),
])
@pytest.mark.parametrize("command, method", [
    (["user", "password", "bob"], "admin.user.set_password"),
    (["user", "create", "bob"], "admin.user.create"),
])
def test_typed_password_goes_into_the_request_only(config, gateway, keys, password, command, method):
    gateway.script(Reply.result(None))
    result = run_on_terminal(["-c", str(config), *command], keys)
    assert (result.status, result.stdout, result.stderr) == (0, "OK\n", "")
    assert (result.terminal, result.echo_after) == (PROMPT + NEWLINE_ECHO, True)
    [request] = gateway.requests
    assert request.body == request_body(method, {"password": password, "user": "bob"})
    assert request.auth_error is None


@pytest.mark.parametrize("flags, stdout", [(["-j"], "null\n"), (["-s"], ""), (["-s", "-j"], "")])
def test_prompted_commands_follow_the_output_switches(config, gateway, flags, stdout):
    gateway.script(Reply.result(None))
    result = run_on_terminal([*flags, "-c", str(config), "user", "password", "bob"], b"pw\r")
    assert (result.status, result.stdout, result.stderr) == (0, stdout, "")


def test_password_is_not_shown_when_the_call_fails(config, gateway):
    gateway.script(Reply.error(-32001, "User 'bob' does not exist"))
    result = run_on_terminal(["-c", str(config), "user", "password", "bob"], b"Sw0rdf1sh\r")
    assert (result.status, result.stdout) == (1, "")
    assert result.stderr == "Error: Failed(\"RPC Error -32001: User 'bob' does not exist\")\n"
    assert result.terminal == PROMPT + NEWLINE_ECHO
    assert b"Sw0rdf1sh" in gateway.requests[0].body


@pytest.mark.parametrize("keys, terminal, error", [
    (b"\x04", PROMPT, 'Io("unexpected end of file")'),
    (b"half\x04\x04", PROMPT, 'Io("unexpected end of file")'),
    (b"\xff\xfe\r", PROMPT + NEWLINE_ECHO, 'Io("stream did not contain valid UTF-8")'),
    (b"ok\xc3\r", PROMPT + NEWLINE_ECHO, 'Io("stream did not contain valid UTF-8")'),
])
def test_bad_input_fails_before_anything_is_sent(config, gateway, keys, terminal, error):
    result = run_on_terminal(["-c", str(config), "user", "password", "bob"], keys)
    assert (result.status, result.stdout, result.stderr) == (1, "", f"Error: {error}\n")
    assert (result.terminal, result.echo_after) == (terminal, True)
    assert gateway.requests == []


def test_interrupt_at_the_prompt_restores_echo(config, gateway):
    result = run_on_terminal(["-c", str(config), "user", "password", "bob"], b"secr\x03")
    assert (result.status, result.stdout, result.stderr) == (-signal.SIGINT, "", "")
    assert (result.terminal, result.echo_after) == (PROMPT, True)
    assert gateway.requests == []


@pytest.mark.parametrize("command", [["user", "password", "bob"], ["user", "create", "bob"]])
def test_without_a_terminal_nothing_is_sent(config, gateway, command):
    # A session of its own without a controlling terminal, as under cron or in CI.
    result = run(["-c", str(config), *command], start_new_session=True)
    assert (result.status, result.stdout) == (1, "")
    assert result.stderr == 'Error: Io("No such device or address")\n'
    assert gateway.requests == []


# A minimal job-control shell: it leads the terminal's session and runs admin-cli as the
# foreground job in a process group of its own, as an interactive shell does. (A process
# group without such a parent is orphaned, and the kernel does not stop those on SIGTSTP.)
# It reports the job's process id on a pipe and ends with the job's status.
JOB_SHELL = """
import os, signal, sys
binary, report = sys.argv[1], int(sys.argv[2])
signal.signal(signal.SIGTTOU, signal.SIG_IGN)
tty = os.open("/dev/tty", os.O_RDWR)
pid = os.fork()
if pid == 0:
    os.setpgid(0, 0)
    os.tcsetpgrp(tty, os.getpid())
    os.close(tty)
    os.close(report)
    signal.signal(signal.SIGTTOU, signal.SIG_DFL)
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    os.execv(binary, ["admin-cli", *sys.argv[3:]])
try:
    os.setpgid(pid, pid)
except OSError:
    pass  # the job got there first
os.tcsetpgrp(tty, pid)
os.write(report, str(pid).encode())
os.close(report)
status = os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1])
sys.exit(status if status >= 0 else 128 - status)
"""


class JobOnTerminal:
    """admin-cli as the foreground job of a pseudo-terminal, with the test as the typist."""

    def __init__(self, args):
        # The test keeps the slave open too, so what is left reads without a hang-up.
        self.master, self.slave = os.openpty()
        report_read, report_write = os.pipe()
        try:
            self.shell = subprocess.Popen(
                [sys.executable, "-c", JOB_SHELL, BINARY, str(report_write), *args],
                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                env=clean_env(), start_new_session=True, pass_fds=(report_write,),
                preexec_fn=lambda: fcntl.ioctl(self.slave, termios.TIOCSCTTY, 0))
        finally:
            os.close(report_write)
        self.terminal = bytearray()
        with os.fdopen(report_read, "rb") as report:
            self.pid = int(report.read())

    def close(self):
        if self.shell.poll() is None:
            os.kill(self.pid, signal.SIGKILL)
            self.shell.kill()
            self.shell.wait()
        os.close(self.slave)
        os.close(self.master)

    def echo_is_on(self):
        return bool(termios.tcgetattr(self.master)[3] & termios.ECHO)

    def state(self):
        with open(f"/proc/{self.pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0]

    def type(self, keys):
        os.write(self.master, keys)

    def wait_for(self, condition, what):
        """Polls until `condition()` holds, reading the terminal meanwhile."""
        deadline = time.monotonic() + PROMPT_WAIT
        while not condition():
            assert time.monotonic() < deadline, f"gave up waiting: {what}"
            if select.select([self.master], [], [], 0.01)[0]:
                self.terminal.extend(os.read(self.master, 4096))

    def finish(self):
        self.wait_for(lambda: self.shell.poll() is not None, "the run to end")
        self.wait_for(lambda: not select.select([self.master], [], [], 0)[0], "the terminal to drain")
        stdout, stderr = self.shell.communicate(timeout=PROMPT_WAIT)
        return self.shell.returncode, stdout.decode(), stderr.decode()


@pytest.fixture
def job():
    jobs = []

    def start(args):
        jobs.append(JobOnTerminal(args))
        return jobs[-1]

    yield start
    for j in jobs:
        j.close()


@pytest.mark.parametrize("suspend", [
    pytest.param(lambda j: j.type(b"\x1a"), id="ctrl-z"),
    pytest.param(lambda j: os.kill(j.pid, signal.SIGTSTP), id="kill-tstp"),
])
def test_suspend_at_the_prompt_stops_the_job_and_asks_again_on_resume(config, gateway, job, suspend):
    gateway.script(Reply.result(None))
    j = job(["-c", str(config), "user", "password", "bob"])
    j.wait_for(lambda: not j.echo_is_on(), "echo off at the prompt")

    suspend(j)
    # A job that cannot stop spins; the deadline only bounds such a failing run.
    j.wait_for(lambda: j.state() == "T", "the job to stop")
    assert j.echo_is_on()
    j.type(b"seen")  # the shell's next command line: the terminal shows it
    j.wait_for(lambda: j.terminal.endswith(b"seen"), "typing to be echoed while stopped")
    assert j.state() == "T"

    os.kill(j.pid, signal.SIGCONT)  # what `fg` sends
    j.wait_for(lambda: not j.echo_is_on(), "echo off again after resuming")
    j.type(b"hunter2\r")
    status, stdout, stderr = j.finish()

    assert (status, stdout, stderr) == (0, "OK\n", "")
    # Asked anew after the stop; what was typed meanwhile is not part of the password.
    assert bytes(j.terminal) == PROMPT + b"seen" + PROMPT + NEWLINE_ECHO
    assert j.echo_is_on()
    [request] = gateway.requests
    assert request.body == request_body("admin.user.set_password", {"password": "hunter2", "user": "bob"})
