"""The dialog remembers its normal rectangle between runs.

Each test keeps one temporary HOME across several runs of the real program,
so the profile file Zembra.conf under its XDG_CONFIG_HOME carries the
rectangle from one run to the next, as it does for a user. Rectangles are
compared with what the X server reports for the window (its outer edges,
title bar included, shadow excluded).
"""

import os
import subprocess
import unittest

from harness import STEP_BOUND, START_BOUND, SideBySide, poll
from placement import Placement, text_of


def client_size_from_template(display):
    """The search dialog's client size in pixels, as the layer computes it."""
    helper = os.environ.get("ZEMBRA_DIALOG_CLIENT_SIZE")
    if not helper or not os.path.isfile(helper):
        raise RuntimeError("ZEMBRA_DIALOG_CLIENT_SIZE must name the dialog_client_size helper")
    out = subprocess.run([helper], env=display.env(), capture_output=True, text=True,
                         check=True, timeout=STEP_BOUND).stdout
    width, height = (int(v) for v in out.split())
    return width, height


class PlacementTests(Placement):
    """The cases run on one screen, with and without a window manager."""

    def test_first_run_opens_centred_at_the_template_size_and_closing_stores_the_frame(self):
        self.assertFalse(os.path.exists(self.profile))
        app = self.start()
        frame, client = self.settled(app)
        width, height = client_size_from_template(self.display)
        self.assertEqual((client[2] - client[0], client[3] - client[1]), (width, height),
                         "client area %s is not the template's %dx%d" % (client, width, height))
        sw, sh = self.screen_size()
        fw, fh = frame[2] - frame[0], frame[3] - frame[1]
        self.assertLessEqual(abs(frame[0] - (sw - fw) // 2), 1, "not centred across: %s" % (frame,))
        self.assertLessEqual(abs(frame[1] - (sh - fh) // 2), 1, "not centred down: %s" % (frame,))
        self.assertFalse(os.path.exists(self.profile), "the profile was written before closing")
        self.close_with_escape(app)
        self.assertEqual(self.stored(), text_of(frame))

    def test_runs_in_a_row_reopen_exactly_where_the_last_one_closed(self):
        app = self.start()
        frame, _ = self.settled(app)
        self.close_with_escape(app)
        self.assertEqual(self.stored(), text_of(frame))
        moves = [(37, 41), (300, 200), (5, 9), (411, 123)]
        for run, move in enumerate(moves + [None]):
            with self.subTest(run=run + 2):
                app = self.start()
                # Exactly where the previous run closed, not a pixel off.
                frame, client = self.settled(app, want=frame)
                self.assertTrue(self.normal_state(app))
                if move is not None:
                    # Moved by someone else between two runs, as a person
                    # drags it; the window keeps its size.
                    before = frame
                    self.display.xdotool("windowmove", "--sync", app.window, *move, check=False)
                    frame, client = poll(
                        lambda: (lambda r: r if r[0] != before[0] or r[1] != before[1] else None)(
                            self.settled(app)),
                        STEP_BOUND, "the window to move")
                    self.assertEqual((frame[2] - frame[0], frame[3] - frame[1]),
                                     (before[2] - before[0], before[3] - before[1]))
                if run % 2:
                    self.close_with_close_box(app, client)
                else:
                    self.close_with_escape(app)
                self.assertEqual(self.stored(), text_of(frame))

    def test_stored_texts(self):
        # text stored -> the rectangle the dialog opens at (None: centred) and
        # the text stored after closing (None: the rectangle it opened at).
        cases = [
            ("10,20,300,400", (10, 20, 300, 400), "10,20,300,400"),
            ("10,20,300,400,500", (10, 20, 300, 400), "10,20,300,400"),
            ("10,20,300,400,", (10, 20, 300, 400), "10,20,300,400"),
            (",20,300,400", (0, 20, 300, 400), "0,20,300,400"),
            ("123,45,701,399", (123, 45, 701, 399), "123,45,701,399"),
            ("10,20,300", None, None),
            ("", None, None),
        ]
        # Its title bar above the screen: moved just far enough down.
        cases.append(("-50,-20,400,300", (0, 0, 450, 320), None))
        for text, opens_at, closes_with in cases:
            with self.subTest(stored=text):
                self.write_profile("[Settings]\nWndPos=%s\n" % text)
                app = self.start()
                frame, _ = self.settled(app, want=opens_at)
                self.assertTrue(self.normal_state(app))
                if opens_at is None:
                    sw, _ = self.screen_size()
                    self.assertLessEqual(abs(frame[0] - (sw - (frame[2] - frame[0])) // 2), 1)
                self.close_with_escape(app)
                self.assertEqual(self.stored(), closes_with or text_of(frame))

    def test_rectangles_out_of_sight_come_onto_the_screen(self):
        # Off every monitor, larger than the screen, or the whole 32-bit
        # range: the window opens wholly on the screen, and what is stored
        # at close is where it then was.
        sw, sh = self.screen_size()
        for text in ("5000,5000,5400,5200", "-5000,-5000,-4600,-4800", "1200,100,1600,300",
                     "0,0,100000,100000", "-2147483648,-2147483648,2147483647,2147483647"):
            with self.subTest(stored=text):
                self.write_profile("[Settings]\nWndPos=%s\n" % text)
                app = self.start()
                frame, _ = self.settled(app)
                self.assertTrue(0 <= frame[0] < frame[2] <= sw and 0 <= frame[1] < frame[3] <= sh, frame)
                self.close_with_escape(app)
                self.assertEqual(self.stored(), text_of(frame))

    def test_tiny_rectangles_grow_to_a_usable_size_where_they_are(self):
        width, height = client_size_from_template(self.display)
        for text, corner in (("100,100,100,100", (100, 100)), ("300,200,250,150", (300, 200))):
            with self.subTest(stored=text):
                self.write_profile("[Settings]\nWndPos=%s\n" % text)
                app = self.start()
                frame, client = self.settled(app)
                self.assertEqual(frame[:2], corner)
                # At least half the template's size each way, with the page
                # drawn below the title bar.
                self.assertGreaterEqual(frame[2] - frame[0], width // 2)
                self.assertGreaterEqual(frame[3] - frame[1], height // 2)
                self.assertGreater(client[3] - client[1], 0)
                self.close_with_escape(app)
                self.assertEqual(self.stored(), text_of(frame))

    def test_text_that_is_no_numbers_is_applied_as_the_empty_rectangle(self):
        self.write_profile("[Settings]\nWndPos=a,b,c,d\n")
        app = self.start()
        # At the corner, as small as the window can be; the program runs on.
        poll(lambda: (lambda r: r[:2] == (0, 0) and r[2] > 0 and r[3] > 0)(self.frame_rect(app)),
             START_BOUND, "the window at the corner")
        app.assert_running()
        frame = self.frame_rect(app)
        self.close_with_escape(app)
        self.assertEqual(self.stored(), text_of(frame))

    def test_corrupt_profile_is_kept_aside_and_a_fresh_value_written(self):
        garbage = "WndPos=1,2,3,4\n[Settings\n\x01 not a key file\n"
        self.write_profile(garbage)
        app = self.start()
        frame, _ = self.settled(app)
        sw, sh = self.screen_size()
        self.assertLessEqual(abs(frame[0] - (sw - (frame[2] - frame[0])) // 2), 1)
        self.close_with_escape(app)
        with open(self.profile + ".bad", encoding="utf-8") as f:
            self.assertEqual(f.read(), garbage)
        self.assertEqual(self.stored(), text_of(frame))

    def test_other_groups_and_keys_survive_the_write(self):
        self.write_profile("# the user's own notes\n[Other]\nname=some value\n\n"
                           "[Settings]\nTheme=dark\nWndPos=60,70,560,370\nZoom=2\n\n[Last]\nx=1\n")
        app = self.start()
        frame, _ = self.settled(app, want=(60, 70, 560, 370))
        self.display.xdotool("windowmove", "--sync", app.window, 90, 110, check=False)
        frame, _ = poll(lambda: (lambda r: r if r[0][:2] != (60, 70) else None)(self.settled(app)),
                        STEP_BOUND, "the window to move")
        self.close_with_escape(app)
        self.assertEqual(self.stored(), text_of(frame))
        self.assertEqual(self.stored("Other", "name"), "some value")
        self.assertEqual(self.stored("Settings", "Theme"), "dark")
        self.assertEqual(self.stored("Settings", "Zoom"), "2")
        self.assertEqual(self.stored("Last", "x"), "1")
        self.assertIn("# the user's own notes", self.read_profile())


class PlacementBare(PlacementTests, unittest.TestCase):
    """No window manager: the program alone puts its window."""
    window_manager = False


class PlacementUnderOpenbox(PlacementTests, unittest.TestCase):
    window_manager = True

    def test_dialog_left_maximised_stores_its_normal_rect_and_reopens_normal(self):
        normal = (150, 100, 650, 420)
        self.write_profile("[Settings]\nWndPos=%s\n" % text_of(normal))
        app = self.start()
        frame, client = self.settled(app, want=normal)
        # A double click on the title bar maximises, as a person does it.
        x = (frame[0] + frame[2]) // 2
        y = (frame[1] + client[1]) // 2
        self.display.xdotool("mousemove", "--sync", x, y)
        self.display.xdotool("click", "--repeat", 2, "--delay", 80, 1)
        poll(lambda: not self.normal_state(app), STEP_BOUND, "the window to be maximised")
        sw, sh = self.screen_size()
        poll(lambda: self.frame_rect(app)[2] - self.frame_rect(app)[0] == sw, STEP_BOUND,
             "the window to fill the screen's width")
        self.close_with_escape(app)
        self.assertEqual(self.stored(), text_of(normal))

        app = self.start()
        self.settled(app, want=normal)
        self.assertTrue(self.normal_state(app))
        self.close_with_escape(app)
        self.assertEqual(self.stored(), text_of(normal))


class PlacementOnTwoMonitors(Placement, unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.display = SideBySide().start()

    def run_with(self, text):
        self.write_profile("[Settings]\nWndPos=%s\n" % text)
        app = self.start()
        frame, _ = self.settled(app)
        self.close_with_escape(app)
        self.assertEqual(self.stored(), text_of(frame))
        return frame

    def test_a_rectangle_on_the_second_monitor_stays_where_it_is(self):
        for text in ("1200,100,1600,300", "1500,400,2040,760"):
            with self.subTest(stored=text):
                self.assertEqual(text_of(self.run_with(text)), text)

    def test_a_rectangle_off_both_goes_onto_the_nearest(self):
        w, h = SideBySide.MONITOR
        for text, (left, right) in (("5000,100,5400,300", (w, 2 * w)), ("2100,-900,2500,-700", (w, 2 * w)),
                                    ("-3000,100,-2600,300", (0, w)), ("100,900,500,1100", (0, w))):
            with self.subTest(stored=text):
                frame = self.run_with(text)
                self.assertTrue(left <= frame[0] < frame[2] <= right and 0 <= frame[1] < frame[3] <= h, frame)

    def test_a_rectangle_wider_than_one_monitor_is_fitted_to_one(self):
        # On one screen of twice the width it would stay as it is.
        w, h = SideBySide.MONITOR
        frame = self.run_with("100,100,1900,500")
        self.assertLessEqual(frame[2] - frame[0], w)
        self.assertTrue(0 <= frame[0] and frame[2] <= w, frame)


if __name__ == "__main__":
    unittest.main()
