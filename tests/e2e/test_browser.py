"""A real browser as the desktop's handler: Debian's chromium, registered
through a desktop entry of the test's own with a private profile and its
remote-debugging port on the loopback address. The test reads the address of
the tab that the search opened from the browser itself.

The network is closed here, so the engine is a loopback address where nothing
listens: the page fails to load, but the tab keeps the address it was asked
to open.
"""

import json
import os
import signal
import socket
import time
import unittest
import urllib.error
import urllib.request

from harness import Session, START_BOUND, STEP_BOUND, default_page, poll
from phrases import LONG_PHRASE, enter_and_submit, escape_as_expected

CHROMIUM = "/usr/bin/chromium"
PAGE_PREFIX = "https://duckduckgo.com/?q="

CHROMIUM_ENTRY = """[Desktop Entry]
Type=Application
Name=Chromium under test
Exec={chromium} --user-data-dir={profile} --remote-debugging-address=127.0.0.1 --remote-debugging-port={port} --no-sandbox --disable-gpu --no-first-run --no-default-browser-check --disable-background-networking --disable-component-update --disable-sync --disable-quic --password-store=basic %U
MimeType=x-scheme-handler/http;x-scheme-handler/https;text/html;
NoDisplay=true
"""


def unused_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class RealBrowser(Session, unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        if not os.access(CHROMIUM, os.X_OK):
            raise unittest.SkipTest("%s is not installed: the real-browser test is skipped "
                                    "(tools/deps.sh test installs chromium)" % CHROMIUM)
        super().setUpClass()

    def search(self, phrase, new_window):
        """Searches with chromium as the handler; gives the expected tab
        address and the profile folder the entry names."""
        self.port = unused_port()
        engine = "http://127.0.0.1:%d/search?q=" % unused_port()
        with open(default_page(), encoding="utf-8") as f:
            page = f.read()
        self.assertIn(PAGE_PREFIX, page)
        page = page.replace(PAGE_PREFIX, engine)

        def setup(desktop):
            self.profile = os.path.join(desktop.root, "chromium-profile")
            entry = os.path.join(desktop.data, "applications", "zembra-test-chromium.desktop")
            with open(entry, "w", encoding="utf-8") as f:
                f.write(CHROMIUM_ENTRY.format(chromium=CHROMIUM, profile=self.profile, port=self.port))
            with open(os.path.join(desktop.config, "mimeapps.list"), "w", encoding="utf-8") as f:
                f.write("[Default Applications]\n" + "".join(
                    "%s=zembra-test-chromium.desktop\n" % t
                    for t in ("x-scheme-handler/http", "x-scheme-handler/https", "text/html")))

        app = self.open(page_text=page, desktop_setup=setup)
        self.addCleanup(self.stop_chromium)
        enter_and_submit(app, phrase, new_window, paste=len(phrase) > 100)
        self.assertEqual(app.wait_exit(), 0, app.output())
        return engine + escape_as_expected(phrase)

    def chromium_pids(self):
        needle = ("--user-data-dir=" + self.profile).encode()
        pids = []
        for pid in os.listdir("/proc"):
            if pid.isdigit():
                try:
                    with open("/proc/%s/cmdline" % pid, "rb") as f:
                        if needle in f.read().split(b"\0"):
                            pids.append(int(pid))
                except OSError:
                    pass
        return pids

    def stop_chromium(self):
        """Ends the chromium processes of this test's profile, by their ids."""
        for sig in (signal.SIGTERM, signal.SIGKILL):
            for pid in self.chromium_pids():
                try:
                    os.kill(pid, sig)
                except ProcessLookupError:
                    pass
            deadline = time.monotonic() + 15
            while self.chromium_pids() and time.monotonic() < deadline:
                time.sleep(0.1)
            if not self.chromium_pids():
                return

    def pages(self):
        """The browser's tabs, as its debugging port lists them; None while
        it does not answer yet."""
        try:
            with urllib.request.urlopen("http://127.0.0.1:%d/json/list" % self.port, timeout=5) as r:
                targets = json.load(r)
        except (urllib.error.URLError, ConnectionError, OSError):
            return None
        return [t for t in targets if t.get("type") == "page"]

    def opened_addresses(self, expected):
        """The tabs' addresses once the one asked for is there (or the bound
        has passed: then whatever the tabs hold, for the assertion to show)."""
        def settled():
            pages = self.pages()
            return pages if pages and any(p.get("url") == expected for p in pages) else None
        try:
            pages = poll(settled, START_BOUND, "chromium to show the search", cadence=0.5)
        except AssertionError:
            pages = self.pages()
        return [p.get("url") for p in (pages or [])]

    def test_the_tab_holds_the_whole_escaped_phrase(self):
        cases = [
            ("c# tutorial", False),
            ("c# tutorial", True),
            (LONG_PHRASE, False),
            (LONG_PHRASE, True),
        ]
        for phrase, new_window in cases:
            with self.subTest(phrase=phrase[:20], length=len(phrase), new_window=new_window):
                expected = self.search(phrase, new_window)
                if phrase == "c# tutorial":
                    self.assertTrue(expected.endswith("?q=c%23%20tutorial"), expected)
                # One tab, in the profile the entry names, listed by the port
                # the entry names: the entry's options were kept.
                self.assertEqual(self.opened_addresses(expected), [expected])
                self.assertTrue(os.path.isdir(os.path.join(self.profile, "Default")),
                                "chromium did not use the profile the entry names")
                self.stop_chromium()
                poll(lambda: not self.chromium_pids(), STEP_BOUND, "chromium to end")


if __name__ == "__main__":
    unittest.main()
