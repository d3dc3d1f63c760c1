"""Helpers for the RPC black-box tests: client files, a typist at a pseudo-terminal, and a tiny
HTTP proxy and raw TCP peers on 127.0.0.1."""
import os
import pty
import select
import socket
import struct
import subprocess
import termios
import threading
import time

import pytest

from conftest import BINARY, Result, run


def client_file(directory, url, *, key_file=None, timeout=None):
    """Writes a client configuration file and returns its path."""
    lines = [f'url = "{url}"']
    if key_file is not None:
        lines.append(f'key_file = "{key_file}"')
    if timeout is not None:
        lines.append(f'timeout = "{timeout}"')
    path = directory / "client.toml"
    path.write_text("\n".join(lines) + "\n")
    return path


def run_with(config, args, **kwargs):
    return run(["--config", str(config), *args], **kwargs)


def error_line(kind, text):
    """The report line for an error of `kind` with `text`, escaped as the program escapes it."""
    escaped = text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n")
    return f'Error: {kind}("{escaped}")\n'


def run_typing(args, typed: bytes, timeout=20) -> Result:
    """Runs the binary with a pseudo-terminal as its controlling terminal and types `typed` once
    the program has switched echo off for its password prompt."""
    try:
        master, slave = pty.openpty()
    except OSError as error:
        pytest.skip(f"no pseudo-terminal here: {error}")
    slave_name = os.ttyname(slave)
    os.close(slave)

    def become_session_leader():
        os.setsid()
        os.close(os.open(slave_name, os.O_RDWR))  # the first terminal opened becomes the controlling one

    proc = subprocess.Popen(["admin-cli", *args], executable=BINARY, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, preexec_fn=become_session_leader)
    try:
        deadline = time.monotonic() + timeout
        # Typing before echo is off could be flushed away with the terminal's pending input.
        while termios.tcgetattr(master)[3] & termios.ECHO:
            if time.monotonic() > deadline or proc.poll() is not None:
                raise AssertionError("the program never switched echo off")
            time.sleep(0.01)
        os.write(master, typed)
        stdout, stderr = proc.communicate(timeout=timeout)
        screen = b""
        while select.select([master], [], [], 0)[0]:
            try:
                chunk = os.read(master, 4096)
            except OSError:
                break
            if not chunk:
                break
            screen += chunk
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        os.close(master)
    result = Result(proc.returncode, stdout.decode("utf-8", "replace"), stderr.decode("utf-8", "replace"))
    result.screen = screen.decode("utf-8", "replace")
    return result


class _Listener:
    """A TCP listener on 127.0.0.1 whose connections are served by `handle` on threads."""

    def __init__(self):
        self.sock = socket.create_server(("127.0.0.1", 0))
        self.sock.settimeout(0.1)
        self.port = self.sock.getsockname()[1]
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self._serve, daemon=True)

    def _serve(self):
        while not self.stopping.is_set():
            try:
                conn, _ = self.sock.accept()
            except (socket.timeout, OSError):
                continue
            threading.Thread(target=self._guarded, args=(conn,), daemon=True).start()

    def _guarded(self, conn):
        try:
            conn.settimeout(10)
            self.handle(conn)
        except OSError:
            pass
        finally:
            conn.close()

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.stopping.set()
        self.thread.join()
        self.sock.close()


def read_head(conn) -> bytes:
    """Reads up to and including the blank line that ends an HTTP head."""
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(4096)
        if not chunk:
            break
        data += chunk
    return data


class RawPeer(_Listener):
    """Reads one request head and then answers with `answer` bytes, or resets the connection;
    with `hold`, keeps the connection open that many seconds after answering."""

    def __init__(self, answer: bytes | None, hold: float = 0):
        super().__init__()
        self.answer = answer
        self.hold = hold

    def handle(self, conn):
        read_head(conn)
        if self.answer is None:
            conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))  # close with RST
            return
        conn.sendall(self.answer)
        self.stopping.wait(self.hold)

    @property
    def url(self):
        return f"http://127.0.0.1:{self.port}"


class Proxy(_Listener):
    """An HTTP proxy that records each request head. It answers plain requests itself with
    `reply_body` and tunnels CONNECT to 127.0.0.1 on the requested port, whatever host was named."""

    def __init__(self, reply_body: bytes):
        super().__init__()
        self.reply_body = reply_body
        self.heads: list[str] = []

    @property
    def url(self):
        return f"http://127.0.0.1:{self.port}"

    def handle(self, conn):
        head = read_head(conn)
        self.heads.append(head.split(b"\r\n\r\n")[0].decode())
        request_line = head.split(b"\r\n")[0].split(b" ")
        if request_line[0] != b"CONNECT":
            conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: %d\r\n"
                         b"Connection: close\r\n\r\n%s" % (len(self.reply_body), self.reply_body))
            return
        port = int(request_line[1].rsplit(b":", 1)[1])
        with socket.create_connection(("127.0.0.1", port)) as upstream:
            conn.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
            self._pipe(conn, upstream)

    @staticmethod
    def _pipe(a, b):
        peers = {a: b, b: a}
        while True:
            ready, _, _ = select.select(list(peers), [], [], 10)
            if not ready:
                return
            for sock in ready:
                data = sock.recv(65536)
                if not data:
                    return
                peers[sock].sendall(data)
