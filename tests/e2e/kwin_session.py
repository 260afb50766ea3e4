"""A KDE Plasma session as the tests meet it: kwin_wayland on a virtual
output with XWayland, on a session bus of its own that also starts the
desktop portal (xdg-desktop-portal with Plasma's backend) when asked, and
keys typed through KWin itself with its fake-input protocol (the
kwin_fake_input helper). KWin's own shortcut daemon (kglobalaccel, built
into kwin 5.27) serves the portal's global shortcuts.

kwin_wayland carries a file capability (cap_sys_resource) that a
container's bounding set may refuse ("Operation not permitted" at exec): a
copy of the binary, which has none, runs. KWIN_WAYLAND_NO_PERMISSION_CHECKS
lets a client of the test's use the fake-input protocol, which KWin keeps
for Plasma's own remote-desktop service otherwise."""

import os
import shutil
import subprocess
import tempfile
import time

from harness import ATSPI_PYTHON, HERE, START_BOUND, STEP_BOUND, Display, poll, stop_process, unmount_below

# ctest's SKIP_RETURN_CODE for a machine where the compositor cannot run.
SKIP = 77

# evdev key codes (linux/input-event-codes.h) of what the tests type.
KEY_CODES = {" ": 57, "\n": 28, "-": 12}
for row, first in (("qwertyuiop", 16), ("asdfghjkl", 30), ("zxcvbnm", 44)):
    for i, c in enumerate(row):
        KEY_CODES[c] = first + i
NAMED_KEYS = {"ctrl": 29, "alt": 56, "shift": 42, "space": 57, "Return": 28, "Escape": 1, "e": KEY_CODES["e"]}


def why_kwin_cannot_run():
    """None where kwin_wayland and its helpers are here; else why not."""
    if not shutil.which("kwin_wayland"):
        return "kwin_wayland is not installed"
    if not os.environ.get("ZEMBRA_KWIN_FAKE_INPUT"):
        return "the fake-input helper was not built (wayland-client, wayland-scanner, plasma-wayland-protocols)"
    return None


class KWinSession(Display):
    """kwin_wayland --virtual with XWayland; name is XWayland's display, for
    the X11 programs and xdotool; wayland the compositor's socket (an
    absolute path, so that any XDG_RUNTIME_DIR finds it)."""

    def __init__(self, size=(1280, 800)):
        super().__init__(window_manager=False, size=size)
        self.root = tempfile.mkdtemp(prefix="kwin-wayland-")
        self.home = os.path.join(self.root, "home")
        self.config = os.path.join(self.home, ".config")
        self.runtime = os.path.join(self.root, "runtime")
        os.makedirs(self.config)
        os.makedirs(self.runtime, mode=0o700)
        self.socket_name = "zembra-kwin-%d" % os.getpid()
        self.wayland = os.path.join(self.runtime, self.socket_name)
        self.bus_address = None

    def session_env(self, base=None):
        env = {k: v for k, v in (base if base is not None else os.environ).items()
               if not k.startswith(("XDG_", "DBUS_", "WAYLAND_", "DISPLAY", "QT_"))}
        env.update({"HOME": self.home, "XDG_CONFIG_HOME": self.config, "XDG_RUNTIME_DIR": self.runtime,
                    "XDG_CURRENT_DESKTOP": "KDE", "XDG_SESSION_TYPE": "wayland",
                    "WAYLAND_DISPLAY": self.wayland, "QT_QPA_PLATFORM": "wayland",
                    "KWIN_WAYLAND_NO_PERMISSION_CHECKS": "1"})
        return env

    def start(self, kwinrc=""):
        with open(os.path.join(self.config, "kwinrc"), "w", encoding="utf-8") as f:
            f.write(kwinrc)
        # The bus first: what it starts (the portal, its Plasma backend)
        # gets its environment, the session's.
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
                               env=self.session_env(), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
        self.procs.append(bus)
        self.bus_address = bus.stdout.readline().decode().strip()
        bus.stdout.close()
        kwin = os.path.join(self.root, "kwin_wayland")
        shutil.copy(shutil.which("kwin_wayland"), kwin)
        env = self.session_env()
        env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        self.log = open(os.path.join(self.root, "kwin.log"), "wb")
        proc = subprocess.Popen([kwin, "--virtual", "--width", str(self.size[0]), "--height", str(self.size[1]),
                                 "--xwayland", "--socket", self.socket_name, "--no-lockscreen"],
                                env=env, stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log,
                                start_new_session=True)
        self.procs.append(proc)
        self.kwin = proc

        def xwayland():
            if proc.poll() is not None:
                raise AssertionError("kwin_wayland ended (%s): %s" % (proc.returncode, self.kwin_log()[-2000:]))
            for pid in self.children(proc.pid):
                try:
                    with open("/proc/%d/cmdline" % pid, "rb") as f:
                        argv = f.read().split(b"\0")
                except OSError:
                    continue
                if os.path.basename(argv[0]) == b"Xwayland" and len(argv) > 1 and argv[1].startswith(b":"):
                    return argv[1].decode()
            return None
        self.name = poll(xwayland, START_BOUND, "kwin_wayland to start XWayland")
        poll(lambda: os.path.exists(self.wayland) and "window id" in subprocess.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env(), capture_output=True,
            text=True).stdout, START_BOUND, "KWin to manage XWayland's windows")
        return self

    @staticmethod
    def children(pid):
        try:
            with open("/proc/%d/task/%d/children" % (pid, pid), encoding="utf-8") as f:
                return [int(p) for p in f.read().split()]
        except OSError:
            return []

    def kwin_log(self):
        self.log.flush()
        with open(self.log.name, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def env(self, base=None):
        env = dict(base if base is not None else os.environ)
        env["DISPLAY"] = self.name
        env["WAYLAND_DISPLAY"] = self.wayland
        return env

    def stop(self):
        # What the bus started (the portal and its backend) goes with it;
        # they are in the bus's process group only if it made one, so they
        # are looked up among its children first.
        started = []
        for proc in self.procs:
            started += self.children(proc.pid)
        super().stop()
        for pid in started:
            try:
                os.kill(pid, 15)
            except OSError:
                pass
        if hasattr(self, "log"):
            self.log.close()
        unmount_below(self.root)
        shutil.rmtree(self.root, ignore_errors=True)

    def active_window(self):
        """The X window KWin made active; 0 while a Wayland window is."""
        out = subprocess.run(["xprop", "-root", "_NET_ACTIVE_WINDOW"], env=self.env(), capture_output=True,
                             text=True).stdout
        try:
            return int(out.rsplit(" ", 1)[-1], 16)
        except ValueError:
            return 0


class FakeKeys:
    """Keys typed through KWin (org_kde_kwin_fake_input), as from a real
    keyboard: they go to whichever surface has KWin's keyboard focus."""

    def __init__(self, session):
        self.proc = subprocess.Popen([os.environ["ZEMBRA_KWIN_FAKE_INPUT"]], env=session.env(),
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        # It says ok once KWin has taken its authentication.
        self.answered()

    def answered(self):
        line = self.proc.stdout.readline()
        assert line.strip() == "ok", "the fake-input helper failed (%r)" % line

    def sync(self):
        """Returns once KWin has handled every key sent before."""
        self.proc.stdin.write("sync\n")
        self.proc.stdin.flush()
        self.answered()

    def send(self, code, down):
        self.proc.stdin.write("key %d %d\n" % (code, 1 if down else 0))

    def press(self, *names):
        """A combination: the keys down in order, then up in reverse."""
        codes = [NAMED_KEYS[n] for n in names]
        for code in codes:
            self.send(code, True)
        for code in reversed(codes):
            self.send(code, False)
        self.proc.stdin.flush()

    def type(self, text, every):
        """Each character a press and a release, the first every seconds
        from now and each next one every seconds after, as a person types."""
        start = time.monotonic()
        for i, c in enumerate(text):
            wait = start + (i + 1) * every - time.monotonic()
            if wait > 0:
                time.sleep(wait)
            code = KEY_CODES[c]
            self.send(code, True)
            self.send(code, False)
            self.proc.stdin.flush()

    def stop(self):
        try:
            self.sync()
        finally:
            self.proc.stdin.close()
            self.proc.wait(STEP_BOUND)
            self.proc.stdout.close()
            stop_process(self.proc)


class NativeWindow:
    """The window the person was typing in: a native Wayland one (GTK on
    the Wayland backend, typing_window.py), which no X11 client sees."""

    def __init__(self, session, folder):
        folder = tempfile.mkdtemp(prefix="native-", dir=folder)
        self.record = os.path.join(folder, "typed")
        self.ready = os.path.join(folder, "ready")
        env = session.env(session.session_env())
        env["GDK_BACKEND"] = "wayland"
        env.pop("DISPLAY", None)
        self.proc = subprocess.Popen([ATSPI_PYTHON, os.path.join(HERE, "typing_window.py"), self.record,
                                      self.ready], env=env, stdin=subprocess.DEVNULL)

        def focused():
            assert self.proc.poll() is None, "the native window ended"
            return os.path.exists(self.ready) and session.active_window() == 0
        poll(focused, STEP_BOUND, "the native Wayland window to have the keyboard")

    def typed(self):
        if not os.path.exists(self.record):
            return ""
        with open(self.record, encoding="utf-8") as f:
            return f.read()

    def stop(self):
        stop_process(self.proc)
