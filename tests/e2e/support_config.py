"""Helpers for the configuration and admin key file tests: files to read, expected reports."""
import contextlib
import os
import threading
import time
from pathlib import Path

from conftest import report_line as report

import pytest

GATEWAY_FILE = "/etc/holvane/config.toml"

# The fallback is read whenever it exists; tests that expect it missing cannot run beside one.
# They never create it.
without_gateway_file = pytest.mark.skipif(Path(GATEWAY_FILE).exists(),
                                          reason=f"{GATEWAY_FILE} exists on this machine")


def not_found(path: str) -> str:
    return report("Failed", f"Config file not found (tried '{path}', '{GATEWAY_FILE}')")


NO_SHAPE = report("InvalidData", "data did not match any variant of untagged enum ConfigVariant")


def write(path: Path, text: str | bytes) -> Path:
    path.parent.mkdir(parents=True, exist_ok=True)
    if isinstance(text, str):
        text = text.encode()
    path.write_bytes(text)
    return path


def toml_string(text: str) -> str:
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def client_file(path: Path, url: str, key_file: str | None = None, extra: str = "") -> Path:
    lines = [f"url = {toml_string(url)}"]
    if key_file is not None:
        lines.append(f"key_file = {toml_string(key_file)}")
    return write(path, "\n".join(lines) + "\n" + extra)


def gateway_file(path: Path, bind: str, key_file: str, tls: bool = False) -> Path:
    text = f"[server]\ntimeout = 5\n\n[[listener]]\nbind = {toml_string(bind)}\n"
    if tls:
        text += '[listener.tls]\ncert = "server.pem"\nkey = "server.key"\n'
    text += f"\n[admin]\nkey_file = {toml_string(key_file)}\nallow = [\"127.0.0.1\"]\n"
    return write(path, text)


def snapshot(directory: Path) -> dict[str, bytes | None]:
    """Every entry under `directory` with the bytes of each file, to show that nothing changed."""
    return {str(p.relative_to(directory)): p.read_bytes() if p.is_file() else None
            for p in sorted(directory.rglob("*"))}


@contextlib.contextmanager
def slow_pipe(content: bytes, delay: float = 0.5):
    """The read end of a pipe whose writer sends `content` only after `delay` seconds and then
    closes it, as `<(generate-config)` does when the generator is slow to start. Pass the read
    end to the child with pass_fds; it is closed on leaving."""
    read_end, write_end = os.pipe()

    def write_late():
        time.sleep(delay)
        with os.fdopen(write_end, "wb") as out:
            out.write(content)

    writer = threading.Thread(target=write_late)
    writer.start()
    try:
        yield read_end
    finally:
        writer.join()  # the content fits the pipe's buffer, so this never waits for a reader
        os.close(read_end)
