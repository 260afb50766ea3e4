"""The quick start on GNOME's compositor: mutter headless on Wayland, keys
typed through mutter's own input path (RemoteDesktop) from the moment
`zembra` runs, into a session whose focused window is a native Wayland one.
Cold, through the resident host, and on a second start with the dialog
open. At 100 ms a key every key reaches the dialog in order, none the
window typed in before, and the search is made; at 25 ms a key none is lost
or reordered, and those typed before mutter showed the quick start's surface
stay where they were typed.

Run through private_tmp.sh (a /tmp of its own for mutter's XWayland); exits
77, a skipped test, only where mutter cannot run here."""

import os
import subprocess
import sys
import time
import unittest
import urllib.parse

from harness import WAITING, START_BOUND, STEP_BOUND, Desktop, Screenshot, default_page, poll
from mutter_session import Mutter, WaylandRecorder, why_mutter_cannot_run
from resident_host import DDG, Host
from window_menu import WindowMenu, slow_shift_page


def ppm(data):
    """A Screenshot of a binary PPM (import's ppm:-), or None."""
    fields, pos = [], 0
    while len(fields) < 4 and pos < len(data):
        while data[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while end < len(data) and not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if len(fields) < 4 or fields[0] != b"P6":
        return None
    return Screenshot(int(fields[1]), int(fields[2]), data[pos + 1:])


class MutterZembra(Host):
    """The program's folder (zembra-start, zembra-ask, zembra) on mutter's
    session: its bus, XWayland and Wayland socket."""

    def __init__(self, mutter, desktop, page_text=None):
        if page_text is None:
            with open(default_page(), encoding="utf-8") as f:
                page_text = f.read()
        super().__init__(mutter.x, desktop, page_text)
        self.mutter = mutter
        self.bus = mutter.bus

    def environment(self, bus_address=None):
        return self.mutter.client_env(super().environment(bus_address or self.bus.address))

    def assert_running(self):
        self.mutter.assert_running()
        if self.proc.poll() is not None:
            raise AssertionError("zembra ended early with %s:\n%s" % (self.proc.returncode, self.output()))

    def badge(self, shot=None):
        # XWayland's root window holds no picture of the windows: the
        # dialog's own window does.
        if shot is None:
            out = subprocess.run(["import", "-window", str(self.window), "-depth", "8", "ppm:-"],
                                 env=self.display.env(), capture_output=True, timeout=STEP_BOUND).stdout
            shot = ppm(out)
        return super().badge(shot)

    def run_start(self):
        """Runs zembra-start, as the desktop runs the `zembra` command."""
        self.open_log()
        self.proc = subprocess.Popen([self.start_exe], cwd=self.cwd, env=self.environment(),
                                     stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log,
                                     start_new_session=True)
        return self.proc


class QuickStartOnMutter(WindowMenu, unittest.TestCase):
    shell = False

    @classmethod
    def setUpClass(cls):
        cls.mutter = Mutter(shell=cls.shell)
        try:
            cls.mutter.start()
        except Exception:
            cls.mutter.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.mutter.stop()

    def setUp(self):
        self.fresh_desktop()

    def fresh_desktop(self):
        self.desktop = Desktop()
        self.addCleanup(self.desktop.remove)

    def wait_focused_dialog(self, app, what="the dialog to have the focus"):
        app.window = poll(lambda: (app.assert_running(), app.windows())[1], START_BOUND, "the dialog")[0]
        poll(lambda: self.mutter.focused_x_window() == app.window, STEP_BOUND, what)

    def left_behind(self, recorder, typed, every):
        """What stayed in the window typed in before, checked; the rest of
        typed is the dialog's. No window, Wayland or X, gets the keyboard
        before mutter's next frame after it maps (seen here: 3 to 35 ms
        after the surface asks), so a key typed 25 ms after zembra runs may
        stay where it was typed (the first, seen here; more on a loaded
        machine, whose frames come later); none is lost or reordered."""
        there = recorder.typed()
        if every >= 0.05:
            self.assertEqual(there, "", "keys went into the window typed in before")
        else:
            self.assertEqual(there, typed[:len(there)], "the window typed in before has other keys")
            if there:
                print("left in the window typed in before, at %d ms a key: %r" % (every * 1000, there))
        return typed[len(there):]

    def recorder(self):
        recorder = WaylandRecorder(self.mutter, self.desktop.root)
        self.addCleanup(recorder.stop)
        return recorder

    def program(self, page_text=None):
        app = MutterZembra(self.mutter, self.desktop, page_text)
        self.addCleanup(app.stop)
        return app

    def start_typing(self, app, text, every):
        """zembra run, and text typed from that moment on."""
        app.run_start()
        self.mutter.type_keys(text, every)

    def assert_searched(self, app, before, typed, every, recorder, proc=None):
        """typed (a phrase and Enter) searched after what the box had
        before, but for what stayed in the other window."""
        proc = proc or app.proc
        try:
            code = proc.wait(STEP_BOUND)
        except subprocess.TimeoutExpired:
            code = None
        records = self.desktop.records()
        phrase = before + self.left_behind(recorder, typed, every).rstrip("\n")
        self.assertEqual(records, [{"handler": "web", "argv": [DDG + urllib.parse.quote(phrase)]}], app.output())
        self.assertEqual(code, 0, app.output())

    def test_cold_start(self):
        for every in (0.025, 0.1):
            with self.subTest(every=every):
                self.fresh_desktop()
                recorder = self.recorder()
                app = self.program()
                phrase = "cold early bird" if every < 0.05 else "slow typist"
                self.start_typing(app, phrase + "\n", every)
                self.assert_searched(app, "", phrase + "\n", every, recorder)
                recorder.stop()

    def test_through_the_host(self):
        app = self.program()
        app.start_host(self.mutter.bus)
        app.wait_host_answers()
        host = app.proc
        for every in (0.025, 0.1):
            with self.subTest(every=every):
                recorder = self.recorder()
                phrase = "host quick" if every < 0.05 else "host slow"
                try:
                    start = app.run_start()
                    self.mutter.type_keys(phrase + "\n", every)
                    app.proc = host
                    self.assertEqual(start.wait(STEP_BOUND), 0)
                    poll(lambda: self.desktop.records(), STEP_BOUND, "the search")
                    searched = self.left_behind(recorder, phrase + "\n", every).rstrip("\n")
                    self.assertEqual(self.desktop.records(),
                                     [{"handler": "web", "argv": [DDG + urllib.parse.quote(searched)]}], app.output())
                finally:
                    # The same host serves the next case: a search this one
                    # made, right or wrong, is not the next one's, and the
                    # next asks once the host answers again.
                    app.proc = host
                    if os.path.exists(self.desktop.record):
                        os.unlink(self.desktop.record)
                    recorder.stop()
                    app.wait_host_answers()

    def test_a_key_held_across_the_start_is_not_typed(self):
        # Down in the window typed in before, and still as the start's
        # surface and then the dialog get the keyboard: its release alone
        # reaches the dialog, first of all, and types nothing.
        app = self.program()
        app.start_host(self.mutter.bus)
        app.wait_host_answers()
        host = app.proc
        recorder = self.recorder()
        self.mutter.hold("x", True)
        try:
            start = app.run_start()
            app.proc = host
            self.wait_focused_dialog(app)
        finally:
            self.mutter.hold("x", False)
        self.mutter.type_keys("held\n", 0.1)
        self.assertEqual(start.wait(STEP_BOUND), 0)
        poll(lambda: self.desktop.records(), STEP_BOUND, "the search")
        self.assertEqual(self.desktop.records(), [{"handler": "web", "argv": [DDG + "held"]}], app.output())

    def test_a_native_window_reads_the_primary_selection_before_the_clipboard(self):
        env = self.mutter.client_env(dict(os.environ))
        env.pop("DISPLAY", None)
        env["XDG_RUNTIME_DIR"] = self.mutter.runtime
        # Another Wayland client's texts, served by wl-copy until cleared.
        for selection, text in (([], "the clipboard"), (["--primary"], "the primary")):
            subprocess.run(["wl-copy", *selection, "--", text], env=env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=STEP_BOUND, check=True)
            self.addCleanup(subprocess.run, ["wl-copy", *selection, "--clear"], env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=STEP_BOUND)
        recorder = self.recorder()
        app = self.program()
        app.open_log()
        # No X display: the dialog is a native Wayland window.
        native = app.environment()
        native.pop("DISPLAY", None)
        native["XDG_RUNTIME_DIR"] = self.mutter.runtime
        app.proc = subprocess.Popen([app.exe, "--selection"], cwd=app.cwd, env=native, stdin=subprocess.DEVNULL,
                                    stdout=app.log, stderr=app.log, start_new_session=True)
        poll(lambda: app.assert_running() or recorder.left(), START_BOUND, "the dialog to have the keyboard")
        self.mutter.type_keys("\n", 0.1)
        self.assertEqual(app.proc.wait(STEP_BOUND), 0, app.output())
        self.assertEqual(self.desktop.records(), [{"handler": "web", "argv": [DDG + "the%20primary"]}])
        self.assertEqual(recorder.typed(), "")

    def test_second_start_with_the_dialog_open(self):
        for every in (0.025, 0.1):
            with self.subTest(every=every):
                self.fresh_desktop()
                first_recorder = self.recorder()
                app = self.program()
                self.start_typing(app, "kept", every)
                first = app.proc
                self.wait_focused_dialog(app)
                # What a person sees before going back to the other window:
                # the page ready and the first keys in the box, the caret
                # after them.
                poll(lambda: app.badge()[0] is not None and app.badge()[0] != WAITING, START_BOUND,
                     "the page to be ready")
                kept = self.left_behind(first_recorder, "kept", every)
                self.assertEqual(app.copied_text(), kept)
                app.key("End")
                first_recorder.stop()
                recorder = self.recorder()
                second = app.run_start()
                self.mutter.type_keys(" more\n", every)
                self.assertEqual(second.wait(STEP_BOUND), 0)
                app.proc = first
                self.assert_searched(app, kept, " more\n", every, recorder)

    def test_window_menu_keys(self):
        """F10, Shift+F10 and the Menu key reach the dialog through the
        compositor and open its window menu; Escape gives the dialog the
        focus back, the phrase box its keys, and Enter searches what it
        holds, the first key after the menu among it. (Alt+Space is the
        compositor's own here.) Each from a start of its own, on a page slow
        to read a Shift: as on a loaded machine, the page leaves Shift+F10's
        Shift alone only once F10 has opened the menu."""
        page = slow_shift_page()
        for key in ("F10", "shift+F10", "Menu"):
            with self.subTest(key=key):
                self.fresh_desktop()
                recorder = self.recorder()
                app = self.program(page)
                self.start_typing(app, "menu", 0.1)
                self.wait_focused_dialog(app)
                # The menu's key once the dialog stands ready, as a person
                # presses it on seeing the dialog.
                poll(lambda: app.badge()[0] not in (None, WAITING), START_BOUND, "the page to be ready")
                before = self.visible(app)
                self.mutter.chord(key)
                menu = self.menu_open(app, before)
                # Read for a moment, as a person does before Escape; the
                # page is done with the Shift meanwhile.
                time.sleep(1)
                self.mutter.chord("Escape")
                poll(lambda: app.assert_running() or menu not in self.visible(app), STEP_BOUND, "the menu to close")
                poll(lambda: self.mutter.focused_x_window() == app.window, STEP_BOUND, "the focus back")
                self.mutter.type_keys(" keys\n", 0.1)
                self.assert_searched(app, "menu", " keys\n", 0.1, recorder)
                recorder.stop()


if __name__ == "__main__":
    reason = why_mutter_cannot_run()
    if reason:
        print("skipped: " + reason, file=sys.stderr)
        sys.exit(77)
    unittest.main(verbosity=2)
