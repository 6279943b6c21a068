#!/usr/bin/python3
# The tests' stand-in for the maker's web service, on 127.0.0.1 only.
#
#   http_server.py RECORDS [CERT KEY]
#
# Prints "HTTP_PORT HTTPS_PORT" (0 without a certificate) once listening.
# Every request is appended to RECORDS as one JSON line (method, path,
# headers, body as Latin-1 text) before it is answered. The query chooses
# the answer: status=N (200), body=TEXT (""), bom=1 (a UTF-8 byte-order mark
# first), big=N (N bytes of a JSON text cut short), close=1 (the connection
# closed without a reply), hold=MS (the answer held back), redirect=URL (302),
# endless=1 (a JSON text that never ends, sent in chunks until the client
# goes or a minute has passed; the bytes sent are recorded as a line
# {"endless_sent": N}).
import json
import socket
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

records_path = sys.argv[1]
lock = threading.Lock()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        rec = {
            "method": self.command,
            "path": self.path,
            "headers": {k: v for k, v in self.headers.items()},
            "body": body.decode("latin-1"),
        }
        with lock, open(records_path, "a", encoding="utf-8") as f:
            f.write(json.dumps(rec) + "\n")
        q = dict(urllib.parse.parse_qsl(urllib.parse.urlsplit(self.path).query, keep_blank_values=True))
        if q.get("close"):
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
            return
        if q.get("hold"):
            time.sleep(int(q["hold"]) / 1000.0)
        if q.get("redirect"):
            self.send_response(302)
            self.send_header("Location", q["redirect"])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if q.get("endless"):
            self.send_response(int(q.get("status", "200")))
            self.send_header("Content-Type", "application/json; charset=utf-8")
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            piece = b'{"status": "OK", "x": "' + b"x" * 65536
            sent = 0
            until = time.time() + 60
            try:
                while time.time() < until:
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                    sent += len(piece)
                    piece = b"x" * 65536
            except OSError:
                pass
            with lock, open(records_path, "a", encoding="utf-8") as f:
                f.write(json.dumps({"endless_sent": sent}) + "\n")
            self.close_connection = True
            return
        out = q.get("body", "").encode("utf-8")
        if q.get("big"):
            out = b'{"status": "OK", "x": "' + b"x" * int(q["big"])
        if q.get("bom"):
            out = b"\xef\xbb\xbf" + out
        self.send_response(int(q.get("status", "200")))
        self.send_header("Content-Type", "application/json; charset=utf-8")
        self.send_header("Content-Length", str(len(out)))
        self.end_headers()
        try:
            self.wfile.write(out)
        except OSError:
            pass

    do_GET = answer
    do_POST = answer


def serve(server):
    threading.Thread(target=server.serve_forever, daemon=True).start()


ThreadingHTTPServer.daemon_threads = True
plain = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
serve(plain)
secure_port = 0
if len(sys.argv) > 3:
    secure = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(sys.argv[2], sys.argv[3])
    secure.socket = ctx.wrap_socket(secure.socket, server_side=True)
    secure_port = secure.server_address[1]
    serve(secure)
print(plain.server_address[1], secure_port, flush=True)
# Runs until the test that started it ends it.
threading.Event().wait()
