"""KDE Plasma's compositor: kwin_wayland on a virtual output with XWayland,
a native Wayland window focused, keys typed through KWin's own fake-input
protocol. The host's key held by the desktop through the portal's global
shortcuts (xdg-desktop-portal with Plasma's backend and KWin's
kglobalaccel, all real), and Zembra run through the host and on a second
start. Skipped (77) only where kwin_wayland cannot run."""

import os
import signal
import subprocess
import sys
import unittest

from harness import START_BOUND, STEP_BOUND, Desktop, default_page, own_primary, poll
from kwin_session import SKIP, FakeKeys, KWinSession, NativeWindow, why_kwin_cannot_run
from resident_host import DDG, Host

KEY = "Ctrl+Alt+space"


def quick_start_holds_wayland():
    """Whether zembra-start holds the keyboard on Wayland with a surface of
    its own (it links libwayland-client). Without one, keys typed before the
    dialog has the keyboard go into the native window; how many depends only
    on how fast the dialog comes."""
    start = os.path.join(os.path.dirname(os.environ["ZEMBRA_EXE"]), "zembra-start")
    linked = subprocess.run(["readelf", "-d", start], capture_output=True, text=True).stdout
    return "libwayland-client" in linked


AT_ONCE = unittest.skipUnless(quick_start_holds_wayland(),
                              "keys typed at once: the quick start holds no keyboard on Wayland")


class KWinWayland(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.session = KWinSession().start()
        cls.bus = type("Bus", (), {"address": cls.session.bus_address})()

    @classmethod
    def tearDownClass(cls):
        cls.session.stop()

    def setUp(self):
        self.desktop = Desktop()
        self.addCleanup(self.desktop.remove)
        self.keys = FakeKeys(self.session)
        self.addCleanup(self.keys.stop)

    def host(self, key=None, selection_key=None):
        if key:
            folder = os.path.join(self.desktop.config, "Varnholt Software")
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, "Zembra.conf"), "w", encoding="utf-8") as f:
                f.write("[Settings]\nHotKey=%s\n" % key)
                if selection_key:
                    f.write("SelectionHotKey=%s\n" % selection_key)
        with open(default_page(), encoding="utf-8") as f:
            host = Host(self.session, self.desktop, f.read())
        self.addCleanup(host.stop)
        host.start_host(self.bus)
        host.wait_host_answers()
        return host

    def native_window(self):
        window = NativeWindow(self.session, self.desktop.root)
        self.addCleanup(window.stop)
        return window

    def dialog_active(self, host):
        window = host.find_dialog()
        poll(lambda: self.session.active_window() == window, STEP_BOUND, "the dialog to have the keyboard")
        return window

    def searched(self, host):
        poll(lambda: host.assert_running() or host.desktop.records(), STEP_BOUND, "the search")
        return [r["argv"][-1] for r in host.desktop.records()]

    def bound_by_the_desktop(self, line="show CTRL+ALT+space=Ctrl+Alt+Space"):
        """What Plasma stored for the portal's session: the key as KWin's
        shortcut daemon holds it."""
        path = os.path.join(self.session.config, "kglobalshortcutsrc")
        if not os.path.exists(path):
            return None
        with open(path, encoding="utf-8") as f:
            text = f.read()
        return line in text

    def test_the_hosts_key_is_the_desktops_through_the_portal_and_shows_the_dialog(self):
        host = self.host(KEY)
        poll(self.bound_by_the_desktop, START_BOUND, "the portal to have bound the key")
        native = self.native_window()
        self.keys.press("ctrl", "alt", "space")
        self.keys.sync()
        self.dialog_active(host)
        self.keys.type("kde portal", 0.03)
        self.keys.press("Return")
        self.assertEqual(self.searched(host), [DDG + "kde%20portal"])
        self.assertEqual(native.typed(), "")

    def test_the_key_with_the_selection_is_the_desktops_too_and_shows_the_selection(self):
        host = self.host(KEY, "Ctrl+Alt+e")
        poll(self.bound_by_the_desktop, START_BOUND, "the portal to have bound the first key")
        poll(lambda: self.bound_by_the_desktop("show with the selection CTRL+ALT+e=Ctrl+Alt+E"), START_BOUND,
             "the portal to have bound the key with the selection")
        self.display = self.session
        own_primary(self, "plasma\nwords")
        native = self.native_window()
        self.keys.press("ctrl", "alt", "e")
        self.keys.sync()
        self.dialog_active(host)
        self.keys.press("Return")
        self.assertEqual(self.searched(host), [DDG + "plasma%20words"])
        self.assertEqual(native.typed(), "")

    def run_typing_at_once(self, app, text, delay, cold=False):
        """zembra (the quick start, as a desktop's binding runs it) and the
        person's keys from the same moment, then Enter. A cold start's
        program is the app's own, which stops it at the end."""
        if cold:
            app.open_log()
        proc = subprocess.Popen([app.start_exe], cwd=app.cwd, env=app.environment(self.bus.address),
                                stdin=subprocess.DEVNULL, stdout=app.log if cold else subprocess.DEVNULL,
                                stderr=app.log if cold else subprocess.PIPE, start_new_session=True)
        if cold:
            app.proc = proc
        self.keys.type(text, delay)
        self.keys.press("Return")
        self.keys.sync()
        if not cold:
            _, err = proc.communicate(timeout=STEP_BOUND)
            self.desktop.note_output("zembra-start", err.decode("utf-8", "replace"))

    def assert_searched(self, native, text, delay, before, app=None):
        """text searched but for what stayed in the native window: at 100 ms
        a key nothing does; faster, the keys typed before KWin showed the
        quick start's surface (its next frame) stay where they were typed,
        and none is lost or reordered."""
        try:
            poll(lambda: len(self.desktop.records()) > before, STEP_BOUND, "the search")
        except AssertionError as e:
            raise AssertionError("%s, typing %r at %d ms a key; the native window has %r; zembra said:\n%s"
                                 % (e, text, delay * 1000, native.typed(), app.output() if app else "")) from None
        there = native.typed()
        if delay >= 0.05:
            self.assertEqual(there, "")
        else:
            self.assertEqual(there, text[:len(there)], "the native window has other keys")
            if there:
                print("left in the native window, at %d ms a key: %r" % (delay * 1000, there))
        self.assertEqual(self.desktop.records()[-1]["argv"][-1], DDG + text[len(there):].replace(" ", "%20"))

    @AT_ONCE
    def test_keys_typed_at_once_through_the_host_and_on_a_second_start(self):
        host = self.host()
        for delay, text, second in ((0.025, "early bird", False), (0.1, "slow typist", False),
                                    (0.1, "kept more", True)):
            with self.subTest(delay=delay, text=text, second_start=second):
                host.wait_host_answers()
                if second:
                    host.ask()
                    poll(lambda: self.session.active_window() == host.window, STEP_BOUND,
                         "the dialog to have the keyboard")
                native = self.native_window()
                before = len(self.desktop.records())
                self.run_typing_at_once(host, text, delay)
                self.assert_searched(native, text, delay, before)
                host.wait_dialog_gone()
                native.stop()

    @AT_ONCE
    def test_keys_typed_at_once_on_a_cold_start(self):
        with open(default_page(), encoding="utf-8") as f:
            app = Host(self.session, self.desktop, f.read())
        self.addCleanup(app.stop)
        app.bus = self.bus
        for delay, text in ((0.025, "early bird"), (0.1, "slow typist")):
            native = self.native_window()
            before = len(self.desktop.records())
            self.run_typing_at_once(app, text, delay, cold=True)
            self.assert_searched(native, text, delay, before, app)
            app.wait_exit()
            native.stop()

    @AT_ONCE
    def test_keys_wait_for_a_cold_start_slower_than_the_hold(self):
        """A full program whose window comes only after the quick start has
        let the keyboard go (stopped meanwhile): a native Wayland window
        takes no keys typed back, so the keys held wait for the window, and
        the keyboard is the native window's again meanwhile."""
        with open(default_page(), encoding="utf-8") as f:
            app = Host(self.session, self.desktop, f.read())
        self.addCleanup(app.stop)
        app.bus = self.bus
        native = self.native_window()
        app.open_log()
        proc = subprocess.Popen([app.start_exe], cwd=app.cwd, env=app.environment(self.bus.address),
                                stdin=subprocess.DEVNULL, stdout=app.log, stderr=app.log, start_new_session=True)
        app.proc = proc

        def full_program():
            assert proc.poll() is None, "zembra ended: %s" % app.output()
            return os.path.basename(os.readlink("/proc/%d/exe" % proc.pid)) == "zembra"
        poll(full_program, STEP_BOUND, "zembra-start to become the full program")
        os.kill(proc.pid, signal.SIGSTOP)
        self.addCleanup(lambda: proc.poll() is None and os.kill(proc.pid, signal.SIGCONT))
        self.keys.type("late bird", 0.025)
        self.keys.press("Return")
        self.keys.sync()
        # The native window says again that it has the keyboard.
        os.remove(native.ready)
        poll(lambda: os.path.exists(native.ready), STEP_BOUND, "the keyboard to go back to the native window")
        self.keys.type("x", 0.025)
        self.keys.sync()
        poll(lambda: native.typed() == "x", STEP_BOUND, "the key typed meanwhile in the native window")
        self.assertEqual(self.desktop.records(), [])
        os.kill(proc.pid, signal.SIGCONT)
        poll(self.desktop.records, STEP_BOUND, "the search")
        self.assertEqual([r["argv"][-1] for r in self.desktop.records()], [DDG + "late%20bird"])
        app.wait_exit()
        self.assertEqual(native.typed(), "x")


if __name__ == "__main__":
    reason = why_kwin_cannot_run()
    if reason:
        print("skipped: %s" % reason)
        sys.exit(SKIP)
    unittest.main(verbosity=2)
