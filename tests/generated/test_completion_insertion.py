"""What a completion inserts reaches the program exactly as offered: real bash, zsh and fish on
a terminal complete a gateway name that their own syntax would otherwise change (a leading `~`,
`-` or `=`, a blank, a command substitution), the line is run, and the gateway double receives
the name unchanged. A name a shell cannot insert as offered is not offered there: fish inserts
a leading `~` unescaped (and would expand it), and no shell can give a positional argument a
leading `-` without "--", which only bash and zsh insert."""
import time

import pytest

from shells import environment, fish_offers
from terminal import Terminal

BASH_COMPLETION = "/usr/share/bash-completion/bash_completion"
NAMES = ["~", "~root", "-x", "=x", "a b", "$(x)", "a;b", "it's", "*", "\\"]


@pytest.fixture
def config(gateway, admin_key_file, tmp_path):
    path = tmp_path / "conf" / "client.toml"
    path.parent.mkdir()
    path.write_text(f'url = "{gateway.url}"\nkey_file = "{admin_key_file}"\n')
    return path


def bash(generated, home):
    env = {"PS1": "$ ", "INPUTRC": "/dev/null", "TERM": "dumb", "HOME": str(home)}
    setup = [f"source {BASH_COMPLETION}", f"source {generated / 'admin-cli.bash'}", "bind 'set bell-style none'"]
    return ["bash", "--norc", "--noprofile", "-i"], env, setup


def zsh(generated, home):
    env = {"TERM": "dumb", "HOME": str(home)}
    setup = ["PS1='$ '", f"fpath=({generated} $fpath)", "autoload -U compinit", "compinit -u -D"]
    return ["zsh", "-f", "-i"], env, setup


def fish(generated, home):
    env = {"TERM": "dumb", "HOME": str(home), "XDG_CONFIG_HOME": str(home / "fish-config"),
           "XDG_DATA_HOME": str(home / "fish-data")}
    return ["fish", "--no-config", "-i"], env, [f"source {generated / 'admin-cli.fish'}"]


SHELLS = {"bash": bash, "zsh": zsh, "fish": fish}


def offered(shell, name, operand):
    return not (shell == "fish" and (name.startswith("~") or (operand and name.startswith("-"))))


def complete_and_run(shell, generated, bin_dir, home, line, gateway, method, expect_call=True):
    """Types `line`, a TAB and Enter; returns the parameters of the first `method` call, or None
    when none was expected and none came."""
    argv, extra, setup = SHELLS[shell](generated, home)
    with Terminal(argv, environment(bin_dir) | extra, cwd=home) as terminal:
        terminal.type("".join(command + "\r" for command in setup) + "echo SET''UP\r")
        assert "SETUP" in terminal.read_until("SETUP")
        terminal.type(line + "\t")
        terminal.read_until("never shown", seconds=1.5)
        terminal.type("\r")
        deadline = time.monotonic() + (10 if expect_call else 3)
        while time.monotonic() < deadline:
            terminal.read_until("never shown", seconds=0.2)
            calls = [r.json() for r in gateway.requests if r.json()["method"] == method]
            if calls:
                return calls[0]["params"]
        if expect_call:
            pytest.fail(f"no {method} call; the terminal showed: {terminal.output!r}")
        return None


@pytest.mark.parametrize("name", NAMES)
@pytest.mark.parametrize("shell", SHELLS)
def test_a_completed_group_reaches_the_gateway_as_offered(shell, name, generated, config, gateway, bin_dir,
                                                          tmp_path):
    gateway.store.groups = {name: []}
    expected = offered(shell, name, operand=True)
    params = complete_and_run(shell, generated, bin_dir, tmp_path, f"admin-cli -c {config} group delete ",
                              gateway, "admin.group.delete", expected)
    assert params == ({"group": name} if expected else None)


@pytest.mark.parametrize("name", NAMES)
@pytest.mark.parametrize("shell", SHELLS)
def test_a_completed_option_value_reaches_the_gateway_as_offered(shell, name, generated, config, gateway, bin_dir,
                                                                 tmp_path):
    gateway.store.users = {name: gateway.store.users["admin"]}
    expected = offered(shell, name, operand=False)
    params = complete_and_run(shell, generated, bin_dir, tmp_path,
                              f"admin-cli -c {config} user issue-app-token -a wiki.example.test -u ",
                              gateway, "admin.user.issue_app_token", expected)
    assert (params["user"] if params else None) == (name if expected else None)


@pytest.mark.parametrize("shell", ["bash", "zsh"])
def test_no_second_end_of_options_is_inserted(shell, generated, config, gateway, bin_dir, tmp_path):
    gateway.store.groups = {"-x": []}
    params = complete_and_run(shell, generated, bin_dir, tmp_path, f"admin-cli -c {config} group delete -- ",
                              gateway, "admin.group.delete")
    assert params == {"group": "-x"}


def test_fish_offers_and_inserts_no_positional_name_starting_with_dash(generated, config, gateway, bin_dir,
                                                                       tmp_path):
    # With "-x" left out, "plain" is the only candidate, so fish inserts it whole and the run
    # deletes it; had fish offered "-x" too, it could insert neither, and no call would come.
    gateway.store.groups = {"-x": [], "plain": []}
    line = f"admin-cli -c {config} group delete "
    assert fish_offers(generated, line, environment(bin_dir)) == ["plain"]
    params = complete_and_run("fish", generated, bin_dir, tmp_path, line, gateway, "admin.group.delete")
    assert params == {"group": "plain"}
