"""Shared helpers for the tests of the files generated from the command table."""
import os
import re
import subprocess
import sys
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "gateway"))

pytest_plugins = ["gateway_fixtures"]
BINARY = os.environ.get("ADMIN_CLI", str(ROOT / "build" / "admin-cli"))
GENERATED = Path(os.environ.get("ADMIN_CLI_GENERATED", str(ROOT / "build" / "generated")))


def help_of(path):
    result = subprocess.run([BINARY, *path, "--help"], capture_output=True, text=True, check=True)
    return result.stdout


def section(text, title):
    """The rows of one help section: their left column."""
    match = re.search(rf"^{title}:\n((?:  .*\n)*)", text, re.M)
    rows = match.group(1).splitlines() if match else []
    return [re.split(r"\s{2,}", row.strip())[0] for row in rows]


def walk_tree():
    """Every command path and its options, read from the program's own help pages."""
    found = {}
    pending = [()]
    while pending:
        path = pending.pop()
        text = help_of(list(path))
        options = []
        for row in section(text, "Options"):
            names = row.split(" <")[0]
            options += [name.strip() for name in names.split(",")]
        found[path] = options
        for name in section(text, "Commands"):
            name = name.split()[0]
            if name != "help":
                pending.append(path + (name,))
    return found


@pytest.fixture(scope="session")
def command_tree():
    return walk_tree()


@pytest.fixture(scope="session")
def generated():
    return GENERATED


@pytest.fixture
def bin_dir(tmp_path):
    """A directory holding the built program as `admin-cli`, to put first on PATH."""
    directory = tmp_path / "bin"
    directory.mkdir()
    (directory / "admin-cli").symlink_to(BINARY)
    return directory
