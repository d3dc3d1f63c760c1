"""Each completion file in its real shell: what it offers at every level of the command tree."""
import shutil
import subprocess

import pytest

from shells import bash_offers, fish_offers, zsh_offers

# (command line, what is offered, or None for "file names")
CASES = [
    ("admin-cli ", ["app", "apply", "config", "doctor", "export", "group", "help", "history", "plan", "report",
                    "test", "user", "version"]),
    ("admin-cli user ", ["create", "delete", "help", "invalidate", "issue-app-token", "list", "offboard",
                         "password"]),
    ("admin-cli -j -c x.toml group ", ["add-user", "create", "delete", "help", "list", "remove-user"]),
    ("admin-cli config ", ["check", "help"]),
    ("admin-cli --config ", None),
    ("admin-cli -c ", None),
    ("admin-cli user create ", []),
    ("admin-cli group add-user ops ", []),
    ("admin-cli user issue-app-token --user ", []),
    ("admin-cli user issue-app-token -a ", []),
    ("admin-cli user create bob --", ["--help", "--password-stdin", "--service", "--yes"]),
    ("admin-cli --", ["--all-contexts", "--config", "--context", "--help", "--json", "--output", "--silent"]),
    # Output formats, and the fields of the records a list command prints.
    ("admin-cli -o ", ["csv", "html", "json", "jsonl", "name", "table", "tsv"]),
    ("admin-cli -c x.toml --output ", ["csv", "html", "json", "jsonl", "name", "table", "tsv"]),
    ("admin-cli user list --columns ", ["active", "created", "groups", "kind", "last_login", "login"]),
    ("admin-cli group list --sort-by ", ["-name", "-users", "name", "users"]),
    ("admin-cli app list --where ", ["allow_groups", "allow_tokens", "display_name", "has_icon", "hidden",
                                     "hosts", "name", "url"]),
    ("admin-cli -o csv group list --", ["--columns", "--help", "--no-headers", "--raw-cells", "--sort-by",
                                        "--where"]),
    ("admin-cli help ", ["app", "apply", "config", "doctor", "export", "group", "history", "plan", "report",
                         "test", "user", "version"]),
    ("admin-cli help user ", ["create", "delete", "invalidate", "issue-app-token", "list", "offboard",
                              "password"]),
    ("admin-cli group help ", ["add-user", "create", "delete", "list", "remove-user"]),
    ("admin-cli help config check ", []),
    ("admin-cli --config=", None),
    # State files and saved plans are files.
    ("admin-cli plan ", None),
    ("admin-cli plan --prune ", None),
    ("admin-cli plan --out ", None),
    ("admin-cli apply ", None),
    ("admin-cli apply --plan ", None),
    ("admin-cli apply --", ["--allow", "--force", "--help", "--parallelism", "--plan", "--prune", "--show-kept", "--skip-missing",
                            "--target", "--yes"]),
    # Reports: fixed values, a comma-separated list item by item, saved reports as files.
    ("admin-cli report ", ["access", "diff", "help", "hygiene"]),
    ("admin-cli report access --by ", ["app"]),
    ("admin-cli report hygiene --fail-on un", ["unknown-allowed-group", "unknown-member", "unused-group"]),
    ("admin-cli report diff ", None),
    ("admin-cli report diff old.json ", None),
    # ...and the fields of their rows, as a list's.
    ("admin-cli report access --columns ", ["active", "app", "group", "hosts", "kind", "last_login", "user"]),
    ("admin-cli report hygiene --sort-by ", ["-app", "-group", "-kind", "-last_login", "-user", "app", "group",
                                             "kind", "last_login", "user"]),
    ("admin-cli report diff old.json --where ", ["app", "change", "group", "user"]),
    # Names come from the gateway: with no usable configuration nothing is offered.
    ("admin-cli group delete ", []),
]


def assert_offers(got, offered):
    """`None` stands for file names: the generated directory's files must be among the offers."""
    if offered is None:
        assert "admin-cli.1" in got and "_admin-cli" in got
    else:
        assert got == offered


@pytest.mark.parametrize("with_helpers", [True, False], ids=["bash-completion", "plain-bash"])
@pytest.mark.parametrize("line, offered", CASES)
def test_bash(generated, line, offered, with_helpers):
    got = bash_offers(generated, line, with_helpers)
    assert_offers(got, offered)


@pytest.mark.parametrize("line, offered", CASES)
def test_fish(generated, line, offered):
    got = fish_offers(generated, line)
    assert_offers(got, offered)


@pytest.mark.parametrize("line, offered", CASES)
def test_zsh(generated, line, offered):
    got = zsh_offers(generated, line)
    assert_offers(got, offered)


def test_zsh_loads_under_compinit(generated, tmp_path):
    script = f"""
        fpath=({generated} $fpath)
        autoload -U compinit && compinit -u -d {tmp_path}/zcompdump
        print -r -- $_comps[admin-cli]
        autoload +X _admin-cli
        for f in ${{(k)functions[(I)_admin-cli*]}}; do print -r -- $f; done
    """
    result = subprocess.run(["zsh", "-f", "-c", script], capture_output=True, text=True, check=True)
    assert result.stderr == ""
    lines = result.stdout.splitlines()
    assert lines[0] == "_admin-cli"
    assert "_admin-cli" in lines[1:]


def test_shells_are_installed():
    # The completion tests must run, not pass by absence: scripts/bootstrap.sh installs them.
    for shell in ["bash", "fish", "zsh"]:
        assert shutil.which(shell), f"{shell} is missing; run scripts/bootstrap.sh"


def test_comma_list_is_completed_after_the_last_comma(generated):
    line = "admin-cli report hygiene --fail-on stale-user,in"
    assert bash_offers(generated, line, True) == ["stale-user,inactive-in-group"]
    assert fish_offers(generated, line) == ["stale-user,inactive-in-group"]
    # zsh keeps the items typed before the comma and offers the next one alone.
    assert zsh_offers(generated, line) == ["inactive-in-group"]
