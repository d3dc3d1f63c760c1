"""`cmake --install` puts the program and its generated files where shells and man look."""
import os
import re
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


@pytest.fixture(scope="module")
def installed(tmp_path_factory):
    if not BUILD:
        pytest.skip("needs ADMIN_CLI_BUILD_DIR (set by CTest)")
    prefix = tmp_path_factory.mktemp("prefix")
    subprocess.run(["cmake", "--install", BUILD, "--prefix", str(prefix)], check=True, capture_output=True)
    return prefix


def test_installed_program_uses_the_systems_shared_libraries_and_is_position_independent(installed):
    program = str(installed / "bin/admin-cli")
    header = subprocess.run(["readelf", "-h", program], capture_output=True, text=True, check=True).stdout
    assert re.search(r"Type:\s+DYN", header)
    libraries = subprocess.run(["ldd", program], capture_output=True, text=True, check=True).stdout
    for library in ["libssl.so.3", "libcrypto.so.3", "libstdc++.so.6", "libgcc_s.so.1", "libutf8proc.so"]:
        assert library in libraries


def test_the_example_leads_no_run_to_write_where_it_is_installed(installed):
    example = installed / "share/doc/admin-cli/examples/client.toml"
    report = subprocess.run([str(installed / "bin/admin-cli"), "-c", str(example), "config", "check"],
                            capture_output=True, text=True, check=True).stdout
    assert re.search(r"^key_file: +/etc/holvane/admin\.key$", report, re.M)
