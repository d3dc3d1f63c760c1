"""Each completion file in its real shell: what it offers at every level of the command tree."""
import shutil
import subprocess
from pathlib import Path

import pytest

BASH_COMPLETION = "/usr/share/bash-completion/bash_completion"


def bash_offers(generated, line, with_helpers=True):
    """Calls the registered completion function as bash does for `line`, returns COMPREPLY."""
    script = f"""
        {'source ' + BASH_COMPLETION if with_helpers else ''}
        source {generated / 'admin-cli.bash'}
        line=$1
        read -ra COMP_WORDS <<< "$line"
        [[ $line == *' ' ]] && COMP_WORDS+=('')
        COMP_CWORD=$(( ${{#COMP_WORDS[@]}} - 1 ))
        COMP_LINE=$line; COMP_POINT=${{#line}}
        func=$(complete -p admin-cli | sed -E 's/.*-F ([^ ]+).*/\\1/')
        "$func" admin-cli "${{COMP_WORDS[COMP_CWORD]}}" "${{COMP_WORDS[COMP_CWORD-1]}}"
        printf '%s\\n' "${{COMPREPLY[@]}}"
    """
    result = subprocess.run(["bash", "-c", script, "bash", line], capture_output=True, text=True,
                            cwd=generated, check=True)
    assert result.stderr == ""
    return sorted(filter(None, result.stdout.splitlines()))


def fish_offers(generated, line):
    result = subprocess.run(["fish", "--no-config", "-c",
                             f"source {generated / 'admin-cli.fish'}; complete -C $argv[1]", line],
                            capture_output=True, text=True, cwd=generated, check=True)
    assert result.stderr == ""
    return sorted(row.split("\t")[0] for row in result.stdout.splitlines())


# (command line, what is offered, or None for "file names")
CASES = [
    ("admin-cli ", ["app", "config", "doctor", "group", "help", "test", "user", "version"]),
    ("admin-cli user ", ["create", "delete", "help", "invalidate", "issue-app-token", "list", "password"]),
    ("admin-cli -j -c x.toml group ", ["add-user", "create", "delete", "help", "list", "remove-user"]),
    ("admin-cli config ", ["check", "help"]),
    ("admin-cli --config ", None),
    ("admin-cli -c ", None),
    ("admin-cli user create ", []),
    ("admin-cli group add-user ops ", []),
    ("admin-cli user issue-app-token --user ", []),
    ("admin-cli user issue-app-token -a ", []),
    ("admin-cli user create bob --", ["--help", "--password-stdin", "--service"]),
    ("admin-cli --", ["--config", "--help", "--json", "--silent"]),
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


def zsh_offers(generated, line):
    script = Path(__file__).with_name("zsh_complete.zsh")
    result = subprocess.run(["zsh", "-f", str(script), str(generated), line], capture_output=True, text=True,
                            cwd=generated, check=True, timeout=60)
    return sorted(set(filter(None, result.stdout.splitlines())))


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
