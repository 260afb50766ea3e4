"""The phrase reaches the browser whole, in both modes, and the new-window
launch starts the HTML program the way its desktop entry says."""

import os
import sys
import unittest
from unittest import mock

from harness import Session
from phrases import LONG_PHRASE, TOO_LONG_PHRASE, close_the_refusal, enter_and_submit, escape_as_expected

DDG = "https://duckduckgo.com/?q="

# phrase -> what the engine receives after its prefix
PHRASES = [
    ("c# tutorial", "c%23%20tutorial"),
    ("#tag", "%23tag"),
    ("what is 1+1? really", "what%20is%201%2B1%3F%20really"),
    ("a=b&c=d?e#f", "a%3Db%26c%3Dd%3Fe%23f"),
    ("x? --some-flag", "x%3F%20--some-flag"),
    ("c++ & rust", "c%2B%2B%20%26%20rust"),
    ("a b%c", "a%20b%25c"),
    ("Grüße? 東京#", "Gr%C3%BC%C3%9Fe%3F%20%E6%9D%B1%E4%BA%AC%23"),
]


class PhraseArrivesWhole(Session, unittest.TestCase):

    def submit(self, phrase, new_window, paste=False):
        app = self.open()
        enter_and_submit(app, phrase, new_window, paste)
        self.assertEqual(app.wait_exit(), 0, app.output())
        return self.desktop.records()

    def test_the_table_in_both_modes(self):
        self.assertEqual(escape_as_expected("c# tutorial"), "c%23%20tutorial")
        for phrase, escaped in PHRASES:
            for new_window, handler in ((False, "web"), (True, "html")):
                with self.subTest(phrase=phrase, new_window=new_window):
                    self.assertEqual(self.submit(phrase, new_window),
                                     [{"handler": handler, "argv": [DDG + escaped]}])

    def test_a_phrase_of_3000_characters_in_both_modes(self):
        expected = DDG + escape_as_expected(LONG_PHRASE)
        self.assertGreater(len(expected), 2048 + len(DDG))
        for new_window, handler in ((False, "web"), (True, "html")):
            with self.subTest(new_window=new_window):
                records = self.submit(LONG_PHRASE, new_window, paste=True)
                self.assertEqual(records, [{"handler": handler, "argv": [expected]}])

    def test_a_url_longer_than_a_program_can_take_is_refused_and_the_phrase_stays(self):
        for new_window in (False, True):
            with self.subTest(new_window=new_window), \
                    mock.patch.dict(os.environ, {"G_MESSAGES_DEBUG": "zembra"}):
                app = self.open()
                enter_and_submit(app, TOO_LONG_PHRASE, new_window, paste=True)
                close_the_refusal(self, app)
                self.assertEqual(app.copied_text(), TOO_LONG_PHRASE)
                app.key("Escape")
                self.assertEqual(app.wait_exit(), 0, app.output())
                self.assertEqual(self.desktop.records(), [])
                # The system refused the argument (ERROR_FILENAME_EXCED_RANGE),
                # and the log says so without the phrase.
                log = app.output()
                self.assertIn("(error 206)", log)
                self.assertNotIn("%23" * 20, log)
                self.assertNotIn("#" * 20, log)


# A recorder that also notes one variable of its environment.
ENV_RECORDER = r'''#!{python} -S
import fcntl, json, os, sys
line = json.dumps({{"handler": "env", "argv": sys.argv[1:],
                    "ZEMBRA_TEST_VAR": os.environ.get("ZEMBRA_TEST_VAR")}}) + "\n"
with open({record!r}, "a", encoding="utf-8") as f:
    fcntl.flock(f, fcntl.LOCK_EX)
    f.write(line)
'''

HTML_ENTRY = """[Desktop Entry]
Type=Application
Name=Test HTML viewer
Exec={exec_line}
MimeType=text/html;
NoDisplay=true
{actions}"""


def html_entry(exec_line, action_exec=None):
    """A desktop setup that replaces the recorder's text/html entry. The
    entry's lines may name {bin}, the folder of the test's scripts."""
    def setup(desktop):
        recorder = os.path.join(desktop.bin, "html-browser")
        with open(recorder, encoding="utf-8") as f:
            script = f.read()
        # The same recorder under the names the entries use: a launcher and
        # the program of a "new-window" action.
        for name in ("launcher-browser", "action-browser"):
            path = os.path.join(desktop.bin, name)
            with open(path, "w", encoding="utf-8") as f:
                f.write(script)
            os.chmod(path, 0o755)
        path = os.path.join(desktop.bin, "env-browser")
        with open(path, "w", encoding="utf-8") as f:
            f.write(ENV_RECORDER.format(python=sys.executable, record=desktop.record))
        os.chmod(path, 0o755)
        actions = ""
        if action_exec is not None:
            actions = ("Actions=new-window;\n\n[Desktop Action new-window]\nName=New Window\n"
                       "Exec=%s\n" % action_exec.format(bin=desktop.bin))
        entry = os.path.join(desktop.data, "applications", "zembra-test-html.desktop")
        with open(entry, "w", encoding="utf-8") as f:
            f.write(HTML_ENTRY.format(exec_line=exec_line.format(bin=desktop.bin), actions=actions))
    return setup


class NewWindowThroughTheEntry(Session, unittest.TestCase):

    PHRASE = "x? --some-flag"
    URL = DDG + "x%3F%20--some-flag"

    def test_the_entry_is_started_as_it_says(self):
        url = self.URL
        cases = [
            ("wrapper command, variable and option",
             html_entry("env ZEMBRA_TEST_VAR=1 {bin}/env-browser --flag %u"),
             [{"handler": "env", "argv": ["--flag", url], "ZEMBRA_TEST_VAR": "1"}]),
            ("sandbox launcher with forwarding codes",
             html_entry("{bin}/launcher-browser run --branch=stable --command=browser "
                        "--file-forwarding org.example.Browser @@u %u @@"),
             [{"handler": "launcher",
               "argv": ["run", "--branch=stable", "--command=browser", "--file-forwarding",
                        "org.example.Browser", "@@u", url, "@@"]}]),
            ("several URLs code",
             html_entry("{bin}/html-browser --profile=p %U"),
             [{"handler": "html", "argv": ["--profile=p", url]}]),
            ("new-window action",
             html_entry("{bin}/html-browser %u", "{bin}/action-browser --new-window %u"),
             [{"handler": "action", "argv": ["--new-window", url]}]),
            # An action with no place for the URL would open an empty window:
            # the entry's own command carries it instead.
            ("new-window action that takes no URL",
             html_entry("{bin}/html-browser %u", "{bin}/action-browser --new-window"),
             [{"handler": "html", "argv": [url]}]),
        ]
        for name, setup, expected in cases:
            with self.subTest(name):
                app = self.open(desktop_setup=setup)
                enter_and_submit(app, self.PHRASE, new_window=True)
                self.assertEqual(app.wait_exit(), 0, app.output())
                self.assertEqual(self.desktop.records(), expected)

    def test_an_entry_that_cannot_be_started_with_the_url_is_refused_and_the_dialog_stays(self):
        cases = [
            ("file code", html_entry("{bin}/html-browser %f")),
            ("no field code", html_entry("{bin}/html-browser --new-window")),
            ("action program missing",
             html_entry("{bin}/html-browser %u", "{bin}/no-such-browser --new-window %u")),
        ]
        for name, setup in cases:
            with self.subTest(name):
                app = self.open(desktop_setup=setup)
                enter_and_submit(app, self.PHRASE, new_window=True)
                close_the_refusal(self, app)
                self.assertEqual(app.copied_text(), self.PHRASE)
                # The box is still ticked; unticked, the same phrase opens with
                # the desktop's handler for web addresses.
                app.key("Tab", "Tab", "space", "shift+Tab", "shift+Tab", "Return")
                self.assertEqual(app.wait_exit(), 0, app.output())
                self.assertEqual(self.desktop.records(), [self.web(self.URL)])


if __name__ == "__main__":
    unittest.main()
