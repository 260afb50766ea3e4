"""The keys of people who search many times a day, typed as they type them:
bangs anywhere at the ends of the phrase, a private window, a browser of an
engine's own, the selection as the phrase, several engines at once; in a
dialog of its own and in the resident host's."""

import os
import unittest

from harness import Desktop, Session, Zembra, default_page
from resident_host import HostSession

DDG = "https://duckduckgo.com/?q="
WIKIPEDIA = "https://en.wikipedia.org/wiki/Special:Search?search="
WIKTIONARY = "https://en.wiktionary.org/wiki/Special:Search?search="
GITHUB = "https://github.com/search?q="

# phrase typed -> the address opened
BANGS = [
    ("!w cats", WIKIPEDIA + "cats"),
    ("cats !w", WIKIPEDIA + "cats"),
    ("W! cats", WIKIPEDIA + "cats"),
    ("big cats wt!", WIKTIONARY + "big%20cats"),
    # One that is no keyword, or a bang between other words: searched as typed.
    ("!nokeyword cats", DDG + "%21nokeyword%20cats"),
    ("cats !w dogs", DDG + "cats%20%21w%20dogs"),
    # A bang at each end: the last one typed decides, neither is searched.
    ("!gh cats !w", WIKIPEDIA + "cats"),
]


def page_text():
    with open(default_page(), encoding="utf-8") as f:
        return f.read()


class Bangs(Session, unittest.TestCase):

    def typed(self, *steps, args=()):
        """One run (with the phrase's words on the command line, if any):
        each step typed (a str) or pressed (a tuple of keys); gives what was
        opened."""
        app = self.open_with(args) if args else self.open()
        app.wait_ready()
        for step in steps:
            if isinstance(step, tuple):
                app.key(*step)
            else:
                app.type(step)
        self.assertEqual(app.wait_exit(), 0, app.output())
        return self.desktop.records()

    def open_with(self, args):
        self.desktop = Desktop()
        self.addCleanup(self.desktop.remove)
        self.app = Zembra(self.display, self.desktop, page_text())
        self.addCleanup(self.app.stop)
        return self.app.start(args=["--", *args])

    def test_a_bang_at_either_end_selects_its_engine_and_is_not_searched(self):
        for phrase, url in BANGS:
            with self.subTest(phrase=phrase):
                self.assertEqual(self.typed(phrase, ("Return",)), [self.web(url)])

    def test_a_phrase_from_the_command_line_is_resolved_at_enter(self):
        for words, url in ((["cats", "!w"], WIKIPEDIA + "cats"), (["W!", "cats"], WIKIPEDIA + "cats"),
                           (["!nokeyword", "cats"], DDG + "%21nokeyword%20cats")):
            with self.subTest(words=words):
                self.assertEqual(self.typed(("Return",), args=words), [self.web(url)])

    def test_backspace_right_after_a_bang_gives_it_back(self):
        cases = [
            # At the start: the bang comes back as text, and the engine before.
            (("!w ", ("BackSpace",), "bush", ("Return",)), DDG + "%21w%20bush"),
            # At the end: the engine it showed goes with it.
            (("cats !w", ("BackSpace",), ("Return",)), DDG + "cats%20%21"),
            (("cats !w", ("BackSpace", "BackSpace", "BackSpace"), ("Return",)), DDG + "cats"),
        ]
        for steps, url in cases:
            with self.subTest(steps=steps):
                self.assertEqual(self.typed(*steps), [self.web(url)])

    def test_a_bang_alone_searches_nothing_and_leaves_its_engine_selected(self):
        app = self.open()
        app.wait_ready()
        app.type("!w")
        app.key("Return")
        # As an empty phrase: the page comes back, nothing is opened.
        app.wait_ready(reloaded=True)
        self.assertTrue(app.running())
        app.type("cats")
        app.key("Return")
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertEqual(self.desktop.records(), [self.web(WIKIPEDIA + "cats")])


class BangsInTheHost(HostSession, unittest.TestCase):

    def test_bangs_as_in_a_dialog_of_its_own(self):
        host = self.host()
        # The engine of the last search is the next one's: the phrase without
        # a bang comes first.
        for phrase, url in BANGS[4:5] + BANGS[:3]:
            with self.subTest(phrase=phrase):
                before = len(self.desktop.records())
                self.search(host, phrase)
                self.assertEqual(self.desktop.records()[before:], [self.web(url)])
        self.assertTrue(host.running())


if __name__ == "__main__":
    unittest.main()
