"""Words given on the command line are the phrase: the dialog opens with them
joined by spaces in its phrase box, the caret at the end, ready for Enter;
a resident host shows its dialog with them as well."""

import os
import subprocess
import time
import unittest

from harness import STEP_BOUND, Session, Zembra, default_page
from resident_host import HostSession

DDG = "https://duckduckgo.com/?q="

# The longest phrase, in bytes of UTF-8, and the words of one a byte longer
# (two halves and the blank between them).
LONGEST = 64 * 1024
TOO_LONG = ["x" * (LONGEST // 2), "\u00e9" * (LONGEST // 4)]


def refusal(size):
    return "the phrase is %d bytes long; Zembra searches for phrases of up to %d bytes" % (size, LONGEST)


class PhraseArguments(Session, unittest.TestCase):

    def start(self, *args):
        from harness import Desktop
        self.desktop = Desktop()
        self.addCleanup(self.desktop.remove)
        with open(default_page(), encoding="utf-8") as f:
            page = f.read()
        app = Zembra(self.display, self.desktop, page)
        self.addCleanup(app.stop)
        return app.start(args=args)

    def test_words_are_the_phrase(self):
        # arguments, keys typed once ready, what is opened
        cases = [
            (["two", "words"], [], DDG + "two%20words"),
            # The caret is at the end: what is typed goes after the words.
            (["two", "words"], [" more"], DDG + "two%20words%20more"),
            (["--", "-v", "c++"], [], DDG + "-v%20c%2B%2B"),
            (["\u00fcber", "caf\u00e9"], [], DDG + "%C3%BCber%20caf%C3%A9"),
        ]
        for args, typed, opened in cases:
            with self.subTest(args=args, typed=typed):
                app = self.start(*args)
                app.wait_ready()
                for text in typed:
                    app.type(text)
                app.key("Return")
                self.assertEqual(app.wait_exit(), 0, app.output())
                self.assertEqual(self.desktop.records(), [self.web(opened)])


    def test_a_phrase_too_long_is_refused_in_words_before_any_dialog(self):
        from harness import Desktop
        self.desktop = Desktop()
        self.addCleanup(self.desktop.remove)
        app = Zembra(self.display, self.desktop)
        refused = subprocess.run(app.command() + TOO_LONG, cwd=app.cwd, env=app.environment(),
                                 stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=STEP_BOUND)
        self.desktop.note_output("zembra with a phrase too long", refused.stderr)
        self.assertEqual(refused.returncode, 2, refused.stderr)
        self.assertIn("zembra: " + refusal(LONGEST + 1), refused.stderr)
        self.assertEqual(app.windows(), [])
        self.assertEqual(self.desktop.records(), [])


class PhraseThroughTheHost(HostSession, unittest.TestCase):

    def test_the_host_shows_its_dialog_with_the_phrase_and_the_next_without(self):
        host = self.host()
        host.wait_host_answers()
        asked = host.run("two", "words")
        self.assertEqual(asked.returncode, 0, asked.stderr)
        host.window = host.find_dialog()
        host.wait_ready()
        host.key("Return")
        host.wait_dialog_gone()
        self.assertEqual(self.desktop.records(), [self.web(DDG + "two%20words")])
        self.search(host, "plain")
        self.assertEqual(self.desktop.records(), [self.web(DDG + "two%20words"), self.web(DDG + "plain")])

    def test_a_phrase_too_long_is_refused_in_words_and_the_host_goes_on(self):
        host = self.host()
        host.wait_host_answers()
        size = len(" ".join(TOO_LONG).encode())
        self.assertEqual(size, LONGEST + 1)
        # The full program and the installed command (zembra-start, which
        # then holds no keyboard) refuse it themselves, asking nobody.
        for program in (host.exe, host.start_exe):
            with self.subTest(program=os.path.basename(program)):
                refused = host.run(*TOO_LONG, program=program)
                self.assertEqual(refused.returncode, 2, refused.stderr)
                self.assertIn("zembra: " + refusal(size), refused.stderr)
                self.assertEqual(host.windows(), [])
        # A request on the bus with a longer one is refused by the host, with
        # the reason in its words, and shows nothing.
        app_id = os.environ["ZEMBRA_APP_ID"]
        phrase = "y" * (LONGEST * 3 // 2)
        asked = subprocess.run(["gdbus", "call", "--session", "--timeout", str(int(STEP_BOUND)),
                                "--dest", app_id, "--object-path", "/" + app_id.replace(".", "/"),
                                "--method", app_id + ".Instance.Show", "'%s'" % phrase,
                                str(int(time.monotonic() * 1e6)), "''", "false"],
                               env=host.environment(self.bus.address), capture_output=True, text=True,
                               timeout=STEP_BOUND + 5)
        self.assertNotEqual(asked.returncode, 0, asked.stdout)
        self.assertIn("LimitsExceeded", asked.stderr)
        self.assertIn(refusal(len(phrase)), asked.stderr)
        self.assertEqual(host.windows(), [])
        self.assertTrue(host.running(), host.output())
        # The longest phrase that is taken shows, and the next showing works.
        longest = ["z" * (LONGEST // 2), "z" * (LONGEST // 2 - 1)]
        shown = host.run(*longest)
        self.assertEqual(shown.returncode, 0, shown.stderr)
        host.window = host.find_dialog()
        host.wait_ready()
        host.key("Return")
        host.wait_dialog_gone()
        self.assertEqual(self.desktop.records(), [self.web(DDG + "%20".join(longest))])
        self.search(host, "after")
        self.assertEqual(self.desktop.records(), [self.web(DDG + "%20".join(longest)), self.web(DDG + "after")])
        self.assertTrue(host.running(), host.output())


if __name__ == "__main__":
    unittest.main()
