"""A minimal local HTTP peer for whole-process benchmarks: answers every POST with one fixed
JSON-RPC result and checks nothing, so that client and anchor pay the same server cost."""
import sys
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

REPLY = b'{"jsonrpc":"2.0","id":1,"result":{}}'


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_POST(self):
        self.rfile.read(int(self.headers.get("content-length", "0")))
        self.send_response(200)
        self.send_header("content-type", "application/json")
        self.send_header("content-length", str(len(REPLY)))
        self.end_headers()
        self.wfile.write(REPLY)

    def log_message(self, *args):
        pass


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print(f"http://127.0.0.1:{server.server_address[1]}", flush=True)
server.serve_forever()
