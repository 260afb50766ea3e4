""""Open in a new window", and launches the desktop refuses."""

import unittest

from harness import Session

DDG = "https://duckduckgo.com/?q="


class NewWindowAndRefusals(Session, unittest.TestCase):

    def check_newwin_and_submit(self, app):
        # Phrase box -> engine group -> the check box; Space ticks it.
        app.key("Tab", "Tab", "space", "shift+Tab", "shift+Tab", "Return")

    def test_new_window_starts_the_html_program_with_the_url_as_its_arguments(self):
        cases = [
            ("new window", [DDG + "new%20window"]),
            # The whole phrase is escaped, so the program gets one argument.
            ("x? y z", [DDG + "x%3F%20y%20z"]),
        ]
        for phrase, argv in cases:
            with self.subTest(phrase=phrase):
                app = self.open()
                app.wait_ready()
                app.type(phrase)
                self.check_newwin_and_submit(app)
                self.assertEqual(app.wait_exit(), 0, app.output())
                self.assertEqual(self.desktop.records(), [{"handler": "html", "argv": argv}])

    def test_no_handler_for_the_url_shows_the_reason_and_the_dialog_stays(self):
        app = self.open(web=False)
        app.wait_ready()
        app.type("nowhere")
        app.key("Return")
        boxes = app.poll_message_boxes()
        self.assertEqual(len(boxes), 1)
        self.assertEqual(app.name_of(boxes[0]), "Zembra")
        self.assertTrue(app.running())
        app.focus(boxes[0])
        app.key("Return")
        app.wait_message_boxes_gone()
        # The page is back with what was typed; a second try in a new window
        # goes to the program registered for HTML files.
        app.wait_ready(reloaded=True)
        self.check_newwin_and_submit(app)
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertEqual(self.desktop.records(),
                         [{"handler": "html", "argv": [DDG + "nowhere"]}])

    def test_no_program_for_html_files_refuses_a_new_window_and_can_be_closed(self):
        app = self.open(html=False)
        app.wait_ready()
        app.type("orphan")
        self.check_newwin_and_submit(app)
        boxes = app.poll_message_boxes()
        self.assertEqual(app.name_of(boxes[0]), "Zembra")
        app.focus(boxes[0])
        app.key("Return")
        app.wait_message_boxes_gone()
        app.wait_ready(reloaded=True)
        app.key("Escape")
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertEqual(self.desktop.records(), [])


if __name__ == "__main__":
    unittest.main()
