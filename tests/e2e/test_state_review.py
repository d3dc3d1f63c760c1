"""Plan, review, apply at the sizes and with the mistakes that happen: a saved plan judged again
at apply, guards scoped and lifted one by one, every loss of access shown, -j failures as JSON,
--target, --skip-missing, and the saved plan's file."""
import hashlib
import json
import os
import stat

import pytest

from support_state import READS, cli, config, gateway, state_file  # noqa: F401

FILE_ADMINS = '[groups.admins]\nmembers = ["admin"]\n'


def rehash(plan):
    """What a determined forger does: the hash is a check against mistakes, not a signature."""
    covered = {k: plan[k] for k in ("acknowledged", "actions", "scope")}
    text = json.dumps(covered, sort_keys=True, separators=(",", ":"), ensure_ascii=False)
    plan["actions_hash"] = hashlib.sha256(text.encode()).hexdigest()
    return plan


def save(path, plan):
    with open(path, "w") as out:
        json.dump(plan, out)
    os.chmod(path, 0o600)


def group_of(gateway, name, size, prefix="m"):
    for i in range(size):
        gateway.add_user(f"{prefix}{name}{i:02}", groups=[name])


# A plan made for one group: ops gets alice.
@pytest.fixture
def saved(gateway, cli, tmp_path):
    gateway.add_user("alice")
    gateway.add_user("bob", groups=["wiki-users"])
    gateway.add_user("bot", "svc", groups=["wiki-users"])
    path = state_file(tmp_path, FILE_ADMINS + '[groups.ops]\nmembers = ["alice"]\n'
                                '[prune]\ngroups = ["wiki-users"]\nservice_users = ["*"]\n')
    out = str(tmp_path / "plan.json")
    assert cli("plan", "--prune", "--out", out, path).status == 0
    return out


ORDER = ["create_group", "create_service_user", "add_member", "remove_member", "delete_service_user",
         "delete_group"]


def with_action(plan, action):
    plan["actions"] = sorted(plan["actions"] + [action], key=lambda a: ORDER.index(a["kind"]))
    return plan


def alice_deleted(plan, gateway):
    with_action(plan, {"kind": "delete_service_user", "user": "alice"})
    plan["scope"]["service_users"] = sorted(plan["scope"]["service_users"] + ["alice"])


def app_allows_the_deleted_group(plan, gateway):
    gateway.store.apps[1]["allow_groups"] = ["wiki-users"]  # after the plan was made


@pytest.mark.parametrize("tamper, rehashed, expected", [
    (alice_deleted, False, 'actions_hash\\" does not match'),
    (alice_deleted, True, "a regular user, not a service user"),
    (app_allows_the_deleted_group, False, "the saved plan is stale"),
])
def test_a_tampered_or_outdated_saved_plan_is_refused_with_nothing_sent(gateway, cli, saved, tamper, rehashed,
                                                                       expected):
    plan = json.load(open(saved))
    assert {"kind": "delete_group", "group": "wiki-users"} in plan["actions"]
    tamper(plan, gateway)
    save(saved, rehash(plan) if rehashed else plan)
    before = len(gateway.requests)
    result = cli("apply", "--plan", saved)
    assert (result.status, result.stdout) == (1, "")
    assert expected in result.stderr
    assert gateway.changes() == []
    assert gateway.methods(before) in ([], READS)


def test_a_forged_plan_with_the_live_fingerprint_still_meets_the_app_guard(gateway, cli, tmp_path):
    gateway.store.groups["wiki-users"] = []
    gateway.store.apps[1]["allow_groups"] = ["wiki-users"]
    path = state_file(tmp_path, FILE_ADMINS + '[prune]\ngroups = ["wiki-*"]\n')
    out = str(tmp_path / "plan.json")
    assert cli("plan", "--out", out, path).status == 0
    plan = with_action(json.load(open(out)), {"kind": "delete_group", "group": "wiki-users"})
    plan["scope"]["groups"] = sorted(plan["scope"]["groups"] + ["wiki-users"])
    save(out, rehash(plan))
    result = cli("apply", "--plan", out)
    assert result.status == 1
    assert "safety checks it was not saved with" in result.stderr and "app-group:wiki-users" in result.stderr
    assert gateway.changes() == []


def test_an_acknowledged_plan_is_saved_and_applied_and_a_new_guard_refused(gateway, cli, tmp_path):
    group_of(gateway, "big", 12)
    group_of(gateway, "pad", 40)  # kept as it is: the removals stay under a quarter in scope
    pad = ", ".join(f'"mpad{i:02}"' for i in range(40))
    path = state_file(tmp_path, FILE_ADMINS + f'[groups.big]\nmembers = ["mbig00"]\n[groups.pad]\nmembers = [{pad}]\n')
    out = str(tmp_path / "plan.json")
    refused = cli("plan", "--out", out, path)
    assert refused.status == 1 and not os.path.exists(out)
    assert "--allow group-loss:big" in refused.stderr

    saved = cli("plan", "--out", out, "--allow", "group-loss:big", path)
    assert saved.status == 0, saved.stderr
    assert "! allowed: group `big` loses 11 of its 12 members (--allow group-loss:big)" in saved.stdout
    plan = json.load(open(out))
    assert plan["acknowledged"] == ["group-loss:big"]

    # The same plan with one more removal is checked against what it was saved with.
    forged = with_action(json.loads(json.dumps(plan)), {"kind": "remove_member", "group": "admins", "user": "admin"})
    forged_path = str(tmp_path / "forged.json")
    save(forged_path, rehash(forged))
    second = cli("apply", "--plan", forged_path)
    assert second.status == 1 and "group-loss:admins" in second.stderr
    assert gateway.changes() == []

    applied = cli("apply", "--plan", out)
    assert (applied.status, applied.stderr) == (0, "")
    assert len(gateway.changes()) == 11


def test_every_loss_of_access_is_listed_and_counted(gateway, cli, tmp_path):
    group_of(gateway, "team-150", 3)
    gateway.add_user("old-bot", "svc", groups=["kept", "team-150"])
    gateway.add_user("carol", groups=["kept"])
    path = state_file(tmp_path, FILE_ADMINS + '[prune]\ngroups = ["team-*"]\nservice_users = ["*-bot"]\n')
    result = cli("plan", "--prune", path)
    assert result.status == 0
    assert result.stdout == (
        "Plan: 0 groups to create, 0 service users to create, 0 members to add, 0 members to remove, "
        "1 service user to delete, 1 group to delete.\n"
        "5 memberships end with the deletions.\n"
        "~ group kept\n"
        "    - old-bot (with the service user)\n"
        "- group team-150\n"
        "    - mteam-15000 (with the group)\n"
        "    - mteam-15001 (with the group)\n"
        "    - mteam-15002 (with the group)\n"
        "    - old-bot (with the group)\n"
        "- service user old-bot\n"
        "    - group kept\n"
        "= 1 group outside the file is kept; --show-kept lists it\n")
    document = json.loads(cli("-j", "plan", "--prune", path).stdout)
    assert document["summary"]["memberships_ended"] == 5
    assert {"group": "kept", "user": "old-bot", "with": "service_user"} in document["ended"]
    assert {"group": "team-150", "user": "old-bot", "with": "group"} in document["ended"]


def test_guards_are_scoped_named_and_lifted_one_at_a_time(gateway, cli, tmp_path):
    group_of(gateway, "big", 40)
    for i in range(60):
        gateway.store.groups[f"team-{i:02}"] = []
    gateway.store.groups["other-x"] = ["admin"]
    emptied = state_file(tmp_path, FILE_ADMINS + '[groups.big]\nmembers = []\n')
    result = cli("plan", "--detailed-exitcode", emptied)
    assert result.status == 5
    assert "! refused unless allowed: group `big` loses 40 of its 40 members (--allow group-loss:big)\n" \
        in result.stdout
    assert "--allow mass-removal:40" in result.stdout

    wide = state_file(tmp_path, FILE_ADMINS + '[prune]\ngroups = ["*-*"]\n', "wide.toml")
    refused = cli("apply", "--yes", "--prune", wide)
    assert refused.status == 1 and "mass-removal:62" in refused.stderr and "--allow" in refused.stderr

    one = cli("apply", "--yes", "--allow", "mass-removal:40", emptied)
    assert one.status == 1 and "group-loss:big" in one.stderr and "mass-removal" not in one.stderr
    both = cli("apply", "--yes", "--allow", "mass-removal:40", "--allow", "group-loss:big", emptied)
    assert (both.status, both.stderr) == (0, "")
    assert gateway.store.groups["big"] == []
    unknown = cli("plan", "--allow", "everything", emptied)
    assert unknown.status == 1 and "names no safety check" in unknown.stderr


def test_a_one_change_plan_beside_200_groups_is_short_and_show_kept_lists_them(gateway, cli, tmp_path):
    for i in range(200):
        gateway.store.groups[f"team-{i:03}"] = []
    gateway.add_user("svc-1", "svc")
    path = state_file(tmp_path, FILE_ADMINS + '[groups.new]\nmembers = []\n')
    result = cli("plan", path)
    assert result.stdout.splitlines()[1:] == [
        "+ group new", "= 200 groups and 1 service user outside the file are kept; --show-kept lists them"]
    assert result.stdout.startswith("Plan: 1 group to create, ")
    listed = cli("plan", "--show-kept", path)
    assert len(listed.stdout.splitlines()) == 203 and "= group team-199 (kept)\n" in listed.stdout


def test_target_plans_and_applies_only_the_named_objects(gateway, cli, tmp_path):
    gateway.add_user("alice")
    path = state_file(tmp_path, 'service_users = ["ci"]\n' + FILE_ADMINS +
                      '[groups.team-a]\nmembers = ["ci"]\n[groups.team-b]\nmembers = ["alice"]\n'
                      '[groups.other]\nmembers = []\n')
    planned = cli("-j", "plan", "--target", "team-a", path)
    kinds = [(a["kind"], a.get("group"), a.get("user")) for a in json.loads(planned.stdout)["actions"]]
    assert kinds == [("create_group", "team-a", None), ("create_service_user", None, "ci"),
                     ("add_member", "team-a", "ci")]
    applied = cli("apply", "--yes", "--target", "team-*", path)
    assert applied.status == 0
    assert set(gateway.store.groups) == {"admins", "team-a", "team-b"}
    assert cli("plan", path).stdout.startswith("Plan: 1 group to create, 0 service users to create, 0 members")


def test_json_failures_are_json_with_their_place_and_guards(gateway, cli, tmp_path):
    broken = state_file(tmp_path, '[groups.ops]\nmembers = []\nmembrs = ["x"]\n', "broken.toml")
    result = cli("-j", "plan", broken)
    assert result.status == 1 and result.stderr == ""
    error = json.loads(result.stdout)["error"]
    assert (error["kind"], error["line"], error["column"]) == ("InvalidData", 3, 1)
    assert "did you mean `members`" in error["message"]

    group_of(gateway, "big", 12)
    guarded = state_file(tmp_path, FILE_ADMINS + '[groups.big]\nmembers = []\n')
    result = cli("-j", "apply", "--yes", guarded)
    error = json.loads(result.stdout)["error"]
    assert result.status == 1 and error["kind"] == "Failed"
    assert [guard["allow"] for guard in error["guards"]] == ["mass-removal:12", "group-loss:big"]
    assert error["guards"][0]["removals"] == 12

    missing = state_file(tmp_path, '[groups.ops]\nmembers = ["mbig0"]\n', "missing.toml")
    error = json.loads(cli("-j", "plan", missing).stdout)["error"]
    assert error["missing"] == [{"name": "mbig0", "group": "ops", "suggestion": "mbig00"}]
    assert gateway.changes() == []


def test_members_that_left_are_skipped_on_request(gateway, cli, tmp_path):
    gateway.add_user("alice")
    text = '[groups.ops]\nmembers = ["alice", "gone"]\n' + FILE_ADMINS
    path = state_file(tmp_path, text)
    assert cli("plan", path).status == 1
    skipped = cli("plan", "--skip-missing", path)
    assert skipped.status == 0
    assert "! left out: member gone of group ops is on neither the gateway nor the file\n" in skipped.stdout
    in_file = state_file(tmp_path, 'missing = "skip"\n' + text, "skip.toml")
    assert cli("apply", "--yes", in_file).status == 0
    assert gateway.store.groups["ops"] == ["alice"]


@pytest.mark.parametrize("text", ['[groups.""]\nmembers = []\n', 'service_users = [""]\n'])
def test_an_empty_name_to_create_is_refused_before_anything_is_sent(gateway, cli, tmp_path, text):
    result = cli("apply", "--yes", state_file(tmp_path, text + FILE_ADMINS))
    assert result.status == 1 and "empty name" in result.stderr
    assert gateway.changes() == []


def test_the_saved_plan_file(gateway, cli, tmp_path):
    path = state_file(tmp_path, FILE_ADMINS + '[groups.ops]\nmembers = []\n')
    out = tmp_path / "plan.json"
    out.write_text("{}")
    os.chmod(out, 0o644)
    refused = cli("plan", "--out", str(out), path)  # not a saved plan
    assert refused.status == 1 and "is not a saved plan" in refused.stderr and out.read_text() == "{}"
    assert cli("plan", "--out", path, path).status == 1  # the state file itself
    fifo = tmp_path / "fifo"
    os.mkfifo(fifo)
    assert "not a regular file" in cli("plan", "--out", str(fifo), path, timeout=10).stderr

    out.unlink()
    assert cli("plan", "--out", str(out), path).status == 0
    os.chmod(out, 0o644)
    assert cli("plan", "--out", str(out), path).status == 0  # over an earlier plan, made owner-only
    assert stat.S_IMODE(os.stat(out).st_mode) == 0o600
    os.chmod(out, 0o620)
    loose = cli("apply", "--plan", str(out))
    assert loose.status == 1 and "may be written by group or others" in loose.stderr
    assert gateway.changes() == []


@pytest.mark.parametrize("make, flags", [
    (lambda g, t: (group_of(g, "big", 12), FILE_ADMINS + '[groups.big]\nmembers = []\n')[1], []),
    (lambda g, t: (g.store.groups.update({"wiki-users": []}), g.store.apps[0]["allow_groups"].append("wiki-users"),
                   FILE_ADMINS + '[prune]\ngroups = ["wiki-*"]\n')[2], ["--prune"]),
    (lambda g, t: FILE_ADMINS, ["--prune"]),
])
def test_a_plan_a_guard_stops_is_not_saved(gateway, cli, tmp_path, make, flags):
    path = state_file(tmp_path, make(gateway, tmp_path))
    out = tmp_path / "plan.json"
    result = cli("plan", "--out", str(out), *flags, path)
    assert result.status == 1 and "the plan was not saved" in result.stderr
    assert not out.exists()


def test_apply_plan_refuses_options_a_saved_plan_cannot_take(cli, gateway):
    for option in (["--force"], ["--allow", "mass-removal:1"], ["--target", "x"], ["--skip-missing"]):
        result = cli("apply", "--plan", "p.json", *option)
        assert result.status == 2 and "cannot be used with '--plan" in result.stderr
    assert gateway.requests == []
