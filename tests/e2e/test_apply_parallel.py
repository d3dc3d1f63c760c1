"""Changes of one kind sent several at once over several connections: the kinds still run one
after the other, a failure or a signal stops new requests while the account stays in plan order,
and an overloaded gateway is waited out; with --parallelism 1, one change after the other over
one connection, exactly as before."""
import re
import signal
import time

import pytest

from conftest import run
from gateway_double import Reply
from support_state import CHANGES, finish, start_apply, timed_config, wait_for
from support_state import state_gateway  # noqa: F401 - a fixture

# Two of each of the six kinds, so that every phase has requests to overlap.
LIVE_GROUPS = {"keep": ["alice", "bob", "old-1", "old-2"], "gone-1": ["alice"], "gone-2": ["bob"]}
STATE = ('service_users = ["new-1", "new-2"]\n'
         '[groups.keep]\nmembers = ["new-1", "new-2"]\n'
         '[groups.admins]\nmembers = ["admin"]\n'
         '[groups.new-a]\nmembers = []\n[groups.new-b]\nmembers = []\n'
         '[prune]\ngroups = ["gone-*"]\nservice_users = ["old-*"]\n')
ACCOUNT = ("done: create group new-a\ndone: create group new-b\n"
           "done: create service user new-1\ndone: create service user new-2\n"
           "done: add new-1 to group keep\ndone: add new-2 to group keep\n"
           "done: remove alice from group keep\ndone: remove bob from group keep\n"
           "done: delete service user old-1\ndone: delete service user old-2\n"
           "done: delete group gone-1\ndone: delete group gone-2\n"
           "Applied: 12 done, 0 failed, 0 not attempted, 0 outcome unknown.\n")
PHASES = ["admin.group.create", "admin.user.create", "admin.group.add_user", "admin.group.remove_user",
          "admin.user.delete", "admin.group.delete"]


@pytest.fixture
def gateway(state_gateway):
    state_gateway.add_user("alice")
    state_gateway.add_user("bob")
    for login in ("old-1", "old-2"):
        state_gateway.add_user(login, "svc")
    for group, members in LIVE_GROUPS.items():
        state_gateway.store.groups[group] = list(members)
    return state_gateway


@pytest.fixture
def config(tmp_path, gateway, admin_key_file):
    return timed_config(tmp_path, gateway, admin_key_file, "10s")


def state_file(tmp_path, text):
    path = tmp_path / "state.toml"
    path.write_text(text)
    return str(path)


def change_requests(gateway):
    return [r for r in gateway.requests if r.json()["method"] in CHANGES]


def most_in_flight(requests):
    return max(sum(1 for other in requests if other.arrived <= r.arrived < other.finished) for r in requests)


def test_phases_run_in_order_with_requests_in_flight_together_inside_each(gateway, config, tmp_path):
    gateway.script(Reply(act=True, delay=0.2), times=None)
    result = run(["-c", str(config), "apply", "--yes", "--prune", "--force", "--parallelism", "4",
                  state_file(tmp_path, STATE)], env={"HOLVANE_LOG": "debug"})
    assert result.status == 0
    # Each call's time, and for a change the connection that carried it.
    calls = [m.groups() for m in map(CALL.fullmatch, result.stderr.splitlines()) if m]
    assert [connection for method, connection in calls if method not in CHANGES] == [None] * 3
    # No more connections than the largest kind of change can use.
    assert {connection for method, connection in calls if method in CHANGES} == {"1", "2"}
    # The account in plan order, whatever order the replies came in.
    assert result.stdout.endswith(ACCOUNT)
    requests = change_requests(gateway)
    methods = [r.json()["method"] for r in requests]
    assert methods == sorted(methods, key=PHASES.index)
    phases = [[r for r in requests if r.json()["method"] == method] for method in PHASES]
    assert [len(phase) for phase in phases] == [2, 2, 2, 2, 2, 2]
    for before, after in zip(phases, phases[1:]):
        assert max(r.finished for r in before) <= min(r.arrived for r in after)
    assert all(most_in_flight(phase) == 2 for phase in phases)
    assert len({r.client_port for r in requests}) == 2


def test_one_at_a_time_sends_todays_sequence_over_one_connection(gateway, config, tmp_path):
    result = run(["-c", str(config), "apply", "--yes", "--prune", "--force", "--parallelism", "1",
                  state_file(tmp_path, STATE)])
    assert (result.status, result.stderr) == (0, "")
    assert result.stdout.endswith(ACCOUNT)
    assert [r.json()["method"] for r in gateway.requests] == [
        "admin.user.list", "admin.group.list", "admin.app.list", *[m for m in PHASES for _ in range(2)]]
    assert len({r.client_port for r in gateway.requests}) == 1
    assert gateway.connections == 1


EIGHT_GROUPS = '[groups.admins]\nmembers = ["admin"]\n' + "".join(f"[groups.g{n}]\nmembers = []\n"
                                                                    for n in range(1, 9))


# g3 fails while g1, g2 and g4 are in flight: they keep their replies, nothing more is sent.
def test_a_failure_in_a_parallel_phase_stops_new_requests_and_accounts_for_every_change(gateway, config, tmp_path):
    gateway.script(Reply.error(-32099, "disk full", when='"g3"', delay=0.1))
    gateway.script(Reply(act=True, when="admin.group.create", delay=0.4), times=None)
    result = run(["-c", str(config), "apply", "--yes", "--parallelism", "4", state_file(tmp_path, EIGHT_GROUPS)])
    assert (result.status, result.stderr) == (4, "")
    assert result.stdout.endswith(
        "done: create group g1\ndone: create group g2\n"
        'failed: create group g3: Failed("RPC Error -32099: disk full")\ndone: create group g4\n'
        "not attempted: create group g5\nnot attempted: create group g6\n"
        "not attempted: create group g7\nnot attempted: create group g8\n"
        "Applied: 3 done, 1 failed, 4 not attempted, 0 outcome unknown.\n")
    assert sorted(params["group"] for _, params in gateway.changes()) == ["g1", "g2", "g3", "g4"]


CALL = re.compile(r'DEBUG holvane::rpc::call: Call ended method="([^"]*)" elapsed_ms="\d+\.\d{3}" outcome="ok"'
                  r'(?: connection="(\d+)")?')
OVERLOAD = re.compile(r'INFO holvane::apply: Gateway overloaded; sending the request again '
                      r'method="admin\.group\.create" delay_ms="(\d+)" try="2"')


@pytest.mark.parametrize("reply, waited", [
    (Reply.overloaded("1", when='"g2"'), 1000),
    (Reply.overloaded("0", status=503, when='"g2"'), 0),
    (Reply.overloaded(None, when='"g2"'), None),  # back-off: from 250 to 500 ms
], ids=["429 Retry-After", "503 Retry-After", "429 without Retry-After"])
def test_an_overloaded_gateway_is_waited_out_and_the_request_sent_again_once(gateway, config, tmp_path, reply,
                                                                              waited):
    gateway.script(reply)
    result = run(["-c", str(config), "apply", "--yes", state_file(tmp_path, EIGHT_GROUPS)],
                 env={"HOLVANE_LOG": "info"})
    assert result.status == 0
    assert result.stdout.endswith("Applied: 8 done, 0 failed, 0 not attempted, 0 outcome unknown.\n")
    delays = [int(m[1]) for m in map(OVERLOAD.fullmatch, result.stderr.splitlines()) if m]
    assert len(delays) == 1 and (delays[0] == waited if waited is not None else 250 <= delays[0] <= 500)
    g2 = [r for r in change_requests(gateway) if r.json()["params"]["group"] == "g2"]
    assert len(g2) == 2 and g2[1].arrived - g2[0].finished >= delays[0] / 1000 - 0.01
    assert sorted(params["group"] for _, params in gateway.changes()) == sorted([f"g{n}" for n in range(1, 9)] + ["g2"])


@pytest.mark.parametrize("retry_after, times, detail", [
    ("0", 5, "Unexpected response status: 429 Too Many Requests"),
    ("86400", 1, "the gateway is overloaded and asks to wait 86400 s before admin.group.create is sent again, "
                 "longer than the 60 s a run waits; run it again later"),
], ids=["five tries", "too long a wait"])
def test_an_overload_that_outlasts_the_tries_or_asks_too_long_a_wait_fails(gateway, config, tmp_path, retry_after,
                                                                           times, detail):
    gateway.script(Reply.overloaded(retry_after, when='"g1"'), times=times)
    result = run(["-c", str(config), "apply", "--yes", "--parallelism", "1", state_file(tmp_path, EIGHT_GROUPS)])
    assert result.status == 1
    assert result.stdout.endswith(
        f'failed: create group g1: Failed("{detail}")\n'
        + "".join(f"not attempted: create group g{n}\n" for n in range(2, 9))
        + "Applied: 0 done, 1 failed, 7 not attempted, 0 outcome unknown.\n")
    assert len(gateway.changes()) == times


# The second signal ends every request in flight at once: each is of unknown outcome.
def test_a_second_signal_ends_every_request_in_flight(gateway, config, tmp_path):
    gateway.script(Reply(act=True, delay=8, when="admin.group.create"), times=None)
    child = start_apply(config, state_file(tmp_path, EIGHT_GROUPS), parallelism=3)
    wait_for(lambda: len(gateway.changes()) == 3, "three changes never came")
    started = time.monotonic()
    child.send_signal(signal.SIGTERM)
    time.sleep(0.2)
    child.send_signal(signal.SIGTERM)
    status, stdout, stderr = finish(child)
    assert time.monotonic() - started < 4
    assert status == 4
    lines = stdout.splitlines()
    assert [line.split(":")[0] for line in lines[-9:-1]] == ["outcome unknown"] * 3 + ["not attempted"] * 5
    assert lines[-1] == "Applied: 0 done, 0 failed, 5 not attempted, 3 outcome unknown."
    assert stderr.endswith("apply stopped (SIGTERM): nothing more was sent; run apply again to plan the rest anew\n")
    assert len(gateway.changes()) == 3
