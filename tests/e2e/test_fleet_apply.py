"""`apply FILE` across several contexts: every plan made and shown first, one question (by name for
the contexts marked `confirm`), then the contexts changed in the order given, stopping at the first
that does not finish."""
import json
import socket

import pytest

import gateway_double as gd
from conftest import report_line, run
from support_config import toml_string, write
from support_state import READS, StateDouble, answer_on_terminal

STATE = '[groups.admins]\nmembers = ["admin"]\n[groups.ops]\nmembers = ["admin"]\n'
PLAN = ("Plan: 1 group to create, 0 service users to create, 1 member to add, 0 members to remove, "
        "0 service users to delete, 0 groups to delete.\n+ group ops\n    + admin\n")
APPLIED = "done: create group ops\ndone: add admin to group ops\nApplied: 2 done, 0 failed, 0 not attempted, " \
          "0 outcome unknown.\n"
NAMES_QUESTION = b"Type these contexts' names, separated by commas, to go on: "


@pytest.fixture
def fleet(tmp_path, admin_key_file):
    """Contexts a, b and c, each a gateway holding `admin` in `admins`, and `down`, where nothing
    listens; a and b ask for their names before a change when `confirm` is set."""
    with StateDouble(admin_key_file) as a, StateDouble(admin_key_file) as b, StateDouble(admin_key_file) as c:
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            down = f"http://127.0.0.1:{probe.getsockname()[1]}"
        gateways = {"a": a, "b": b, "c": c}
        for gateway in gateways.values():
            gateway.add_user("admin", groups=["admins"])
        key = toml_string(str(admin_key_file))

        class Fleet:
            state = str(write(tmp_path / "state.toml", STATE))

            def __init__(self):
                self.gateways = gateways
                self.urls = {name: g.url for name, g in gateways.items()}

            def env(self, confirm=False):
                settings = "".join(
                    f"[context.{name}]\nurl = {toml_string(url)}\nkey_file = {key}\n"
                    f"confirm = {'true' if confirm and name in 'ab' else 'false'}\n"
                    for name, url in [*self.urls.items(), ("down", down)])
                path = write(tmp_path / "settings.toml", settings)
                return {"HOLVANE_SETTINGS": str(path), "HOLVANE_CONTEXT": ""}

            def changes(self):
                return {name: g.changes() for name, g in gateways.items()}

        yield Fleet()


def test_the_contexts_change_in_order_and_the_first_failure_stops_the_rest(fleet):
    fleet.gateways["b"].fail_change(2, gd.Reply.error(-32000, "refused"))
    result = run(["--context", "a,b,c", "apply", "--yes", fleet.state], env=fleet.env())
    assert result.stdout == (
        f"== a ==\n{PLAN}{APPLIED}\n"
        f"== b ==\n{PLAN}done: create group ops\n"
        'failed: add admin to group ops: Failed("RPC Error -32000: refused")\n'
        "Applied: 1 done, 1 failed, 0 not attempted, 0 outcome unknown.\n\n"
        "== c ==\nnot attempted\n")
    assert result.stderr == "3 contexts: 1 succeeded, 1 failed (b), 1 not attempted (c)\n"
    assert result.status == 4
    assert [len(changes) for changes in fleet.changes().values()] == [2, 2, 0]
    # c was planned with the others, and then left alone.
    assert fleet.gateways["c"].methods() == READS


def test_a_context_that_cannot_be_planned_leaves_every_gateway_as_it_was(fleet):
    result = run(["--context", "a,down,b", "apply", "--yes", fleet.state], env=fleet.env())
    assert result.status == 1
    assert result.stdout.startswith(f"== a ==\n{PLAN}\n== down ==\nError: Failed(\"error sending request for url")
    assert result.stderr == ("Nothing was changed: no plan could be made for 'down'\n"
                             "3 contexts: 0 succeeded, 1 failed (down), 2 not attempted (a, b)\n")
    assert fleet.changes() == {"a": [], "b": [], "c": []}


def test_one_question_for_the_fleet_takes_the_names_of_the_confirm_contexts(fleet):
    env = fleet.env(confirm=True)
    args = ["--context", "c,a,b", "apply", fleet.state]
    status, stdout, stderr, terminal = answer_on_terminal(args, b"a\n", env=env, question=NAMES_QUESTION)
    assert (status, stdout) == (1, "")
    assert stderr == report_line("Failed", "Not confirmed: the answer was not the names asked for; nothing was "
                                           "changed")
    assert f"== c ==\n{PLAN}".replace("\n", "\r\n").encode() in terminal
    for name in "ab":
        assert (f"Context '{name}' asks for confirmation: this changes the gateway at {fleet.urls[name]}\r\n"
                .encode() in terminal)
    assert fleet.changes() == {"a": [], "b": [], "c": []}

    refused = run(args, env=env, start_new_session=True)
    assert (refused.status, refused.stdout) == (1, "")
    assert refused.stderr == report_line(
        "Failed", "no terminal to ask on; nothing was changed (give --yes to apply without asking)")

    status, stdout, stderr, _ = answer_on_terminal(args, b"a,b\n", env=env, question=NAMES_QUESTION)
    assert (status, stderr) == (0, "3 contexts: 3 succeeded, 0 failed\n")
    # The plans were seen on the terminal: standard output tells what was done.
    assert stdout == f"== c ==\n{APPLIED}\n== a ==\n{APPLIED}\n== b ==\n{APPLIED}"



def test_plan_across_contexts_shows_each_plan_with_its_own_status(fleet):
    # b's ops group holds a service user that the file leaves out: a guard stops that plan.
    fleet.gateways["b"].add_user("ops-bot", kind="svc", groups=["ops"])
    result = run(["--context", "a,b,c", "-j", "plan", fleet.state, "--detailed-exitcode"], env=fleet.env())
    plans = json.loads(result.stdout)
    assert list(plans) == ["a", "b", "c"]
    assert [len(plans[name]["guards"]) for name in plans] == [0, 1, 0]
    assert result.status == 3
    assert result.stderr == "3 contexts: 0 succeeded, 0 failed, 2 ended with status 3 (a, c), 1 ended with status 5 (b)\n"
    assert fleet.changes() == {"a": [], "b": [], "c": []}
