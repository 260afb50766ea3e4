"""The default page, driven as a person would: what gets opened, and when."""

import unittest

from harness import Session

DDG = "https://duckduckgo.com/?q="
GITHUB = "https://github.com/search?q="
YOUTUBE = "https://www.youtube.com/results?search_query="


class Launches(Session, unittest.TestCase):

    def submit(self, phrase):
        app = self.open()
        app.wait_ready()
        app.type(phrase)
        app.key("Return")
        self.assertEqual(app.wait_exit(), 0, app.output())
        return self.desktop.records()

    def test_phrase_and_enter_open_the_first_engine_with_the_escaped_phrase(self):
        cases = [
            ("zembra", "zembra"),
            ("a b%c", "a%20b%25c"),
            ("C++ & AT&T", "C%2B%2B%20%26%20AT%26T"),
            ("Grüße 東京", "Gr%C3%BC%C3%9Fe%20%E6%9D%B1%E4%BA%AC"),
            # The phrase is one query value: "?", "#" and the spaces after
            # them are escaped too.
            ("a b? c#d e", "a%20b%3F%20c%23d%20e"),
            ("   ", "%20%20%20"),
        ]
        for phrase, escaped in cases:
            with self.subTest(phrase=phrase):
                self.assertEqual(self.submit(phrase), [self.web(DDG + escaped)])



class Interaction(Session, unittest.TestCase):
    """How a person drives the dialog; also run under a window manager."""

    def test_engine_chosen_with_the_arrow_keys(self):
        app = self.open()
        app.wait_ready()
        app.type("tiny http")
        # Tab reaches the selected engine; Down moves the choice along the group.
        app.key("Tab", "Down", "Down", "shift+Tab", "Return")
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertEqual(self.desktop.records(), [self.web(GITHUB + "tiny%20http")])

    def test_engine_chosen_by_clicking_its_name_and_the_search_button(self):
        app = self.open(marks=('label[for="e-youtube"]', 'button[type="submit"]'))
        app.wait_ready()
        app.type("cat video")
        app.click_mark(0)
        app.click_mark(1)
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertEqual(self.desktop.records(), [self.web(YOUTUBE + "cat%20video")])

    def test_empty_phrase_opens_nothing_and_the_dialog_stays(self):
        app = self.open()
        app.wait_ready()
        app.key("Return")
        # The form came back from its submission, ready for another try.
        app.wait_ready(reloaded=True)
        self.assertTrue(app.running())
        app.type("second")
        app.key("Return")
        self.assertEqual(app.wait_exit(), 0, app.output())
        # Only the second submission opened anything.
        self.assertEqual(self.desktop.records(), [self.web(DDG + "second")])

    def test_escape_ends_the_program_without_opening_anything(self):
        app = self.open()
        app.wait_ready()
        app.type("never sent")
        app.key("Escape")
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertEqual(self.desktop.records(), [])

    def test_close_box_ends_the_program_without_opening_anything(self):
        app = self.open()
        app.wait_ready()
        app.type("never sent")
        app.click_close_box()
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertEqual(self.desktop.records(), [])

    def test_page_fits_the_dialog_without_scrolling_and_the_caption_is_the_title(self):
        app = self.open()
        app.wait_ready()
        self.assertTrue(app.fits(), "the default page needs scrolling at the dialog's size")
        self.assertEqual(app.name_of(app.window), "Zembra")


class InteractionUnderWindowManager(Interaction):
    window_manager = True


if __name__ == "__main__":
    unittest.main()
