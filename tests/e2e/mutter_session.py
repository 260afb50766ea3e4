"""A GNOME session's compositor for the tests: mutter headless on Wayland,
with XWayland, on a session bus of the test's own, and keys and clicks
through mutter's own RemoteDesktop interface (remote_keys.py). The dialog is
an X11 client of XWayland there; the window typed in before is a native
Wayland window (wayland_recorder.py). What the mutter tests and the bench
share. Run inside private_tmp.sh: mutter takes X display numbers by their
files under /tmp."""

import glob
import json
import os
import shutil
import subprocess
import tempfile

from harness import START_BOUND, Display, LoggedServer, SessionBus, poll, stop_process
from key_recorder import KeyRecorder

HERE = os.path.dirname(os.path.abspath(__file__))
# GObject introspection and GTK's Python bindings are the system's.
SYSTEM_PYTHON = "/usr/bin/python3"
WAYLAND_NAME = "zembra-wayland"
# The keys of the chords the tests press (chord()).
KEYSYMS = {"shift": 0xffe1, "alt": 0xffe9, "ctrl": 0xffe3, "F10": 0xffc7, "Menu": 0xff67, "Escape": 0xff1b,
           "Return": 0xff0d, "Tab": 0xff09}
SYSTEM_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>%s</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/><allow own="*"/><allow send_destination="*"/><allow receive_sender="*"/>
  </policy>
</busconfig>
"""


def why_mutter_cannot_run(shell=False):
    """None where mutter (or GNOME Shell) can run here, else the reason."""
    for program in ("gnome-shell", "dbus-daemon") if shell else ("mutter",):
        if not shutil.which(program):
            return program + " is not installed"
    if not os.environ.get("ZEMBRA_PRIVATE_TMP"):
        return "not run in a private /tmp (private_tmp.sh)"
    if not os.path.exists(SYSTEM_PYTHON):
        return "no system Python for the input and the recording window"
    return None


class XWayland(Display):
    """mutter's XWayland display, with its authority file."""

    def __init__(self, name, xauthority):
        super().__init__()
        self.name, self.xauthority = name, xauthority

    def env(self, base=None):
        env = super().env(base)
        env["XAUTHORITY"] = self.xauthority
        return env

    def stop(self):
        pass


class Mutter(LoggedServer):
    """mutter --headless --wayland (or GNOME Shell, which is mutter with the
    desktop's shell), its XWayland and its RemoteDesktop."""

    def __init__(self, shell=False, size="1280x800"):
        self.shell, self.size = shell, size
        self.proc = self.keys = self.bus = None
        self.root = None

    def start(self):
        self.root = tempfile.mkdtemp(prefix="zembra-mutter-")
        self.runtime = os.path.join(self.root, "runtime")
        os.makedirs(self.runtime, mode=0o700)
        home = os.path.join(self.root, "home")
        os.makedirs(home)
        self.bus = SessionBus()
        if self.shell:
            self.system_bus = self._system_bus()
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("XDG_", "DBUS_", "WAYLAND_", "DISPLAY", "XAUTHORITY", "GDK_"))}
        env.update({"HOME": home, "XDG_RUNTIME_DIR": self.runtime, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
                    "DBUS_SESSION_BUS_ADDRESS": self.bus.address, "GSETTINGS_BACKEND": "memory",
                    "LANG": "C.UTF-8"})
        if self.shell:
            env["DBUS_SYSTEM_BUS_ADDRESS"] = self.system_bus_address
        self.log = os.path.join(self.root, "mutter.log")
        with open(self.log, "wb") as log:
            self.proc = subprocess.Popen(
                [self.title, "--headless", "--wayland", "--virtual-monitor", self.size,
                 "--wayland-display", WAYLAND_NAME],
                env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log, start_new_session=True)
        self.socket = os.path.join(self.runtime, WAYLAND_NAME)
        name = poll(self._x_display, START_BOUND, "mutter to name its XWayland display")
        poll(lambda: self.assert_running() or os.path.exists(self.socket), START_BOUND, "mutter's socket")
        auth = poll(lambda: glob.glob(os.path.join(self.runtime, ".mutter-Xwaylandauth.*")), START_BOUND,
                    "XWayland's authority file")[0]
        self.x = XWayland(name, auth)
        poll(lambda: subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.x.env(),
                                    capture_output=True, text=True).stdout.count("window id"),
             START_BOUND, "mutter to manage XWayland's screen")
        self.keys = subprocess.Popen([SYSTEM_PYTHON, os.path.join(HERE, "remote_keys.py")],
                                     env=dict(env), stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        if self.keys.stdout.readline().strip() != "ready":
            raise AssertionError("mutter's RemoteDesktop session did not start:\n" + self.log_text())
        # The session's keyboard comes with its first key: a Shift, which
        # types nothing, so that the first key of a test is not lost to it.
        self.type_keys("\N{NO-BREAK SPACE}", 0)
        if self.shell:
            # GNOME Shell starts in its overview, which keeps the keyboard
            # from new windows: Escape closes it, as a person would.
            self.type_keys("\x1b", 0.5)
        return self

    def _system_bus(self):
        """GNOME Shell asks the system bus for its services (none answer here):
        a private one that lets everybody in."""
        config = os.path.join(self.root, "system-bus.conf")
        self.system_bus_address = "unix:path=" + os.path.join(self.root, "system-bus")
        with open(config, "w", encoding="utf-8") as f:
            f.write(SYSTEM_BUS_CONFIG % self.system_bus_address)
        proc = subprocess.Popen(["dbus-daemon", "--config-file=" + config, "--nofork", "--nopidfile"],
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        poll(lambda: os.path.exists(self.system_bus_address[len("unix:path="):]), START_BOUND,
             "the private system bus")
        return proc

    @property
    def title(self):
        return "gnome-shell" if self.shell else "mutter"

    def _x_display(self):
        return self.log_match(r"Using public X11 display (:\d+)")

    def client_env(self, base):
        """base with this session's displays: the X display of XWayland and
        mutter's Wayland socket (GTK's own choice of backend left to it)."""
        env = self.x.env(base)
        env.pop("GDK_BACKEND", None)
        env["WAYLAND_DISPLAY"] = self.socket
        return env

    def type_keys(self, text, every):
        """Types text through mutter, a key every seconds from now; gives
        when each key was pressed (time.monotonic())."""
        self.send("keys %s %r" % (json.dumps(text), every))
        return self.answer()

    def chord(self, keys):
        """Presses keys such as "shift+F10" through mutter, as one chord."""
        self.send("chord " + " ".join("%x" % KEYSYMS[key] for key in keys.split("+")))
        self.answer()

    def hold(self, key, down):
        """Presses (down) or releases a key such as "x" through mutter."""
        self.send("%s %x" % ("down" if down else "up", KEYSYMS[key] if key in KEYSYMS else ord(key)))
        self.answer()

    def send(self, line):
        self.keys.stdin.write(line + "\n")
        self.keys.stdin.flush()

    def answer(self):
        line = self.keys.stdout.readline()
        if not line:
            raise AssertionError("the RemoteDesktop helper ended:\n" + self.log_text())
        return json.loads(line)

    def focused_x_window(self):
        """The X window with the focus on XWayland, 0 when none of them has it."""
        out = subprocess.run(["xdotool", "getwindowfocus"], env=self.x.env(), capture_output=True,
                             text=True).stdout.strip()
        return int(out) if out.isdigit() else 0

    def stop(self):
        if self.keys is not None:
            stop_process(self.keys)
        if self.proc is not None:
            stop_process(self.proc)
        if self.bus is not None:
            self.bus.stop()
        if getattr(self, "system_bus", None) is not None:
            stop_process(self.system_bus)
        if self.root:
            shutil.rmtree(self.root, ignore_errors=True)


class WaylandRecorder(KeyRecorder):
    """The native Wayland window a person typed in before pressing the key:
    it has the keyboard, and writes down each key typed into it."""

    def __init__(self, mutter, folder):
        env = mutter.client_env(dict(os.environ))
        env["XDG_RUNTIME_DIR"] = mutter.runtime
        super().__init__(None, folder, [SYSTEM_PYTHON, os.path.join(HERE, "wayland_recorder.py")], env)

    def left(self):
        """Whether another window has taken the keyboard from it."""
        return os.path.exists(self.ready + ".left")
