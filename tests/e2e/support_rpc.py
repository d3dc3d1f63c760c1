"""Helpers for the RPC black-box tests: client files, a typist at a pseudo-terminal, a run whose
peak memory is measured, and a tiny HTTP proxy and raw TCP peers on 127.0.0.1."""
import base64
import os
import select
import socket
import struct
import subprocess
import tempfile
import threading
import time

from conftest import BINARY, Result, clean_env, report_line, run
from support_present import run_on_terminal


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


error_line = report_line


def run_typing(args, typed: bytes, *, env=None) -> Result:
    """Runs the binary with a pseudo-terminal as its controlling terminal, types `typed` at the
    password prompt, and keeps what the terminal showed in `.screen`."""
    run = run_on_terminal(args, typed, env=env)
    result = Result(run.status, run.stdout, run.stderr)
    result.screen = run.terminal.decode("utf-8", "replace")
    return result


def run_measured(config, args, *, timeout=120) -> tuple[Result, int]:
    """Runs the binary like run_with and returns its result and its peak resident memory in bytes."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        child = subprocess.Popen(["admin-cli", "--config", str(config), *args], executable=BINARY,
                                 stdin=subprocess.DEVNULL, stdout=out, stderr=err, env=clean_env())
        deadline = time.monotonic() + timeout
        while True:
            pid, status, usage = os.wait4(child.pid, os.WNOHANG)
            if pid:
                break
            if time.monotonic() > deadline:
                child.kill()
                raise AssertionError("the program did not end")
            time.sleep(0.02)
        child.returncode = os.waitstatus_to_exitcode(status)  # keeps Popen from waiting again
        out.seek(0)
        err.seek(0)
        result = Result(child.returncode, out.read().decode("utf-8", "replace"), err.read().decode("utf-8", "replace"))
    return result, usage.ru_maxrss * 1024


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


class ZeroPeer(_Listener):
    """Reads one request head, answers 200 with `head_fields`, then sends zero bytes in 1 MiB
    blocks (as chunks when `chunked`) until the client hangs up, pausing `pause` seconds
    between blocks."""

    BLOCK = 1 << 20

    def __init__(self, head_fields: bytes = b"", *, chunked=False, pause=0.0):
        super().__init__()
        self.head = b"HTTP/1.1 200 OK\r\n" + head_fields + (b"Transfer-Encoding: chunked\r\n" if chunked else b"") + b"\r\n"
        block = bytes(self.BLOCK)
        self.block = b"%x\r\n%s\r\n" % (len(block), block) if chunked else block
        self.pause = pause
        self.sent = 0

    def handle(self, conn):
        read_head(conn)
        conn.sendall(self.head)
        while not self.stopping.is_set():
            conn.sendall(self.block)
            self.sent += self.BLOCK
            if self.pause:
                time.sleep(self.pause)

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


class ForwardProxy(Proxy):
    """A forward proxy as deployed: plain requests in absolute form are relayed to their origin
    (on 127.0.0.1), CONNECT opens a tunnel; when nothing listens at the origin it answers 502
    itself. With `credentials` ("user:password") it answers 407 to requests that lack them."""

    def __init__(self, credentials: str | None = None):
        super().__init__(b"")
        self.credentials = credentials

    def _own_answer(self, conn, status, reason, extra=b""):
        body = b"%d %s from the proxy\n" % (status, reason)
        conn.sendall(b"HTTP/1.1 %d %s\r\n%sContent-Length: %d\r\nConnection: close\r\n\r\n%s"
                     % (status, reason, extra, len(body), body))

    def handle(self, conn):
        head = read_head(conn)
        head_part, _, rest = head.partition(b"\r\n\r\n")
        lines = head_part.split(b"\r\n")
        self.heads.append(head_part.decode())
        method, target, _version = lines[0].split(b" ")
        if self.credentials is not None:
            token = base64.b64encode(self.credentials.encode())
            given = [line.split(b":", 1)[1].split() for line in lines[1:]
                     if line.lower().startswith(b"proxy-authorization:")]
            if not any(len(v) == 2 and v[0].lower() == b"basic" and v[1] == token for v in given):
                self._own_answer(conn, 407, b"Proxy Authentication Required",
                                 b'Proxy-Authenticate: Basic realm="double"\r\n')
                return
        if method == b"CONNECT":
            port = int(target.rsplit(b":", 1)[1])
        else:
            port = int(target.split(b"//", 1)[1].split(b"/", 1)[0].rsplit(b":", 1)[1])
        try:
            upstream = socket.create_connection(("127.0.0.1", port), timeout=5)
        except OSError:
            self._own_answer(conn, 502, b"Bad Gateway")
            return
        with upstream:
            if method == b"CONNECT":
                conn.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
            else:
                path = b"/" + target.split(b"//", 1)[1].split(b"/", 1)[1]
                kept = [line for line in lines[1:] if not line.lower().startswith(b"proxy-authorization:")]
                upstream.sendall(b"\r\n".join([b"%s %s HTTP/1.1" % (method, path), *kept]) + b"\r\n\r\n" + rest)
            self._pipe(conn, upstream)
