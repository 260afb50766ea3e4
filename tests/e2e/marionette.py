"""A minimal Marionette client: enough to run privileged script in a
headless Firefox that a test started with --marionette, so that the test
adds engines and keyword bookmarks through Firefox's own services."""

import json
import socket
import time


class Marionette:
    def __init__(self, port, timeout=60):
        deadline = time.monotonic() + timeout
        while True:
            try:
                self.sock = socket.create_connection(("127.0.0.1", port), timeout=timeout)
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.2)
        self.buffer = b""
        self.next_id = 1
        self._read()  # the server's greeting
        self.command("WebDriver:NewSession", {"capabilities": {}})
        self.command("Marionette:SetContext", {"value": "chrome"})

    def _read(self):
        while b":" not in self.buffer:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise ConnectionError("Marionette closed the connection")
            self.buffer += chunk
        size, _, rest = self.buffer.partition(b":")
        size = int(size)
        while len(rest) < size:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise ConnectionError("Marionette closed the connection")
            rest += chunk
        self.buffer = rest[size:]
        return json.loads(rest[:size])

    def command(self, name, params):
        message = json.dumps([0, self.next_id, name, params]).encode()
        self.next_id += 1
        self.sock.sendall(str(len(message)).encode() + b":" + message)
        reply = self._read()
        if reply[2] is not None:
            raise RuntimeError("%s: %s" % (name, reply[2]))
        return reply[3]

    def run(self, script, args=()):
        """Runs an async chrome-context script; it calls resolve(value)."""
        body = ("const resolve = arguments[arguments.length - 1];"
                "(async () => { %s })().then(resolve, e => resolve({error: String(e)}));" % script)
        value = self.command("WebDriver:ExecuteAsyncScript",
                             {"script": body, "args": list(args), "scriptTimeout": 60000})["value"]
        if isinstance(value, dict) and "error" in value:
            raise RuntimeError(value["error"])
        return value

    def close(self):
        try:
            self.command("Marionette:Quit", {"flags": ["eForceQuit"]})
        except (OSError, RuntimeError, ConnectionError):
            pass
        self.sock.close()
