"""An interactive shell on a pseudo-terminal, typed into as an operator would."""
import os
import pty
import select
import signal
import time


class Terminal:
    """Runs `argv` on a new pseudo-terminal; `type` sends keys, `read_until` collects what the
    shell draws until every expected text has appeared or the time is up."""

    def __init__(self, argv, env, cwd=None):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:  # the child: becomes the shell
            if cwd:
                os.chdir(cwd)
            os.execvpe(argv[0], argv, env)
        self.output = ""

    def type(self, keys):
        os.write(self.fd, keys.encode())

    def read_until(self, *texts, seconds=30):
        """Everything read from now on; returns once all `texts` appeared after the call."""
        start = len(self.output)
        deadline = time.monotonic() + seconds
        while not all(text in self.output[start:] for text in texts) and time.monotonic() < deadline:
            ready, _, _ = select.select([self.fd], [], [], 0.1)
            if ready:
                try:
                    chunk = os.read(self.fd, 65536)
                except OSError:  # the shell has gone
                    break
                self.output += chunk.decode("utf-8", "replace")
        return self.output[start:]

    def close(self):
        try:
            os.kill(self.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        os.waitpid(self.pid, 0)
        os.close(self.fd)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
