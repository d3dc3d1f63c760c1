"""The completions offer the names the gateway knows, asked through the program with the
configuration on the line, in real interactive bash, zsh and fish."""
import os
import re

import pytest

from shells import OFFERS, environment
from terminal import Terminal

BASH_COMPLETION = "/usr/share/bash-completion/bash_completion"
GROUPS = ["admins", "release-crew"]
USERS = ["admin", "deploy-bot"]
HOSTS = ["m.example.test", "metrics.example.test", "wiki.example.test"]


@pytest.fixture
def config(gateway, admin_key_file, tmp_path):
    gateway.store.groups["release-crew"] = []
    gateway.store.users["deploy-bot"] = gateway.store.users["admin"]
    path = tmp_path / "conf" / "client.toml"
    path.parent.mkdir()
    path.write_text(f'url = "{gateway.url}"\nkey_file = "{admin_key_file}"\n')
    return path


def type_and_read(argv, env, setup, line, expected, tmp_path):
    """Starts the shell on a terminal, runs `setup`, types `line` and TAB, returns what shows."""
    with Terminal(argv, env, cwd=tmp_path) as terminal:
        terminal.type("".join(command + "\r" for command in setup) + "echo SET''UP\r")
        assert "SETUP" in terminal.read_until("SETUP")
        terminal.type(line + "\t")
        return terminal.read_until(*expected)


def interactive_bash(env, line, expected, generated, tmp_path):
    env = env | {"PS1": "$ ", "INPUTRC": "/dev/null", "TERM": "dumb", "HOME": str(tmp_path)}
    setup = [f"source {BASH_COMPLETION}", f"source {generated / 'admin-cli.bash'}",
             "bind 'set show-all-if-ambiguous on'", "bind 'set bell-style none'"]
    return type_and_read(["bash", "--norc", "--noprofile", "-i"], env, setup, line, expected, tmp_path)


def interactive_fish(env, line, expected, generated, tmp_path):
    env = env | {"TERM": "xterm", "HOME": str(tmp_path), "XDG_CONFIG_HOME": str(tmp_path / "fish-config"),
                 "XDG_DATA_HOME": str(tmp_path / "fish-data")}
    setup = [f"source {generated / 'admin-cli.fish'}"]
    return type_and_read(["fish", "--no-config", "-i"], env, setup, line, expected, tmp_path)


def interactive_zsh(env, line, expected, generated, tmp_path):
    return "\n".join(OFFERS["zsh"](generated, line, env))


INTERACTIVE = {"bash": interactive_bash, "zsh": interactive_zsh, "fish": interactive_fish}


@pytest.mark.parametrize("shell", INTERACTIVE)
def test_group_delete_offers_the_gateway_groups(shell, generated, config, bin_dir, gateway, tmp_path):
    shown = INTERACTIVE[shell](environment(bin_dir), f"admin-cli -c {config} group delete ", GROUPS, generated,
                               tmp_path)
    for group in GROUPS:
        assert group in shown
    assert [r.json()["method"] for r in gateway.requests] == ["admin.group.list"]


@pytest.mark.parametrize("shell", INTERACTIVE)
def test_help_offers_the_command_words(shell, generated, tmp_path):
    words = ["config", "group", "version"]
    shown = INTERACTIVE[shell](environment(), "admin-cli help ", words, generated, tmp_path)
    for word in words:
        assert re.search(rf"\b{word}\b", shown)


# Where each kind of name is offered (line after "admin-cli -c CONFIG ").
PLACES = [
    ("group delete ", GROUPS),
    ("group add-user ", GROUPS),
    ("group remove-user release-crew ", USERS),
    ("group add-user -- release-crew ", USERS),  # after "--" every word is positional
    ("user password ", USERS),
    ("user invalidate de", ["deploy-bot"]),
    ("user issue-app-token --user ", USERS),
    ("user issue-app-token -u deploy-bot --app ", HOSTS),
    ("user issue-app-token -a wiki.example.test -a m", ["m.example.test", "metrics.example.test"]),
    ("user create ", []),
    ("group create ", []),
]


@pytest.mark.parametrize("shell", OFFERS)
@pytest.mark.parametrize("line, offered", PLACES)
def test_names_where_the_command_takes_them(shell, line, offered, generated, config, bin_dir):
    got = OFFERS[shell](generated, f"admin-cli -c {config} {line}", env=environment(bin_dir))
    assert got == offered


@pytest.mark.parametrize("shell", OFFERS)
def test_completing_without_a_key_file_creates_none(shell, generated, gateway, bin_dir, tmp_path):
    key = tmp_path / "conf" / "admin.key"
    config = tmp_path / "conf" / "client.toml"
    config.parent.mkdir()
    config.write_text(f'url = "{gateway.url}"\nkey_file = "{key}"\n')
    got = OFFERS[shell](generated, f"admin-cli -c {config} group delete ", env=environment(bin_dir))
    assert got == []
    assert not key.exists() and sorted(os.listdir(config.parent)) == ["client.toml"]
    assert gateway.requests == []


@pytest.mark.parametrize("shell", OFFERS)
def test_context_names_after_context_and_the_chosen_contexts_names_after_a_command(shell, generated, config,
                                                                                     bin_dir, gateway, tmp_path):
    settings = tmp_path / "settings.toml"
    settings.write_text(f'[context.staging]\nconfig = "{config}"\n\n[context.prod-eu]\nurl = "http://127.0.0.1:1"\n')
    env = environment(bin_dir) | {"HOLVANE_SETTINGS": str(settings), "HOLVANE_CONTEXT": ""}
    assert OFFERS[shell](generated, "admin-cli --context ", env=env) == ["prod-eu", "staging"]
    assert gateway.requests == []
    assert OFFERS[shell](generated, "admin-cli --context staging group delete ", env=env) == GROUPS
