"""Pages other than the default one: what the program makes of each."""

import os
import unittest

from harness import Session
from small_page import ONE, THREE, TWO, page

NEXT = """<?xml version="1.0" encoding="UTF-8"?>
<html xmlns="http://www.w3.org/1999/xhtml"><head><title>next</title></head>
<body><p>Searching.</p></body></html>
"""


class OtherPages(Session, unittest.TestCase):

    def run_page(self, text, keys_after_phrase, phrase, **files):
        app = self.open(page_text=text, extra_files=files or None)
        app.wait_ready()
        app.type(phrase)
        app.key(*keys_after_phrase, "Return")
        return app

    def test_form_that_submits_to_a_page_that_loads_at_once_still_launches_what_was_typed(self):
        # The next document replaces the form long before the launch would
        # read a form that was still there.
        app = self.run_page(page(action="next.xml"), ("Tab", "Down", "shift+Tab"), "fast one",
                            **{"next.xml": NEXT})
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertEqual(self.desktop.records(), [self.web(TWO + "fast%20one")])

    def test_without_a_usable_url_the_phrase_alone_is_opened(self):
        # The phrase alone is a relative path, so the program's working folder
        # gets a file by that name: its opening shows what was launched.
        cases = [
            ("no url inputs", page(urls=()), ()),
            ("a single url input", page(urls=(ONE,)), ()),
            ("fewer urls than engines", page(urls=(ONE, TWO)), ("Tab", "Down", "Down", "shift+Tab")),
        ]
        for name, text, keys in cases:
            with self.subTest(name):
                app = self.open(page_text=text)
                with open(os.path.join(app.cwd, "found.html"), "w") as f:
                    f.write("<p>found</p>")
                app.wait_ready()
                app.type("found.html")
                app.key(*keys, "Return")
                self.assertEqual(app.wait_exit(), 0, app.output())
                records = self.desktop.records()
                self.assertEqual(len(records), 1, records)
                self.assertEqual(records[0]["handler"], "html")
                opened = records[0]["argv"]
                self.assertEqual(len(opened), 1, opened)
                path = opened[0][len("file://"):] if opened[0].startswith("file://") else opened[0]
                self.assertEqual(os.path.realpath(path),
                                 os.path.realpath(os.path.join(app.cwd, "found.html")))

    def test_without_engine_buttons_the_first_prefix_is_used(self):
        app = self.run_page(page(engines=0), (), "no radios")
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertEqual(self.desktop.records(), [self.web(ONE + "no%20radios")])

    def test_without_the_new_window_box_the_url_is_opened_as_usual(self):
        app = self.run_page(page(newwin=False), ("Tab", "Down", "Down", "shift+Tab"), "plain")
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertEqual(self.desktop.records(), [self.web(THREE + "plain")])

    def test_missing_page_shows_the_views_error_and_the_program_can_be_closed(self):
        app = self.open(extra_files={})
        x, y, w, h = app.geometry(app.window)

        def drawn():
            app.assert_running()
            shot = self.display.screenshot()
            # Something is drawn inside the window besides one background.
            inner = (x + 10, y + h // 3, x + w - 10, y + h - 10)
            return len(shot.colours(inner)) > 3
        from harness import poll, STEP_BOUND
        poll(drawn, STEP_BOUND, "the error page to be drawn")
        app.focus()
        app.key("Escape")
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertEqual(self.desktop.records(), [])


if __name__ == "__main__":
    unittest.main()
