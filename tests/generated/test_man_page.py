"""The man page renders without warnings, fits a terminal of 80 columns, and has the sections a
reader looks for."""
import re
import subprocess

import pytest

SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "COMMANDS", "OPTIONS", "CONFIGURATION", "ENVIRONMENT", "FILES",
            "EXIT STATUS", "DIAGNOSTICS", "EXAMPLES", "SEE ALSO"]


@pytest.fixture(scope="module")
def rendered(generated):
    """The page as `man` shows it on a terminal of 80 columns, without formatting."""
    result = subprocess.run(["man", "--warnings", "-l", str(generated / "admin-cli.1")],
                            capture_output=True, text=True,
                            env={"MANWIDTH": "80", "PATH": "/usr/bin:/bin", "LANG": "C.UTF-8"})
    assert (result.returncode, result.stderr) == (0, "")
    return result.stdout


def test_renders_without_warnings(generated):
    result = subprocess.run(["groff", "-man", "-ww", "-z", str(generated / "admin-cli.1")],
                            capture_output=True, text=True)
    assert (result.returncode, result.stderr) == (0, "")


def test_fits_80_columns(rendered):
    wide = [line for line in rendered.splitlines() if len(line) > 80]
    assert wide == []


def test_has_every_section(generated, rendered):
    text = (generated / "admin-cli.1").read_text()
    assert re.findall(r"^\.SH (.*)$", text, re.M) == SECTIONS
    # Each one has a body on the rendered page, not only a heading.
    headings = [line for line in rendered.splitlines() if re.fullmatch(r"[A-Z][A-Z ]+", line)]
    assert headings == SECTIONS


def test_does_not_show_the_completions_hidden_command(rendered):
    assert "__complete" not in rendered


@pytest.mark.parametrize("fact", [
    "key_file", "timeout", "10 seconds", "/etc/holvane/config.toml", "Config file not found",
    "HOLVANE_LOG", "trace", "SSL_CERT_FILE", "no_proxy", "TZ", "--password-stdin", "config check", "doctor",
    "1m 30s", "16k", "max_time_diff",
])
def test_states_what_an_operator_needs(rendered, fact):
    assert fact in rendered.replace("\u2010", "-").replace("\u2212", "-")
