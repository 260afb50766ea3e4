"""Focus-stealing prevention: a window manager that gives the keyboard to a
window only for a request newer than the person's last input (KWin on X11
at its default level). The start-up id a launcher gives `zembra` carries
the time of the person's request; the dialog that shows for it, the host's
prepared one or the one already open on a second start, takes the keyboard
with it even after the person typed elsewhere, and one with an id older
than that typing does not (the window manager's rule holds)."""

import itertools
import subprocess
import unittest

from focus_stealing import KWinDisplay, TypingWindow
from harness import STEP_BOUND, Desktop, SessionBus, Zembra, default_page, poll
from resident_host import DDG, Host

# KWin's default: a request older than the active window's last input is
# refused.
MEDIUM = 2

ids = itertools.count(1)


def startup_id(time):
    return "test-launcher-%d-zembra_TIME%d" % (next(ids), time)


class FocusStealing(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.bus = SessionBus()
        try:
            cls.display = KWinDisplay(cls.bus, MEDIUM).start()
        except BaseException:
            cls.bus.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.display.stop()
        cls.bus.stop()

    def setUp(self):
        self.desktop = Desktop()
        self.addCleanup(self.desktop.remove)
        with open(default_page(), encoding="utf-8") as f:
            self.page = f.read()
        self.typist = TypingWindow(self.display, self.desktop.root)
        self.addCleanup(self.typist.stop)

    def run_zembra(self, app, startup):
        env = app.environment(self.bus.address)
        env["DESKTOP_STARTUP_ID"] = startup
        result = subprocess.run([app.exe], cwd=app.cwd, env=env, stdin=subprocess.DEVNULL,
                                capture_output=True, text=True, timeout=STEP_BOUND)
        self.desktop.note_output("zembra", result.stderr)
        self.assertEqual(result.returncode, 0, result.stderr)

    def type_elsewhere(self, text):
        """The person clicks into the other window and types there."""
        self.typist.click()
        before = self.typist.typed()
        self.display.xdotool("type", "--delay", 30, "--", text)
        poll(lambda: self.typist.typed() == before + text, STEP_BOUND, "the typing window to have %r" % text)

    def assert_takes_the_keyboard(self, app, window, typed_elsewhere="before"):
        poll(lambda: self.display.active_window() == window, STEP_BOUND, "the dialog to have the keyboard")
        app.window = window
        self.display.xdotool("type", "--delay", 30, "--", "fresh")
        self.display.xdotool("key", "Return")
        poll(lambda: app.desktop.records() or app.assert_running(), STEP_BOUND, "the search")
        self.assertEqual([r["argv"][-1] for r in app.desktop.records()], [DDG + "fresh"])
        self.assertEqual(self.typist.typed(), typed_elsewhere)

    def assert_left_behind(self, window):
        poll(lambda: self.display.demands_attention(window), STEP_BOUND,
             "the dialog to be marked as wanting attention")
        self.assertEqual(self.display.active_window(), self.typist.window)

    def cold_dialog(self):
        app = Zembra(self.display, self.desktop, self.page)
        self.addCleanup(app.stop)
        app.start(self.bus.address)
        app.wait_ready()
        return app

    def test_a_second_start_brings_the_open_dialog_the_keyboard_after_typing_elsewhere(self):
        app = self.cold_dialog()
        self.type_elsewhere("before")
        self.run_zembra(app, startup_id(self.display.server_time()))
        self.assert_takes_the_keyboard(app, app.window)

    def test_a_second_start_with_an_id_older_than_the_typing_is_left_behind(self):
        app = self.cold_dialog()
        asked_at = self.display.server_time()
        self.type_elsewhere("before")
        self.run_zembra(app, startup_id(asked_at))
        self.assert_left_behind(app.window)

    def test_the_hosts_dialog_takes_the_keyboard_first_and_on_a_second_start(self):
        host = Host(self.display, self.desktop, self.page)
        self.addCleanup(host.stop)
        host.start_host(self.bus)
        host.wait_host_answers()
        self.type_elsewhere("before")
        self.run_zembra(host, startup_id(self.display.server_time()))
        window = host.find_dialog()
        poll(lambda: self.display.active_window() == window, STEP_BOUND, "the host's dialog to have the keyboard")
        self.type_elsewhere("again")
        self.run_zembra(host, startup_id(self.display.server_time()))
        self.assert_takes_the_keyboard(host, window, "beforeagain")


if __name__ == "__main__":
    unittest.main()
