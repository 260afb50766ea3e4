"""A suggestion server on the loopback that records every request, for the
tests and the bench."""

import json
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit


class SuggestionServer:
    """Answers GET /s?q=PHRASE (or x=PHRASE) with answers(PHRASE), or as the mode says, in a thread of
    its own, and records each request: the phrase, the client's port, the
    headers. Stops by itself when the test ends."""

    def __init__(self, host, answers):
        self.requests = []
        self.mode = "ok"
        self.stopping = threading.Event()
        server = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def do_GET(self):
                query = parse_qs(urlsplit(self.path).query)
                phrase = (query.get("q") or query.get("x") or [""])[0]
                server.requests.append({"phrase": phrase, "at": time.monotonic(), "port": self.client_address[1],
                                        "path": self.path,
                                        "headers": {k.lower(): v for k, v in self.headers.items()}})
                mode = server.mode
                body = json.dumps([phrase, answers(phrase)]).encode()
                kind = "application/x-suggestions+json"
                status = 200
                if mode == "slow":
                    server.stopping.wait(5)
                elif mode == "silent":
                    server.stopping.wait(30)
                    self.close_connection = True
                    return
                elif mode == "html":
                    body, kind = b"<!DOCTYPE html><html><body><p>zembra</p></body></html>", "text/html"
                elif mode == "invalid":
                    body = b'["zem", ["zembra"'
                elif mode == "500":
                    status = 500
                elif mode == "big":
                    self.send_response(200)
                    self.send_header("Content-Type", kind)
                    self.send_header("Transfer-Encoding", "chunked")
                    self.end_headers()
                    chunk = b"a" * 65536
                    try:
                        start = b'["zem",["'
                        self.wfile.write(b"%x\r\n%s\r\n" % (len(start), start))
                        for _ in range(160):  # 10 MiB, unless the client leaves first
                            self.wfile.write(b"%x\r\n%s\r\n" % (len(chunk), chunk))
                        self.wfile.write(b"0\r\n\r\n")
                    except OSError:
                        pass
                    self.close_connection = True
                    return
                self.send_response(status)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                try:
                    self.wfile.write(body)
                except OSError:
                    pass

        self.httpd = ThreadingHTTPServer((host, 0), Handler)
        self.httpd.daemon_threads = True
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def phrases(self):
        return [r["phrase"] for r in self.requests]

    def stop(self):
        self.stopping.set()
        self.httpd.shutdown()
        self.httpd.server_close()
