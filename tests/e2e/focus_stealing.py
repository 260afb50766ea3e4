"""What focus-stealing prevention needs to be tested against: a window
manager that weighs each window's request for the keyboard against the time
of the person's last input (KWin on X11, at the level the test sets), the
window the person was typing in, and the X server's time now, as a launcher
puts it into the start-up id of what it starts."""

import ctypes
import os
import subprocess
import tempfile

from harness import ATSPI_PYTHON, HERE, START_BOUND, STEP_BOUND, Display, poll, stop_process


class KWinDisplay(Display):
    """A private Xvfb managed by kwin_x11 at the given focus-stealing
    prevention level (0 none ... 2 medium, KWin's own default ... 4
    extreme), on the given session bus, with a configuration of its own."""

    def __init__(self, bus, level):
        super().__init__(window_manager=False)
        self.bus, self.level = bus, level

    def start(self):
        super().start()
        self.home = tempfile.mkdtemp(prefix="kwin-x11-")
        config = os.path.join(self.home, ".config")
        os.makedirs(config)
        with open(os.path.join(config, "kwinrc"), "w", encoding="utf-8") as f:
            f.write("[Windows]\nFocusStealingPreventionLevel=%d\n[Compositing]\nEnabled=false\n" % self.level)
        runtime = os.path.join(self.home, "runtime")
        os.makedirs(runtime, mode=0o700)
        env = self.env({k: v for k, v in os.environ.items() if not k.startswith(("XDG_", "DBUS_"))})
        env.update({"HOME": self.home, "XDG_CONFIG_HOME": config, "XDG_RUNTIME_DIR": runtime,
                    "DBUS_SESSION_BUS_ADDRESS": self.bus.address, "KWIN_COMPOSE": "N",
                    "QT_QPA_PLATFORM": "xcb"})
        self.log = open(os.path.join(self.home, "kwin.log"), "wb")
        self.procs.append(subprocess.Popen(["kwin_x11"], env=env, stdin=subprocess.DEVNULL,
                                           stdout=self.log, stderr=self.log, start_new_session=True))
        poll(lambda: "window id" in subprocess.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env(),
            capture_output=True, text=True).stdout, START_BOUND, "kwin_x11 to manage the screen")
        return self

    def stop(self):
        super().stop()
        self.log.close()
        subprocess.run(["rm", "-rf", self.home], check=False)

    def active_window(self):
        out = self.xdotool("getactivewindow", check=False).strip()
        return int(out) if out.isdigit() else 0

    def demands_attention(self, window):
        out = subprocess.run(["xprop", "-id", str(window), "_NET_WM_STATE"], env=self.env(),
                             capture_output=True, text=True).stdout
        return "_NET_WM_STATE_DEMANDS_ATTENTION" in out

    def server_time(self):
        """The X server's time now: that of a property change it reports."""
        x = ctypes.CDLL("libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XCreateSimpleWindow.restype = ctypes.c_ulong
        x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + \
            [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
        x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong,
                                      ctypes.c_int, ctypes.c_int, ctypes.c_char_p, ctypes.c_int]
        x.XWindowEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long, ctypes.c_void_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        display = x.XOpenDisplay(self.name.encode())
        assert display, "cannot open display %s" % self.name
        property_change_mask, xa_string = 1 << 22, 31
        window = x.XCreateSimpleWindow(display, x.XDefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0)
        x.XSelectInput(display, window, property_change_mask)
        atom = x.XInternAtom(display, b"ZEMBRA_TEST_NOW", 0)
        x.XChangeProperty(display, window, atom, xa_string, 8, 0, b"", 0)
        event = ctypes.create_string_buffer(192)
        x.XWindowEvent(display, window, property_change_mask, event)
        # XPropertyEvent: type, serial, send_event, display, window, atom, time.
        time = ctypes.c_ulong.from_buffer(event, 48).value
        x.XCloseDisplay(display)
        return time


class TypingWindow:
    """The window the person types into (typing_window.py)."""

    def __init__(self, display, folder):
        folder = tempfile.mkdtemp(prefix="typist-", dir=folder)
        self.display = display
        self.record = os.path.join(folder, "typed")
        self.ready = os.path.join(folder, "ready")
        self.proc = subprocess.Popen([ATSPI_PYTHON, os.path.join(HERE, "typing_window.py"), self.record,
                                      self.ready], env=display.env(), stdin=subprocess.DEVNULL)
        self.window = poll(lambda: display.xdotool("search", "--onlyvisible", "--name", "^typist$",
                                                   check=False).split(), STEP_BOUND, "the typing window")
        self.window = int(self.window[0])

    def click(self):
        """A person's click into it: every window manager gives it the keyboard."""
        out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", str(self.window)],
                             env=self.display.env(), capture_output=True, text=True).stdout
        geometry = dict(line.split("=", 1) for line in out.split())
        x = int(geometry["X"]) + int(geometry["WIDTH"]) // 2
        y = int(geometry["Y"]) + int(geometry["HEIGHT"]) // 2
        self.display.xdotool("mousemove", "--sync", x, y)
        self.display.xdotool("click", 1)
        poll(lambda: os.path.exists(self.ready) and self.display.active_window() == self.window,
             STEP_BOUND, "the typing window to have the keyboard")

    def typed(self):
        if not os.path.exists(self.record):
            return ""
        with open(self.record, encoding="utf-8") as f:
            return f.read()

    def stop(self):
        stop_process(self.proc)
