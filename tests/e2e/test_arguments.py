"""Words given on the command line are the phrase: the dialog opens with them
joined by spaces in its phrase box, the caret at the end, ready for Enter;
a resident host shows its dialog with them as well."""

import unittest

from harness import Session, Zembra, default_page
from resident_host import HostSession

DDG = "https://duckduckgo.com/?q="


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


if __name__ == "__main__":
    unittest.main()
