"""Typing that starts the moment the dialog's window is on the screen, before
the page can take it: nothing typed may be lost or overwritten, and the keys
act in the order they were typed."""

import errno
import os
import unittest

from harness import Session, STEP_BOUND, default_page, poll

DDG = "https://duckduckgo.com/?q="
GITHUB = "https://github.com/search?q="

# Each case: what is typed, the keys pressed after it, and what is opened.
CASES = [
    ("hello world", ("Tab", "Down", "Down", "Return"), [GITHUB + "hello%20world"]),
    ("typed ahead", ("Return",), [DDG + "typed%20ahead"]),
]


def gated_page():
    """The default page with a script that the view can only read once the
    test opens the gate: a named pipe. The page cannot finish loading before
    that, so everything typed before the gate opens is typed ahead."""
    with open(default_page(), encoding="utf-8") as f:
        text = f.read()
    at = text.rfind("</body>")
    return text[:at] + '<script src="gate.js"></script>\n' + text[at:]


class TypeAhead(Session, unittest.TestCase):
    """Each test types as soon as open() has seen the window mapped, after
    focusing it as the desktop would on a key binding (openbox does it
    itself; Xvfb alone needs the request)."""

    def open_gate(self, app):
        gate = os.path.join(app.folder, "gate.js")

        def writer():
            app.assert_running()
            try:
                return os.open(gate, os.O_WRONLY | os.O_NONBLOCK)
            except OSError as error:
                if error.errno != errno.ENXIO:  # nobody reads yet
                    raise
                return None
        fd = poll(writer, STEP_BOUND, "the page to read its gate script")
        os.write(fd, b"/* the page may finish loading now */\n")
        os.close(fd)

    def test_keys_typed_before_the_page_is_ready_act_in_order_once_it_is(self):
        for phrase, keys, opened in CASES:
            with self.subTest(phrase=phrase, keys=keys):
                app = self.open(extra_files={"Zembra.xml": gated_page()})
                gate = os.path.join(app.folder, "gate.js")
                os.mkfifo(gate)
                app.focus()
                app.type(phrase)
                app.key(*keys)
                # Held: the page has not finished loading, so nothing may
                # have been submitted or closed yet.
                self.assertTrue(app.running())
                self.assertEqual(self.desktop.records(), [])
                self.open_gate(app)
                self.assertEqual(app.wait_exit(), 0, app.output())
                self.assertEqual(self.desktop.records(), [self.web(url) for url in opened])

    def test_escape_typed_before_the_page_is_ready_closes_at_once(self):
        # Not behind the keys typed before it: a page that never becomes
        # ready would keep it for ever. Nothing is sent.
        app = self.open(extra_files={"Zembra.xml": gated_page()})
        os.mkfifo(os.path.join(app.folder, "gate.js"))
        app.focus()
        app.type("never sent")
        app.key("Escape")
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertEqual(self.desktop.records(), [])

    def test_typing_from_the_moment_the_window_maps_reaches_the_launch_whole(self):
        # The default page, typed into as soon as the window is there.
        app = self.open()
        app.focus()
        app.type("the whole phrase")
        app.key("Tab", "Down", "Down", "Return")
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertEqual(self.desktop.records(), [self.web(GITHUB + "the%20whole%20phrase")])

    def test_keys_typed_ahead_of_a_missing_page_are_not_typed_into_its_error_page(self):
        # The phrase and Return go nowhere; Escape still closes the dialog.
        app = self.open(extra_files={})
        app.focus()
        app.type("lost cause")
        app.key("Return", "Escape")
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertEqual(self.desktop.records(), [])


class TypeAheadUnderWindowManager(TypeAhead):
    window_manager = True


if __name__ == "__main__":
    unittest.main()
