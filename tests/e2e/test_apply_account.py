"""An apply's account against a gateway that misbehaves at the HTTP level: only a refusal the
gateway stated is `failed`; a change it may have made without saying so is `outcome unknown`
(exit 4) and is never sent again; one reply is never taken for another's."""
import signal
import time

import pytest

from conftest import run
from gateway_double import REQUEST_ID, Reply
from support_state import finish, start_apply, timed_config, wait_for
from support_state import state_gateway  # noqa: F401 - a fixture

DECODING = 'Failed("error decoding response body")'
TWO_GROUPS = '[groups.g1]\nmembers = []\n[groups.g2]\nmembers = []\n[groups.admins]\nmembers = ["admin"]\n'
ONLY_G2_LEFT = "Plan: 1 group to create, 0 service users to create, 0 members to add, " \
               "0 members to remove, 0 service users to delete, 0 groups to delete.\n+ group g2\n"


@pytest.fixture
def gateway(state_gateway):
    return state_gateway


@pytest.fixture
def config(tmp_path, gateway, admin_key_file):
    return timed_config(tmp_path, gateway, admin_key_file, "1s")


@pytest.fixture
def state(tmp_path):
    path = tmp_path / "state.toml"
    path.write_text(TWO_GROUPS)
    return str(path)


def sending_failed(gateway):
    return f'Failed("error sending request for url ({gateway.url}/.holvane/rpc.admin)")'


# Each reply comes after the gateway made the first change.
@pytest.mark.parametrize("reply, detail", [
    (Reply(act=True, cut=10), DECODING),
    (Reply(act=True, cut=10, stall=5), "sending"),
    (Reply(act=True, body="<html>made it</html>"), DECODING),
    (Reply(act=True, body={"jsonrpc": "2.0", "id": REQUEST_ID, "result": {"odd": 1}}),
     'InvalidData("result: expected null, found object")'),
    (Reply(act=True, status=201), 'Failed("Unexpected response status: 201 Created")'),
    (Reply(act=True, delay=5), "sending"),
    (Reply(act=True, drop=True), "sending"),
], ids=["body cut", "body hung", "body undecodable", "result of another shape", "other 2xx", "no reply in time",
        "reset"])
def test_a_change_made_without_a_decoded_reply_is_of_unknown_outcome(gateway, config, state, reply, detail):
    gateway.fail_change(1, reply)
    result = run(["-c", str(config), "apply", "--yes", "--parallelism", "1", state])
    detail = sending_failed(gateway) if detail == "sending" else detail
    assert result.status == 4
    assert result.stdout.endswith(f"\noutcome unknown: create group g1: {detail}\nnot attempted: create group g2\n"
                                  "Applied: 0 done, 0 failed, 1 not attempted, 1 outcome unknown.\n")
    assert gateway.changes() == [("admin.group.create", {"group": "g1"})]
    assert run(["-c", str(config), "plan", state]).stdout == ONLY_G2_LEFT


# What the gateway said it refused is failed; on the first change nothing changed: status 1.
@pytest.mark.parametrize("reply, detail", [
    (Reply.error(-32099, "read only"), 'Failed("RPC Error -32099: read only")'),
    (Reply(status=503), 'Failed("Unexpected response status: 503 Service Unavailable")'),
], ids=["error reply", "error status"])
def test_a_change_the_gateway_refused_is_failed(gateway, config, state, reply, detail):
    gateway.fail_change(1, reply)
    result = run(["-c", str(config), "apply", "--yes", "--parallelism", "1", state])
    assert result.status == 1
    assert result.stdout.endswith(f"\nfailed: create group g1: {detail}\nnot attempted: create group g2\n"
                                  "Applied: 0 done, 1 failed, 1 not attempted, 0 outcome unknown.\n")


# A second copy of g1's reply arrives once g2's request is on its way: it would pass for g2's.
def test_a_reply_that_belongs_to_another_request_is_of_unknown_outcome(gateway, config, state):
    duplicate = {"jsonrpc": "2.0", "id": REQUEST_ID, "result": None}
    gateway.fail_change(1, Reply(act=True, stray=duplicate, stray_after=None))
    result = run(["-c", str(config), "apply", "--yes", "--parallelism", "1", state])
    assert result.status == 4
    assert result.stdout.endswith(
        "\ndone: create group g1\noutcome unknown: create group g2: "
        'Failed("the reply belongs to another request (id 5 sent, 4 received)")\n'
        "Applied: 1 done, 0 failed, 0 not attempted, 1 outcome unknown.\n")
    # The gateway did carry g2 out, behind the stray reply.
    time.sleep(0.2)
    assert gateway.changes() == [("admin.group.create", {"group": "g1"}), ("admin.group.create", {"group": "g2"})]
    assert run(["-c", str(config), "plan", "--detailed-exitcode", state]).status == 0


# Stopped (Ctrl-Z, a suspended machine) while the gateway answers, for longer than the time-out:
# the answer stands, and the next change goes out on a fresh connection and is done.
def test_a_stop_longer_than_the_time_out_loses_no_change(gateway, config, state):
    gateway.fail_change(1, Reply(act=True, delay=0.3))
    child = start_apply(config, state)
    wait_for(lambda: gateway.changes() != [], "the first change never came")
    child.send_signal(signal.SIGSTOP)
    time.sleep(1.5)
    child.send_signal(signal.SIGCONT)
    status, stdout, _ = finish(child)
    assert status == 0
    assert stdout.endswith("done: create group g1\ndone: create group g2\n"
                                    "Applied: 2 done, 0 failed, 0 not attempted, 0 outcome unknown.\n")
    assert len(gateway.changes()) == 2
    assert gateway.requests[-1].client_port != gateway.requests[-2].client_port
