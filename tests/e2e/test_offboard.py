"""`user offboard`: the calls in their order as the double records them, what is left on the
gateway afterwards, the password that --keep sets and nobody sees, and the account of a run
that fails partway, as apply gives it."""
import json

from gateway_double import Reply
from support_state import QUESTION, answer_on_terminal, cli, config, state_gateway  # noqa: F401 - fixtures

import pytest


@pytest.fixture
def gateway(state_gateway):
    state_gateway.add_user("alice", groups=["dev", "ops", "wiki"])
    state_gateway.add_user("bob", groups=["dev"])
    state_gateway.add_user("robot", kind="svc", groups=["ops"])
    return state_gateway


def users_and_groups(gateway):
    return ({login: user.kind for login, user in gateway.store.users.items()},
            {name: list(members) for name, members in gateway.store.groups.items()})


def test_a_regular_user_in_three_groups_leaves_nothing_behind(cli, gateway):
    result = cli("user", "offboard", "alice", "--yes", "--parallelism", "1")
    assert result.status == 0, result.stderr
    assert result.stdout == (
        "Offboarding 1 user; each is deleted:\n"
        "- user alice (regular), in 3 groups: dev, ops, wiki\n"
        "1. invalidate user alice\n"
        "2. remove alice from group dev\n"
        "3. remove alice from group ops\n"
        "4. remove alice from group wiki\n"
        "5. delete user alice\n"
        "done: invalidate user alice\n"
        "done: remove alice from group dev\n"
        "done: remove alice from group ops\n"
        "done: remove alice from group wiki\n"
        "done: delete user alice\n"
        "Applied: 5 done, 0 failed, 0 not attempted, 0 outcome unknown.\n")
    assert gateway.changes() == [
        ("admin.invalidate", {"user": "alice"}),
        ("admin.group.remove_user", {"group": "dev", "user": "alice"}),
        ("admin.group.remove_user", {"group": "ops", "user": "alice"}),
        ("admin.group.remove_user", {"group": "wiki", "user": "alice"}),
        ("admin.user.delete", {"user": "alice"}),
    ]
    users, groups = users_and_groups(gateway)
    assert "alice" not in users
    assert all("alice" not in members for members in groups.values())


def test_keep_locks_a_regular_user_with_a_password_nobody_sees(cli, gateway):
    before = gateway.store.users["alice"].password
    result = cli("-j", "user", "offboard", "alice", "--keep", "--yes")
    assert result.status == 0, result.stderr
    changes = gateway.changes()
    assert [method for method, _ in changes] == ["admin.user.set_password", "admin.invalidate",
                                                 "admin.group.remove_user", "admin.group.remove_user",
                                                 "admin.group.remove_user"]
    password = changes[0][1]["password"]
    assert len(password) >= 32 and password != before
    assert gateway.store.users["alice"].password == password
    assert password not in result.stdout + result.stderr
    assert json.loads(result.stdout)["summary"] == {"done": 5, "failed": 0, "not_attempted": 0,
                                                    "outcome_unknown": 0}
    users, groups = users_and_groups(gateway)
    assert users["alice"] == "reg"
    assert all("alice" not in members for members in groups.values())


def test_keep_never_gives_a_service_user_a_password(cli, gateway):
    result = cli("user", "offboard", "robot", "--keep", "--yes")
    assert result.status == 0, result.stderr
    assert gateway.changes() == [("admin.invalidate", {"user": "robot"}),
                                 ("admin.group.remove_user", {"group": "ops", "user": "robot"})]
    users, groups = users_and_groups(gateway)
    assert users["robot"] == "svc" and "robot" not in groups["ops"]


def test_several_users_go_step_by_step_each_in_its_own_order(cli, gateway):
    result = cli("user", "offboard", "bob", "robot", "alice", "bob", "--yes", "--parallelism", "1")
    assert result.status == 0, result.stderr
    assert gateway.changes() == [
        ("admin.invalidate", {"user": "bob"}),
        ("admin.invalidate", {"user": "robot"}),
        ("admin.invalidate", {"user": "alice"}),
        ("admin.group.remove_user", {"group": "dev", "user": "bob"}),
        ("admin.group.remove_user", {"group": "ops", "user": "robot"}),
        ("admin.group.remove_user", {"group": "dev", "user": "alice"}),
        ("admin.group.remove_user", {"group": "ops", "user": "alice"}),
        ("admin.group.remove_user", {"group": "wiki", "user": "alice"}),
        ("admin.user.delete", {"user": "bob"}),
        ("admin.user.delete", {"user": "robot"}),
        ("admin.user.delete", {"user": "alice"}),
    ]
    users, _ = users_and_groups(gateway)
    assert set(users) == {"admin"}


def test_an_unknown_name_is_refused_with_a_suggestion_and_nothing_sent(cli, gateway):
    result = cli("user", "offboard", "alice", "alcie", "--yes")
    assert (result.status, result.stdout) == (1, "")
    assert result.stderr == 'Error: Failed("Unknown user \'alcie\'; did you mean \'alice\'? Nothing was changed")\n'
    assert gateway.changes() == []


def test_a_failure_at_the_second_step_is_accounted_for_as_apply_does(cli, gateway):
    gateway.fail_change(2, Reply.error(-32000, "database is locked"))
    result = cli("user", "offboard", "bob", "--yes")
    assert result.status == 4
    assert result.stdout.endswith(
        "done: invalidate user bob\n"
        "failed: remove bob from group dev: Failed(\"RPC Error -32000: database is locked\")\n"
        "not attempted: delete user bob\n"
        "Applied: 1 done, 1 failed, 1 not attempted, 0 outcome unknown.\n")
    assert [method for method, _ in gateway.changes()] == ["admin.invalidate", "admin.group.remove_user"]
    assert "bob" in gateway.store.users


def test_it_asks_on_the_terminal_as_apply_does(gateway, config):
    status, stdout, _, terminal = answer_on_terminal(["-c", str(config), "user", "offboard", "bob"], b"no\n")
    assert (status, stdout) == (1, "")
    assert b"- user bob (regular), in 1 group: dev\r\n" in terminal and QUESTION in terminal
    assert gateway.changes() == []
    status, stdout, _, _ = answer_on_terminal(["-c", str(config), "user", "offboard", "bob"], b"yes\n")
    assert status == 0 and stdout.startswith("done: invalidate user bob\n")
    assert "bob" not in gateway.store.users


def test_no_terminal_and_no_yes_changes_nothing(cli, gateway):
    result = cli("user", "offboard", "bob", start_new_session=True)
    assert result.status == 1
    assert "give --yes to offboard without asking" in result.stderr
    assert gateway.changes() == []
