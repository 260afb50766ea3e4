"""The program on a Wayland session, with and without XWayland.

The compositor is weston with XWayland, nested in a private Xvfb: weston's
headless seat has no keyboard, while its X11 backend takes the keys and clicks
that xdotool sends to its window and hands them to the focused client. So the
test types and clicks on the outer Xvfb and reads the screen from it, whether
the dialog is an X11 client of XWayland or a native Wayland client.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from harness import (MARKS, START_BOUND, STEP_BOUND, AccessibilityBus, Desktop, Display, LoggedServer, SessionBus, Zembra,
                     atspi_probe, default_page, poll, stop_process)
from resident_host import Host

DDG = "https://duckduckgo.com/?q="

# No lock screen or blanking in the middle of a test, no panel over the
# windows, a plain background for the screenshots.
WESTON_INI = """[core]
idle-time=0

[shell]
locking=false
panel-position=none
background-color=0xff3a4a5a

[keyboard]
keymap_layout=us
"""

# The engine choices and the new-window option painted in two mark colours,
# so that whatever else is drawn on them can be told apart (see controls_drawn).
CONTROL_MARKS = (".engines", ".options label")


class NestedWeston(LoggedServer):
    """weston with XWayland in a window of a private Xvfb."""

    def __init__(self, size=(1024, 768)):
        self.outer = Display(size=size)
        self.proc = None
        self.root = None

    title = "weston"

    def start(self):
        self.outer.start()
        self.root = tempfile.mkdtemp(prefix="zembra-weston-")
        runtime = os.path.join(self.root, "runtime")
        os.makedirs(runtime, mode=0o700)
        config = os.path.join(self.root, "weston.ini")
        with open(config, "w", encoding="utf-8") as f:
            f.write(WESTON_INI)
        self.log = os.path.join(self.root, "weston.log")
        # An absolute socket path: every program's XDG_RUNTIME_DIR can stay
        # its own desktop's.
        self.socket = os.path.join(runtime, "wayland-zembra")
        env = self.outer.env()
        env["XDG_RUNTIME_DIR"] = runtime
        for name in ("WAYLAND_DISPLAY", "WAYLAND_SOCKET"):
            env.pop(name, None)
        width, height = self.outer.size
        self.proc = subprocess.Popen(
            ["weston", "--backend=x11-backend.so", "--use-pixman", "--width=%d" % width,
             "--height=%d" % height, "--xwayland", "--socket=" + self.socket,
             "--config=" + config, "--log=" + self.log],
            env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        self.x_display = poll(self._xwayland_display, START_BOUND, "weston to offer XWayland")
        poll(lambda: os.path.exists(self.socket), START_BOUND, "weston's socket")
        self.window = int(poll(
            lambda: self.outer.xdotool("search", "--class", "Weston Compositor", check=False).split(),
            START_BOUND, "weston's window")[0])
        # Without a window manager the outer keyboard goes where it is sent.
        self.outer.xdotool("windowfocus", "--sync", self.window)
        return self

    def _xwayland_display(self):
        return self.log_match(r"xserver listening on display (:\d+)")

    def assert_running(self):
        super().assert_running()
        if self.outer.procs[0].poll() is not None:
            raise AssertionError("the outer X server ended")

    def x_env(self):
        env = dict(os.environ)
        env["DISPLAY"] = self.x_display
        return env

    def stop(self):
        if self.proc is not None:
            stop_process(self.proc)
        self.outer.stop()
        if self.root:
            shutil.rmtree(self.root, ignore_errors=True)


class WaylandZembra(Zembra):
    """The program on weston's socket; an X11 client of XWayland when
    x11 is true, with no X display at all otherwise."""

    def __init__(self, weston, desktop, x11, **kwargs):
        super().__init__(weston.outer, desktop, **kwargs)
        self.weston, self.x11 = weston, x11

    def environment(self, bus_address=None):
        env = super().environment(bus_address)
        env.pop("GDK_BACKEND", None)
        env["WAYLAND_DISPLAY"] = self.weston.socket
        if self.x11:
            env["DISPLAY"] = self.weston.x_display
        else:
            env.pop("DISPLAY", None)
        return env

    def x11_windows(self):
        """The program's shown windows on XWayland."""
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "zembra"],
                             env=self.weston.x_env(), capture_output=True, text=True).stdout
        return [int(w) for w in out.split()]

    def find_dialog(self):
        if not self.x11:
            # No window to look for: the page's badge shows that it is there.
            poll(lambda: (self.assert_running(), self.badge()[0])[1], START_BOUND,
                 "the dialog's page on weston's screen")
            return None
        return poll(lambda: (self.assert_running(), self.x11_windows())[1], START_BOUND,
                    "the dialog on XWayland")[0]

    def focus(self, window=None):
        # weston gives a new window the keyboard itself; keys reach weston
        # through its window on the outer display.
        self.display.xdotool("windowfocus", self.weston.window, check=False)

    def assert_running(self):
        self.weston.assert_running()
        if self.proc.poll() is not None:
            raise AssertionError("zembra ended early with %s:\n%s" % (self.proc.returncode, self.output()))

    def x11_frame_rect(self):
        """The dialog's outer rectangle as XWayland has it: left, top, right, bottom."""
        out = subprocess.run(["xwininfo", "-id", str(self.window)], env=self.weston.x_env(),
                             capture_output=True, text=True, check=True).stdout
        values = dict(line.strip().split(":", 1) for line in out.splitlines() if ":" in line)
        x, y = int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"])
        w, h = int(values["Width"]), int(values["Height"])
        extents = subprocess.run(["xprop", "-id", str(self.window), "_GTK_FRAME_EXTENTS"],
                                 env=self.weston.x_env(), capture_output=True, text=True).stdout
        left = right = top = bottom = 0
        if "=" in extents:
            left, right, top, bottom = (int(v) for v in extents.split("=", 1)[1].split(","))
        return (x + left, y + top, x + w - right, y + h - bottom)


class WaylandHost(Host):
    """The resident host on weston's socket, with no X display at all."""

    def __init__(self, weston, desktop, **kwargs):
        super().__init__(weston.outer, desktop, **kwargs)
        self.weston = weston

    def environment(self, bus_address=None):
        env = super().environment(bus_address)
        env.pop("GDK_BACKEND", None)
        env.pop("DISPLAY", None)
        env["WAYLAND_DISPLAY"] = self.weston.socket
        return env

    focus = WaylandZembra.focus
    assert_running = WaylandZembra.assert_running
    x11 = False


def controls_drawn(shot):
    """Whether the radio buttons and the check box are drawn on the page.

    The engines' area is painted #FE01FD and the option's label #01FDFE; the
    only other thing drawn there besides the controls is dark text, and any
    blend of the text's colour with a mark keeps the mark's zero channel
    dark. A control (a white or grey box or circle, a blue checked one) is
    bright in it."""
    found = {}
    for name, mark, channel in (("radio buttons", MARKS[0], 1), ("check box", MARKS[1], 0)):
        box = shot.bbox(mark)
        if box is None:
            found[name] = 0
            continue
        x0, y0, x1, y1 = box
        found[name] = sum(1 for y in range(y0, y1 + 1) for x in range(x0, x1 + 1)
                          if shot.pixel(x, y) != mark and shot.pixel(x, y)[channel] > 0x60)
    return found


class WaylandSession(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.weston = NestedWeston()
        try:
            cls.weston.start()
        except Exception:
            cls.weston.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.weston.stop()

    def setUp(self):
        self.fresh_desktop()

    def fresh_desktop(self):
        self.desktop = Desktop()
        self.addCleanup(self.desktop.remove)
        self.profile_dir = os.path.join(self.desktop.config, "Varnholt Software")
        self.profile = os.path.join(self.profile_dir, "Zembra.conf")

    def start(self, x11, bus=None, args=()):
        """bus: an AccessibilityBus for the program to run on and serve."""
        with open(default_page(), encoding="utf-8") as f:
            page = f.read()
        app = WaylandZembra(self.weston, self.desktop, x11, page_text=page, marks=CONTROL_MARKS,
                            env=bus.program_env() if bus else None)
        # The page of an earlier run may stay on weston's screen a moment
        # after its window closed; its badge would pass for this one's.
        poll(lambda: app.badge()[0] is None, STEP_BOUND, "an earlier dialog to leave the screen")
        self.addCleanup(app.stop)
        return app.start(bus.address if bus else None, args=args)

    def accessibles(self, bus):
        """The program's accessible objects as a screen reader reads them."""
        stack, found = [atspi_probe(bus, self.weston.outer, "tree", "zembra") or {}], []
        while stack:
            node = stack.pop()
            stack += node.get("children", [])
            found.append(node)
        return found

    def assert_controls_drawn(self, app, what):
        shot = app.display.screenshot()
        drawn = controls_drawn(shot)
        # Six radio buttons and one check box, each well over 20 bright pixels.
        if drawn["radio buttons"] < 6 * 20 or drawn["check box"] < 20:
            path = os.path.join(tempfile.gettempdir(), "zembra-wayland-%s.png" % what)
            app.display.save_screenshot(path)
            self.fail("controls missing on the %s page (bright pixels %s); screen saved as %s"
                      % (what, drawn, path))

    def read_profile(self):
        if not os.path.exists(self.profile):
            return None
        with open(self.profile, encoding="utf-8") as f:
            return f.read()

    def stored_position(self):
        for line in (self.read_profile() or "").splitlines():
            if line.startswith("WndPos="):
                return line[len("WndPos="):]
        return None

    def pointer_reaches_xwayland(self, x, y):
        """Whether the outer pointer, moved to (x, y) over an X window,
        reaches XWayland there (weston's output covers the outer display)."""
        def seen():
            self.weston.outer.xdotool("mousemove", "--sync", x, y)
            out = subprocess.run(["xdotool", "getmouselocation"], env=self.weston.x_env(),
                                 capture_output=True, text=True).stdout
            return out.startswith("x:%d y:%d " % (x, y))
        try:
            return poll(seen, 5, "the pointer on XWayland")
        except AssertionError:
            return False

    def test_with_xwayland_the_dialog_is_an_x11_client_that_launches_and_stores_its_place(self):
        app = self.start(x11=True)
        self.assertTrue(app.window, "no dialog window on XWayland")
        app.wait_ready()
        self.assert_controls_drawn(app, "x11")
        app.type("x11 via xwayland")
        # Dragged by its title bar as a person moves it: the compositor
        # moves the window; where it then is, is what is kept.
        before = app.x11_frame_rect()
        x, y = app.origin[0] + 150, app.origin[1] - 20

        def moved():
            r = app.x11_frame_rect()
            return r if r[:2] != before[:2] else None

        def drag():
            # A loaded machine can let the compositor see the press before
            # the pointer got there; a person would then simply drag again.
            app.display.xdotool("mousemove", "--sync", x, y)
            time.sleep(0.2)
            app.display.xdotool("mousedown", 1)
            for step in range(1, 11):
                app.display.xdotool("mousemove", "--sync", x + 12 * step, y + 8 * step)
                time.sleep(0.02)
            app.display.xdotool("mouseup", 1)
            try:
                return poll(moved, STEP_BOUND / 5, "the window to move")
            except AssertionError:
                return None

        if self.pointer_reaches_xwayland(x, y):
            frame = poll(drag, STEP_BOUND * 3, "the window to move when dragged by its title bar")
        else:
            # Some machines' nested weston takes the outer pointer's buttons
            # but not its motion, and weston moves no X window on a client's
            # request: the place checked is then the one weston gave it.
            print("weston's pointer does not reach XWayland's windows here: the dialog is not dragged",
                  file=sys.stderr)
            frame = before
        poll(lambda: app.badge()[0] is not None, STEP_BOUND, "the page after the move")
        app.focus()
        app.key("Return")
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertEqual(self.desktop.records(), [{"handler": "web", "argv": [DDG + "x11%20via%20xwayland"]}])
        self.assertIn("WndPos=%s\n" % ",".join(str(v) for v in frame), self.read_profile() or "")

    def test_without_an_x_display_a_native_window_launches_and_stores_nothing(self):
        # Nothing stored before; a good rectangle stored by an X11 session.
        for position in (None, "100,120,611,356"):
            stored = None if position is None else "[Settings]\nWndPos=%s\n" % position
            with self.subTest(stored=stored):
                self.fresh_desktop()
                if stored is not None:
                    os.makedirs(self.profile_dir)
                    with open(self.profile, "w", encoding="utf-8") as f:
                        f.write(stored)
                app = self.start(x11=False)
                app.wait_ready()
                self.assertEqual(app.x11_windows(), [], "the dialog went to XWayland")
                self.assert_controls_drawn(app, "native")
                app.type("native wayland")
                app.key("Return")
                self.assertEqual(app.wait_exit(), 0, app.output())
                self.assertEqual(self.desktop.records(),
                                 [{"handler": "web", "argv": [DDG + "native%20wayland"]}])
                # The position is not stored (the engine of the search is).
                self.assertEqual(self.stored_position(), position)

    def wayland_env(self):
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        env["WAYLAND_DISPLAY"] = self.weston.socket
        return env

    def copy(self, text):
        """Sets weston's clipboard as another Wayland client does (wl-copy,
        which serves it from a process of its own until it is replaced)."""
        env = self.wayland_env()
        subprocess.run(["wl-copy", "--", text], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=STEP_BOUND, check=True)
        self.addCleanup(subprocess.run, ["wl-copy", "--clear"], env=env, stdin=subprocess.DEVNULL,
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=STEP_BOUND)
        poll(lambda: subprocess.run(["wl-paste", "--no-newline"], env=env, stdin=subprocess.DEVNULL,
                                    capture_output=True, timeout=STEP_BOUND).stdout == text.encode("utf-8"),
             STEP_BOUND, "the clipboard to hold the text")

    def test_on_a_native_window_the_clipboard_is_the_phrase(self):
        # Typing over it is the X11 tests' (keys typed there before the page
        # is ready are held for it); here the keys would come only once the
        # page shows ready, which it does a moment before the text is
        # selected.
        self.copy("copied\nwords")
        app = self.start(x11=False, args=["--selection"])
        app.key("Return")
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertEqual(app.x11_windows(), [], "the dialog went to XWayland")
        self.assertEqual(self.desktop.records(), [{"handler": "web", "argv": [DDG + "copied%20words"]}])

    def test_on_a_native_window_a_clipboard_owner_that_never_answers_leaves_an_empty_box(self):
        env = self.wayland_env()
        owner = subprocess.Popen(["wl-copy", "--foreground", "--", "never sent"], env=env, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(stop_process, owner)
        self.addCleanup(os.kill, owner.pid, signal.SIGCONT)
        poll(lambda: subprocess.run(["wl-paste", "--no-newline"], env=env, stdin=subprocess.DEVNULL,
                                    capture_output=True, timeout=STEP_BOUND).stdout == b"never sent",
             STEP_BOUND, "the clipboard to hold the text")
        # It still owns the clipboard, and answers nobody.
        os.kill(owner.pid, signal.SIGSTOP)
        app = self.start(x11=False, args=["--selection"])
        app.type("late")
        app.key("Return")
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertEqual(self.desktop.records(), [{"handler": "web", "argv": [DDG + "late"]}])

    def test_the_hosts_native_window_reads_the_clipboard_for_zembra_selection(self):
        bus = SessionBus()
        self.addCleanup(bus.stop)
        with open(default_page(), encoding="utf-8") as f:
            host = WaylandHost(self.weston, self.desktop, page_text=f.read(), marks=CONTROL_MARKS)
        self.addCleanup(host.stop)
        poll(lambda: host.badge()[0] is None, STEP_BOUND, "an earlier dialog to leave the screen")
        host.start_host(bus)
        self.copy("copied by hand")
        host.wait_host_answers()
        asked = host.run("--selection")
        self.assertEqual(asked.returncode, 0, asked.stderr)
        host.wait_ready()
        host.key("Return")
        poll(lambda: self.desktop.records(), STEP_BOUND, "the search to open")
        self.assertEqual(self.desktop.records(), [{"handler": "web", "argv": [DDG + "copied%20by%20hand"]}])
        self.assertTrue(host.running(), host.output())

    def test_on_a_native_window_the_keyboard_shortcut_item_sends_the_user_to_the_desktop(self):
        bus = AccessibilityBus(self.weston.outer)
        self.addCleanup(bus.stop)
        app = self.start(x11=False, bus=bus)
        app.wait_ready()
        pressed = [0.0]

        def item_showing():
            app.assert_running()
            nodes = self.accessibles(bus)
            if any(n.get("role") == "menu item" and n.get("name") == "Keyboard Shortcut..." and
                   "showing" in n.get("states", []) for n in nodes):
                return True
            # On a loaded machine weston may give the dialog the keyboard
            # after the key came: with no menu open, it is pressed again.
            menus = [n for n in nodes if n.get("role") in ("menu", "popup menu") and "showing" in n.get("states", [])]
            if not menus and time.monotonic() - pressed[0] > 5:
                app.focus()
                app.key("F10")
                pressed[0] = time.monotonic()
            return False
        poll(item_showing, STEP_BOUND, "the window menu with its Keyboard Shortcut item")
        app.key("s")

        def said():
            app.assert_running()
            texts = [n.get("name", "") + " " + n.get("text", "") for n in self.accessibles(bus)]
            return [t for t in texts if "desktop's own settings" in t]
        poll(said, STEP_BOUND, "the message that the desktop binds keys here")
        self.assertFalse(any(n.get("name") == "Keyboard Shortcut" for n in self.accessibles(bus)))
        self.assertNotIn("HotKey", self.read_profile() or "")


if __name__ == "__main__":
    unittest.main()
