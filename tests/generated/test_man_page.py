"""The man page renders without warnings and has the sections a reader looks for."""
import re
import subprocess


def test_renders_without_warnings(generated):
    result = subprocess.run(["groff", "-man", "-ww", "-z", str(generated / "admin-cli.1")],
                            capture_output=True, text=True)
    assert (result.returncode, result.stderr) == (0, "")
    result = subprocess.run(["man", "--warnings", "-l", str(generated / "admin-cli.1")],
                            capture_output=True, text=True, env={"MANWIDTH": "80", "PATH": "/usr/bin:/bin"})
    assert (result.returncode, result.stderr) == (0, "")


def test_has_every_section(generated):
    text = (generated / "admin-cli.1").read_text()
    titles = re.findall(r"^\.SH (.*)$", text, re.M)
    assert titles == ["NAME", "SYNOPSIS", "DESCRIPTION", "COMMANDS", "OPTIONS", "FILES", "ENVIRONMENT",
                      "EXIT STATUS", "EXAMPLES", "SEE ALSO"]
