"""The dialog as a person hears it through Orca: the whole walk (the start,
Tab around both ways, the history list with two and with five matches, an
engine chosen by keyword and by Alt and a digit, the window menu by F10 and
Escape, the About box and its link), with everything
Orca said printed, and each stop and change heard once with its name, role
and state, and the list's count and place."""

import os
import time
import unittest

from harness import START_BOUND, AccessibilityBus, Session, poll
from orca_reader import Orca

# The phrases the history holds, most recent first: two begin with "ca",
# five with "b".
HISTORY = ["cars", "cats", "boats", "bears", "bees", "bats", "birds"]


def write_history(desktop):
    folder = os.path.join(desktop.home, ".local", "state", "Varnholt Software")
    os.makedirs(folder, mode=0o700, exist_ok=True)
    path = os.path.join(folder, "Zembra.history")
    with open(path, "w", encoding="utf-8") as f:
        f.write("Zembra form history 1\n" + "".join("p\t%s\n" % phrase for phrase in HISTORY))
    os.chmod(path, 0o600)


class OrcaWalk(Session, unittest.TestCase):
    window_manager = True

    def setUp(self):
        bus = AccessibilityBus(self.display)
        self.addCleanup(bus.stop)
        self.orca = Orca(self.display, bus)
        self.addCleanup(self.orca.stop)
        self.orca.wait_said("Orca to start", lambda line: line == "Screen reader on.")
        self.heard = 0
        # The build's own page, as a person has it: the harness's probe
        # would write into the phrase box, which Orca would read.
        self.app = self.open(bus_address=bus.address, env=bus.program_env(), use_build_folder=True,
                             desktop_setup=write_history)
        self.addCleanup(self.print_transcript)

    def print_transcript(self):
        print("\n--- What Orca said ---\n" + "\n".join(self.orca.said()) + "\n---", flush=True)

    def hear(self, what, *expected, key=None):
        """After key (when given), Orca says the lines expected, in this
        order, each once, and nothing else until the last of them; a line
        is a string or a test of one. A step that fails is reported, and
        the walk goes on from what was said by then."""
        if key is not None:
            self.app.key(key)
        start = self.heard
        with self.subTest(what):
            try:
                self.check_said(what, start, expected)
            except AssertionError:
                self.heard = len(self.orca.said())
                raise

    def check_said(self, what, start, expected):
        tests = [e if callable(e) else (lambda line, e=e: line == e) for e in expected]
        self.heard = self.orca.wait_said(what, tests[-1], start)
        said = self.orca.said()[start:self.heard]
        # Speech that another message cuts short is dropped by the server:
        # the lines asked for are found in order, none of them twice.
        place = 0
        for test, e in zip(tests, expected):
            found = next((i for i in range(place, len(said)) if test(said[i])), None)
            self.assertIsNotNone(found, "%s: %r not said in order; said %r" % (what, e, said))
            place = found + 1
        for test, e in zip(tests, expected):
            self.assertEqual(sum(1 for line in said if test(line)), 1, "%s: %r said more than once: %r"
                             % (what, e, said))

    def settle(self):
        """What Orca says for a while after the last step (a late second
        report of a stop) is part of that step."""
        time.sleep(0.5)
        return self.orca.said()[self.heard:]

    def test_the_whole_walk(self):
        box = "Search for: combo box."
        # Orca hears the window come to the front and the phrase box take the
        # focus at the start, each as long as it knows the program by then
        # (the box's focus is no news to it after the caret's move there):
        # both said at most once, and one of them at least.
        with self.subTest("the start"):
            self.heard = self.orca.wait_said("the start", lambda line: line in ("Zembra dialog.", box), self.heard)
            self.settle()
            start = self.orca.said()[self.heard - 1:]
            self.assertTrue(set(start) <= {"Zembra dialog.", box} and len(set(start)) == len(start), start)
            self.heard += len(start) - 1

        # Around by Tab, back to the phrase box past the title bar's button,
        # and the other way.
        stops = [("radio", "DuckDuckGo.", "selected radio button", "1 of 7.", "Keyword dd, Alt+1."),
                 ("check box", "Open in a new window check box not checked."),
                 ("Search", "Search push button."),
                 ("window menu", "Window menu push button."),
                 ("the phrase box", box)]
        for stop in stops:
            self.hear("Tab to " + stop[0], *stop[1:], key="Tab")
        with self.subTest("nothing more after the round forwards"):
            self.assertEqual(self.settle(), [])
        for stop in [stops[3], stops[2], stops[1], stops[0], stops[4]]:
            self.hear("Shift+Tab to " + stop[0], *stop[1:], key="shift+Tab")
        with self.subTest("nothing more after the round backwards"):
            self.assertEqual(self.settle(), [])

        # The history: each entry reached is read with its place.
        self.app.type("ca")
        self.hear("Down with two matches", "List with 2 items", "cars.", "1 of 2.", key="Down")
        self.hear("Down to the second", "cats.", "2 of 2.", key="Down")
        self.hear("Up to the first", "cars.", "1 of 2.", key="Up")
        self.app.key("Escape")
        self.app.key("ctrl+a", "BackSpace")
        self.app.type("b")
        self.hear("Down with five matches", "List with 5 items", "boats.", "1 of 5.", key="Down")
        self.app.key("Down")
        self.hear("Down twice more", "bees.", "3 of 5.", key="Down")
        self.hear("Up", "bears.", "2 of 5.", key="Up")
        self.app.key("Escape")
        self.app.key("ctrl+a", "BackSpace")

        # An engine chosen by its keyword or by Alt and its digit is said.
        self.app.type("w")
        self.hear("the keyword w and a space", "notification Wikipedia, selected.", key="space")
        self.hear("Alt+3", "notification GitHub, selected.", key="alt+3")
        self.app.key("ctrl+a", "BackSpace")

        # The window menu by F10, closed by Escape: the focus is said.
        self.hear("Tab to the radio", *stops[0][1:], key="Tab")
        # Each engine reached by the arrows: its name, state, place among
        # the engines and keyword.
        wikipedia = ("Wikipedia.", "selected radio button", "2 of 7.", "Keyword w, Alt+2.")
        self.hear("Down to the second engine", *wikipedia, key="Down")
        self.hear("Down to the third engine", "GitHub.", "selected radio button", "3 of 7.", "Keyword gh, Alt+3.",
                  key="Down")
        self.hear("Up to the second engine", *wikipedia, key="Up")
        self.hear("Up to the first engine", *stops[0][1:], key="Up")
        self.hear("F10", "Close Alt+F4.", "1 of 8.", key="F10")
        # ("Zembra dialog." before it as the window comes back, most times.)
        self.hear("Escape from the menu", *stops[0][1:], key="Escape")

        # The About box: a dialog whose lines are read, and a link that says
        # where it goes.
        self.hear("F10", "Close Alt+F4.", "1 of 8.", key="F10")
        # The dialog with its line, said as it comes up or before its OK.
        self.hear("About", lambda line: line.rstrip(".") == "About dialog Zembra Version 1.0", "OK push button.",
                  key="a")
        self.hear("Tab to the link", "\u00a9 2026 Varnholt Software link.", lambda line: line.startswith("http"),
                  key="Tab")
        self.hear("Tab to OK", "OK push button.", key="Tab")
        self.app.key("Escape")
        poll(lambda: len(self.app.windows()) == 1, START_BOUND, "the About box to close")
        self.app.key("Escape")
        self.assertEqual(self.app.wait_exit(), 0, self.app.output())


if __name__ == "__main__":
    unittest.main()
