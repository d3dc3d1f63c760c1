"""The command line through the real binary: version, help, usage errors and the report form."""
import pytest

from conftest import run


def test_version_needs_no_configuration(tmp_path):
    result = run(["version"], cwd=tmp_path)
    assert (result.status, result.stdout, result.stderr) == (0, "holvane cli 0.1.6\n", "")


@pytest.mark.parametrize("args, first_line", [
    (["--help"], "Usage: admin-cli [OPTIONS] <COMMAND>"),
    (["help", "group"], "Usage: admin-cli group <COMMAND>"),
    (["user", "issue-app-token", "-h"], "Usage: admin-cli user issue-app-token [OPTIONS] --user <USER>"),
])
def test_help_is_printed_on_standard_output(args, first_line):
    result = run(args)
    assert result.status == 0 and result.stderr == ""
    assert result.stdout.splitlines()[0] == first_line


@pytest.mark.parametrize("args, usage", [
    ([], "Usage: admin-cli [OPTIONS] <COMMAND>"),
    (["user"], "Usage: admin-cli user <COMMAND>"),
    (["app"], "Usage: admin-cli app <COMMAND>"),
    (["config"], "Usage: admin-cli config <COMMAND>"),
])
def test_missing_subcommand_prints_help_on_standard_error(args, usage):
    result = run(args)
    assert (result.status, result.stdout) == (2, "")
    assert result.stderr.splitlines()[0] == usage
    assert "Commands:" in result.stderr


@pytest.mark.parametrize("args, message, usage", [
    (["-j"], "error: a subcommand is required", "Usage: admin-cli [OPTIONS] <COMMAND>"),
    (["user", "create"], "error: the following required argument was not provided: <USER>",
     "Usage: admin-cli user create [OPTIONS] <USER>"),
    (["user", "issue-app-token", "-u", "a", "--exp", "-1"],
     "error: invalid value '-1' for '--exp <EXP>': expected a whole number of days from 0 to 18446744073709551615",
     "Usage: admin-cli user issue-app-token [OPTIONS] --user <USER>"),
    (["-c", "a", "-c", "b", "test"], "error: --config: At Most 1 required but received 2",
     "Usage: admin-cli [OPTIONS] <COMMAND>"),
    (["user", "create", "bob", "--service", "--password-stdin"],
     "error: the argument '--password-stdin' cannot be used with '--service'",
     "Usage: admin-cli user create [OPTIONS] <USER>"),
    (["user", "issue-app-token", "-u", "a", "--exp="],
     "error: invalid value '' for '--exp <EXP>': expected a whole number of days from 0 to 18446744073709551615",
     "Usage: admin-cli user issue-app-token [OPTIONS] --user <USER>"),
])
def test_usage_errors_name_the_command_and_exit_2(args, message, usage, tmp_path):
    result = run(args, cwd=tmp_path)
    assert (result.status, result.stdout) == (2, "")
    assert result.stderr == f"{message}\n\n{usage}\n\nFor more information, try '--help'.\n"


def test_usage_line_shows_the_program_name_as_invoked():
    result = run(["user", "create"], argv0="/opt/tools/holvane-admin")
    assert "Usage: holvane-admin user create [OPTIONS] <USER>" in result.stderr


def test_missing_configuration_is_reported_once_with_status_1(tmp_path):
    missing = tmp_path / "none.toml"
    result = run(["--config", str(missing), "-j", "user", "list"])
    assert (result.status, result.stdout) == (1, "")
    assert result.stderr.count("\n") == 1 and result.stderr.startswith("Error: ")


def test_empty_value_after_equals_is_the_empty_path_not_the_next_word(tmp_path):
    result = run(["--config=", "test"], cwd=tmp_path)
    assert (result.status, result.stdout) == (1, "")
    assert result.stderr.startswith("Error: Failed(\"Config file not found (tried '', ")


@pytest.mark.parametrize("args, message, tip, usage", [
    (["user", "list", "--json"], "error: unexpected argument '--json' found",
     "  tip: root options go before the command word: admin-cli --json user list",
     "Usage: admin-cli user list [OPTIONS]"),
    (["user", "list", "-j"], "error: unexpected argument '-j' found",
     "  tip: root options go before the command word: admin-cli -j user list",
     "Usage: admin-cli user list [OPTIONS]"),
    (["usr", "list"], "error: unexpected argument 'usr' found", "  tip: a similar subcommand exists: 'user'",
     "Usage: admin-cli [OPTIONS] <COMMAND>"),
    (["-s=1", "version"], "error: unexpected argument '-s=1' found", None, "Usage: admin-cli version"),
])
def test_usage_errors_quote_the_word_as_typed_and_tip_a_plain_correction(args, message, tip, usage, tmp_path):
    result = run(args, cwd=tmp_path)
    assert (result.status, result.stdout) == (2, "")
    tip_block = f"{tip}\n\n" if tip else ""
    assert result.stderr == f"{message}\n\n{tip_block}{usage}\n\nFor more information, try '--help'.\n"


def test_help_of_help_is_the_help():
    assert run(["help", "help"]) == run(["help"])
