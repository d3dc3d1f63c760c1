"""A long apply told as it goes, and stopped cleanly: a signal, or standard output going away,
stops it before its next request, the request in flight keeps its reply, the whole account is
printed, and a plan afterwards shows exactly what was not attempted."""
import json
import signal
import time

import pytest

from conftest import run
from gateway_double import Reply
from support_state import finish, start_apply, timed_config, wait_for
from support_state import state_gateway  # noqa: F401 - a fixture

GROUPS = 400


@pytest.fixture
def gateway(state_gateway):
    return state_gateway


@pytest.fixture
def config(tmp_path, gateway, admin_key_file):
    return timed_config(tmp_path, gateway, admin_key_file, "30s")


def groups_file(tmp_path, count):
    path = tmp_path / "state.toml"
    path.write_text('[groups.admins]\nmembers = ["admin"]\n' +
                    "".join(f"[groups.g{n:03}]\nmembers = []\n" for n in range(count)))
    return str(path)


STOPPED = "apply stopped ({}): nothing more was sent; run apply again to plan the rest anew\n"


@pytest.mark.parametrize("signum", [signal.SIGINT, signal.SIGTERM, signal.SIGHUP])
def test_a_signal_part_way_stops_cleanly_and_plan_shows_the_rest(gateway, config, tmp_path, signum):
    state = groups_file(tmp_path, GROUPS)
    gateway.fail_change(100, Reply(act=True, delay=0.5))  # the 100th is in flight when the signal comes
    child = start_apply(config, state)
    # Each action is told as it ends, not only at the end.
    told = b""
    while not told.endswith(b"done: create group g098\n"):
        line = child.stdout.readline()
        assert line, "the run ended before its 99th change"
        told += line
    wait_for(lambda: len(gateway.changes()) == 100, "the 100th change never came")
    child.send_signal(signum)
    status, rest, stderr = finish(child)
    stdout = told.decode() + rest
    assert status == 4
    assert len(gateway.changes()) == 100
    name = signal.Signals(signum).name
    assert stderr == STOPPED.format(name)
    report = stdout.splitlines()
    assert report[-1] == "Applied: 100 done, 0 failed, 300 not attempted, 0 outcome unknown."
    assert report[-302] == "done: create group g099"
    left = [line.removeprefix("not attempted: create group ") for line in report[-301:-1]]
    assert left == [f"g{n:03}" for n in range(100, GROUPS)]
    planned = json.loads(run(["-c", str(config), "-j", "plan", state]).stdout)["actions"]
    assert [action["group"] for action in planned] == left


def test_a_second_signal_ends_the_request_in_flight_at_once(gateway, config, tmp_path):
    state = groups_file(tmp_path, 10)
    gateway.fail_change(3, Reply(act=True, delay=20))
    child = start_apply(config, state)
    wait_for(lambda: len(gateway.changes()) == 3, "the third change never came")
    started = time.monotonic()
    child.send_signal(signal.SIGINT)
    time.sleep(0.1)
    child.send_signal(signal.SIGINT)
    status, stdout, stderr = finish(child)
    assert time.monotonic() - started < 5
    assert status == 4
    assert stdout.endswith(f'outcome unknown: create group g002: Failed("error sending request for url '
                           f'({gateway.url}/.holvane/rpc.admin)")\n' +
                           "".join(f"not attempted: create group g{n:03}\n" for n in range(3, 10)) +
                           "Applied: 2 done, 0 failed, 7 not attempted, 1 outcome unknown.\n")
    assert stderr == STOPPED.format("SIGINT")


# The reader of standard output goes away part-way: the run stops as for a signal, and its
# account, which can no longer go there, follows the error report on standard error.
def test_standard_output_going_away_stops_cleanly_with_the_account_kept(gateway, config, tmp_path):
    state = groups_file(tmp_path, 10)
    gateway.fail_change(3, Reply(act=True, delay=0.5))
    child = start_apply(config, state)
    wait_for(lambda: len(gateway.changes()) == 3, "the third change never came")
    child.stdout.close()
    stderr = child.stderr.read().decode()
    child.wait(timeout=20)
    assert child.returncode == 4
    assert len(gateway.changes()) == 3
    note, account = stderr.split('Error: Io("Broken pipe")\n')
    assert note == STOPPED.format("standard output closed")
    assert account.startswith("Plan: 10 groups to create,")
    assert "\n+ group g000\n" in account
    assert account.endswith("done: create group g002\n" +
                            "".join(f"not attempted: create group g{n:03}\n" for n in range(3, 10)) +
                            "Applied: 3 done, 0 failed, 7 not attempted, 0 outcome unknown.\n")
