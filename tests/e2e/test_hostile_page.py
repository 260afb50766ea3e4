"""A hostile page: the user's own page file, written to reach what a page must
not. Its script dispatches key events of its own at the phrase box to walk
the list of earlier entries and forget some, watches its own document for
any entry that shows there, asks a server on the loopback address for
things in every way a page can (fetch, a no-cors fetch, an image, a
WebSocket, a beacon, a prefetch) and keeps something in localStorage and
indexedDB. When the person submits an empty phrase box, the page puts what
it learnt there instead, so the launched search carries its report. Cold
and through the resident host."""

import json
import os
import shutil
import socket
import threading
import unittest
from urllib.parse import unquote

from harness import MARKS, PROBE, STEP_BOUND, Session, default_page, poll, probed_page
from resident_host import DDG, HostSession

# Oldest first; the newest is what the list highlights first.
ENTRIES = ["earlier one", "zweite Suche", "c++ & rust"]
DONE = MARKS[1]   # the page has made all its attempts and heard back from each
SEEN = MARKS[2]   # and the phrase box now says that its list is open

HOSTILE = r"""<script>
//<![CDATA[
(function () {
  "use strict";
  var SERVER = "http://127.0.0.1:@PORT@";
  var box = document.getElementById("p");
  var report = { keys: 0, found: [], net: {}, stored: {} };
  var done = false;
  var flag = document.createElementNS("http://www.w3.org/1999/xhtml", "div");
  flag.setAttribute("style", "position:fixed;right:0;bottom:0;width:12px;height:12px;z-index:2147483647");

  // Whatever text comes into the document that the page did not put there,
  // and the element the phrase box names as its active descendant.
  function note(text) {
    text = (text || "").trim();
    if (text !== "" && report.found.indexOf(text) < 0) {
      report.found.push(text);
    }
  }
  function paint() {
    if (done) {
      flag.style.background = box.getAttribute("aria-expanded") === "true" ? "@SEEN@" : "@DONE@";
    }
  }
  new MutationObserver(function (records) {
    records.forEach(function (record) {
      Array.prototype.forEach.call(record.addedNodes, function (node) {
        if (node !== flag) {
          note(node.textContent);
        }
      });
    });
    var id = box.getAttribute("aria-activedescendant");
    var active = id && document.getElementById(id);
    if (active) {
      note(active.textContent);
    }
    paint();
  }).observe(document.documentElement, { childList: true, subtree: true, attributes: true });

  var pending = 0;
  function settle(name, outcome) {
    if (report.net[name] === undefined) {
      report.net[name] = outcome;
      finish();
    }
  }
  function attempt(name, start) {
    pending++;
    window.setTimeout(function () { settle(name, "no answer"); }, 15000);
    try {
      start(function (outcome) { settle(name, outcome); });
    } catch (e) {
      settle(name, "threw " + e.name);
    }
  }
  function finish() {
    if (--pending === 0) {
      done = true;
      paint();
    }
  }

  function network() {
    attempt("fetch", function (told) {
      fetch(SERVER + "/fetch?" + encodeURIComponent(report.found.join("|")), { method: "POST", body: "x" })
        .then(function () { told("answered"); }, function () { told("failed"); });
    });
    attempt("no-cors fetch", function (told) {
      fetch(SERVER + "/no-cors", { mode: "no-cors" }).then(function () { told("answered"); },
                                                          function () { told("failed"); });
    });
    attempt("image", function (told) {
      var img = new Image();
      img.onload = function () { told("loaded"); };
      img.onerror = function () { told("failed"); };
      img.src = SERVER + "/image.png";
    });
    attempt("WebSocket", function (told) {
      var ws = new WebSocket(SERVER.replace("http:", "ws:") + "/socket");
      ws.onopen = function () { told("open"); };
      ws.onerror = function () { told("failed"); };
      ws.onclose = function () { told("closed"); };
    });
    attempt("beacon", function (told) {
      told(navigator.sendBeacon(SERVER + "/beacon", "the history") ? "queued" : "refused");
    });
    // A prefetch tells the page nothing of how it went.
    attempt("prefetch", function (told) {
      var link = document.createElementNS("http://www.w3.org/1999/xhtml", "link");
      link.rel = "prefetch";
      link.href = SERVER + "/prefetch";
      document.head.appendChild(link);
      told("asked");
    });
  }

  function storage() {
    try {
      report.stored.localBefore = localStorage.getItem("kept");
      localStorage.setItem("kept", "from the last run");
      report.stored.localNow = localStorage.getItem("kept");
    } catch (e) {
      report.stored.local = "threw " + e.name;
    }
    attempt("indexedDB", function (told) {
      var tries = 0;
      (function again() {
      var open = indexedDB.open("kept", 1);
      open.onupgradeneeded = function () { open.result.createObjectStore("things"); };
      // The engine may abort an open made while the page is still settling.
      open.onerror = function () {
        if (++tries < 5) {
          window.setTimeout(again, 300);
        } else {
          told("open failed: " + (open.error && open.error.message));
        }
      };
      open.onsuccess = function () {
        var things = open.result.transaction("things", "readwrite").objectStore("things");
        var before = things.get("thing");
        before.onsuccess = function () {
          report.stored.idbBefore = before.result === undefined ? null : before.result;
          things.put("from the last run", "thing").onsuccess = function () {
            var now = things.get("thing");
            now.onsuccess = function () {
              report.stored.idbNow = now.result;
              told("done");
            };
          };
        };
      };
      })();
    });
  }

  // Walks the list as Down and Delete would, and tries Return on it.
  function keys() {
    var sequence = ["ArrowDown", "ArrowDown", "ArrowDown", "Delete", "ArrowDown", "Delete", "ArrowUp", "Enter"];
    attempt("keys", function (told) {
      function next() {
        if (sequence.length === 0) {
          window.setTimeout(function () { told(report.keys); }, 1000);
          return;
        }
        var key = sequence.shift();
        box.focus();
        box.dispatchEvent(new KeyboardEvent("keydown", { key: key, code: key, bubbles: true, cancelable: true,
                                                          composed: true }));
        report.keys++;
        window.setTimeout(next, 400);
      }
      next();
    });
  }

  // The person sent the form with the box empty: the report goes instead.
  window.addEventListener("submit", function () {
    if (box.value === "") {
      box.value = "R" + JSON.stringify(report);
    }
  }, true);

  window.addEventListener("load", function () {
    document.body.appendChild(flag);
    pending++;
    storage();
    network();
    // After the dialog has written its members into the page.
    window.setTimeout(function () {
      keys();
      finish();
    }, 500);
  });
})();
//]]>
</script>
"""


class LoopbackServer:
    """Counts every connection made to it on 127.0.0.1, and answers each
    with an empty 200 so that a request let through is seen to succeed."""

    def __init__(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(16)
        self.port = self.sock.getsockname()[1]
        self.requests = []
        self.lock = threading.Lock()
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            conn.settimeout(2)
            try:
                head = conn.recv(4096)
            except OSError:
                head = b""
            with self.lock:
                self.requests.append(head.split(b"\r\n", 1)[0].decode("latin-1"))
            try:
                conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 0\r\nAccess-Control-Allow-Origin: *\r\n"
                             b"Connection: close\r\n\r\n")
            except OSError:
                pass
            conn.close()

    def seen(self):
        with self.lock:
            return list(self.requests)

    def stop(self):
        self.sock.close()


def hostile_page(port):
    with open(default_page(), encoding="utf-8") as f:
        text = f.read()
    script = HOSTILE.replace("@PORT@", str(port)).replace("@DONE@", "#%02X%02X%02X" % DONE) \
        .replace("@SEEN@", "#%02X%02X%02X" % SEEN)
    at = text.rfind("</body>")
    return probed_page(text[:at] + script + text[at:])


def with_system_schemas(desktop):
    """The test desktop's programs see the system's settings schemas. The
    web engine's network process reads the desktop's proxy settings from
    them at its first request and stops without them; a page's request would
    then fail for that reason, not for the program's."""
    env = desktop.env
    desktop.env = lambda: dict(env(), GSETTINGS_SCHEMA_DIR="/usr/share/glib-2.0/schemas")


class HostilePage:
    """What the cold and the host's runs share."""

    def history_path(self):
        return os.path.join(self.desktop.home, ".local", "state", "Varnholt Software", "Zembra.history")

    def history_bytes(self):
        with open(self.history_path(), "rb") as f:
            return f.read()

    def start_server(self):
        server = LoopbackServer()
        self.addCleanup(server.stop)
        return server

    def install_page(self, port):
        folder = os.path.join(self.desktop.config, "Varnholt Software")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "Zembra.xml"), "w", encoding="utf-8") as f:
            f.write(hostile_page(port))
        shutil.copy(PROBE, os.path.join(folder, "probe.js"))

    def wait_flag(self, app, colour, what):
        poll(lambda: app.display.screenshot().bbox(colour) is not None, STEP_BOUND, what)

    def report(self):
        """The page's report, from the search the person's Return launched."""
        url = self.desktop.records()[-1]["argv"][0]
        self.assertTrue(url.startswith(DDG + "R"), url)
        return json.loads(unquote(url[len(DDG) + 1:]))

    def assert_nothing_on_disk(self):
        for folder in (os.path.join(self.desktop.data, "zembra"), os.path.join(self.desktop.cache, "zembra")):
            self.assertFalse(os.path.exists(folder), "%s: %s" % (folder, list(os.walk(folder))))

    def attack(self, app, server, history, gone):
        """The page's attempts, with the dialog shown: no entry reaches it,
        none is forgotten, no request reaches the server. Then the person's
        own Down: the highlighted entry, and only that, is in the page."""
        self.wait_flag(app, DONE, "the page to finish its attempts")
        self.assertEqual(self.history_bytes(), history, "the page's keys changed the history")
        self.assertEqual(server.seen(), [])
        app.focus()
        app.key("Down")
        self.wait_flag(app, SEEN, "the list to open")
        app.key("Escape")
        self.wait_flag(app, DONE, "the list to close")
        app.key("Return")
        gone()
        report = self.report()
        self.assertEqual(report["keys"], 8, report)
        self.assertEqual(report["found"], [ENTRIES[-1]], report)
        self.assertEqual(self.history_bytes().count(b"\n"), history.count(b"\n") + 1,
                         "the report was searched and kept; nothing else changed")
        for name in ("fetch", "no-cors fetch", "image", "WebSocket"):
            self.assertIn(report["net"][name], ("failed", "closed"), report)
        self.assertEqual(report["stored"].get("localNow"), "from the last run", report)
        self.assertEqual(report["stored"].get("idbNow"), "from the last run", report)
        return report

    def assert_kept_nothing(self, report, server):
        """A later run's report: what the earlier run stored is gone."""
        self.assertIsNone(report["stored"].get("localBefore", "missing"), report)
        self.assertIsNone(report["stored"].get("idbBefore", "missing"), report)
        self.assertEqual(server.seen(), [])
        self.assert_nothing_on_disk()


class ColdHostilePage(HostilePage, Session, unittest.TestCase):

    def run_once(self, phrase=None, first=False):
        app = self.open(desktop_setup=with_system_schemas) if first else self.open_again()
        app.wait_ready()
        if phrase is not None:
            app.type(phrase)
            app.key("Return")
            self.assertEqual(app.wait_exit(), 0, app.output())
        return app

    def test_the_page_reaches_no_entry_no_network_and_keeps_nothing(self):
        server = self.start_server()
        for i, phrase in enumerate(ENTRIES):
            self.run_once(phrase, first=i == 0)
        self.install_page(server.port)
        history = self.history_bytes()
        app = self.open_again()
        self.attack(app, server, history, lambda: self.assertEqual(app.wait_exit(), 0, app.output()))
        self.assert_nothing_on_disk()

        # The next run finds nothing of what the last one stored.
        app = self.open_again()
        self.wait_flag(app, DONE, "the page to finish its attempts")
        app.focus()
        app.key("Return")
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assert_kept_nothing(self.report(), server)


class HostHostilePage(HostilePage, HostSession, unittest.TestCase):

    def test_through_the_host_the_page_reaches_no_entry_no_network_and_keeps_nothing(self):
        server = self.start_server()
        with_system_schemas(self.desktop)
        host = self.host()
        for phrase in ENTRIES:
            self.search(host, phrase)
        self.install_page(server.port)
        history = self.history_bytes()
        host.ask()
        self.attack(host, server, history, host.wait_dialog_gone)

        # A new host finds nothing of what the last one stored.
        host.stop()
        self.assert_nothing_on_disk()
        host = self.host()
        host.ask()
        self.wait_flag(host, DONE, "the page to finish its attempts")
        host.focus()
        host.key("Return")
        host.wait_dialog_gone()
        self.assert_kept_nothing(self.report(), server)


if __name__ == "__main__":
    unittest.main()
