"""`cmake --install` puts the program and its generated files where shells and man look."""
import os
import subprocess
from pathlib import Path

import pytest

BUILD = os.environ.get("ADMIN_CLI_BUILD_DIR")

EXPECTED = [
    "bin/admin-cli",
    "share/man/man1/admin-cli.1",
    "share/bash-completion/completions/admin-cli",
    "share/zsh/vendor-completions/_admin-cli",
    "share/fish/vendor_completions.d/admin-cli.fish",
    "share/doc/admin-cli/examples/client.toml",
]


@pytest.mark.skipif(not BUILD, reason="needs ADMIN_CLI_BUILD_DIR (set by CTest)")
def test_install_lays_out_every_file(tmp_path):
    subprocess.run(["cmake", "--install", BUILD, "--prefix", str(tmp_path)], check=True, capture_output=True)
    installed = sorted(str(p.relative_to(tmp_path)) for p in tmp_path.rglob("*") if p.is_file())
    assert installed == sorted(EXPECTED)
    assert os.access(tmp_path / "bin/admin-cli", os.X_OK)
    version = subprocess.run([str(tmp_path / "bin/admin-cli"), "version"], capture_output=True, text=True)
    assert version.stdout == "holvane cli 0.1.6\n"
    example = (tmp_path / "share/doc/admin-cli/examples/client.toml").read_text()
    assert 'url = "' in example and example.lstrip().startswith("#")
