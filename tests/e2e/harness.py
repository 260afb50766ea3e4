"""Runs the real zembra in a private X server and desktop, and watches it.

Every session gets a fresh temporary HOME with its own XDG directories, so the
machine's own desktop entries and associations never take part. A recording
"browser" (one script under two names) is registered through desktop entries
and mimeapps.list: "web" for x-scheme-handler/http and https, "html" for
text/html. Each call appends {"handler": name, "argv": [...]} as one JSON line
to a file, so a test sees exactly what would have been opened.

The page the program shows is a copy of the page under test with probe.js
added; the probe paints a badge that says when the page is ready for typing
(see probe.js). Everything is waited for by polling with generous bounds.
"""

import ctypes
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PROBE = os.path.join(HERE, "probe.js")

# Bounds only; every wait returns as soon as its condition holds.
START_BOUND = 90.0
STEP_BOUND = 45.0
POLL = 0.05

WAITING = (0x13, 0x13, 0xF7)
READY_FRESH = (0x13, 0xF7, 0xA1)
READY_RELOADED = (0xA1, 0x13, 0xF7)
FITS = (0xF7, 0xF7, 0x13)
OVERFLOWS = (0xF7, 0x13, 0x13)
MARKS = [(0xFE, 0x01, 0xFD), (0x01, 0xFD, 0xFE), (0xFD, 0xFE, 0x01)]

# What a report of AddressSanitizer, LeakSanitizer or
# UndefinedBehaviorSanitizer starts with.
SANITIZER_MARKERS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:")


def zembra_executable():
    exe = os.environ.get("ZEMBRA_EXE")
    if not exe or not os.path.isfile(exe):
        raise RuntimeError("ZEMBRA_EXE must name the built zembra (got %r)" % exe)
    return exe


def default_page():
    """The page the build placed beside the program."""
    return os.path.join(os.path.dirname(zembra_executable()), "Zembra.xml")


def poll(condition, bound, what, cadence=POLL):
    """Calls condition every cadence seconds until it gives something true;
    fails after bound seconds."""
    deadline = time.monotonic() + bound
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise AssertionError("gave up waiting for %s after %.0f s" % (what, bound))
        time.sleep(cadence)


class Screenshot:
    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def bbox(self, rgb, region=None):
        """Bounding box (x0, y0, x1, y1), inclusive, of the pixels of one colour."""
        x0, y0, x1, y1 = region or (0, 0, self.width - 1, self.height - 1)
        pattern = bytes(rgb)
        found = None
        stride = self.width * 3
        for y in range(max(0, y0), min(self.height - 1, y1) + 1):
            row = self.data[y * stride + x0 * 3:y * stride + (x1 + 1) * 3]
            first = row.find(pattern)
            while first != -1 and first % 3:
                first = row.find(pattern, first + 1)
            if first == -1:
                continue
            last = row.rfind(pattern)
            while last % 3:
                last = row.rfind(pattern, 0, last + 2)
            fx, lx = x0 + first // 3, x0 + last // 3
            if found is None:
                found = [fx, y, lx, y]
            else:
                found = [min(found[0], fx), found[1], max(found[2], lx), y]
        return tuple(found) if found else None

    def colours(self, region):
        x0, y0, x1, y1 = region
        seen = set()
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1, 2):
                seen.add(self.pixel(x, y))
        return seen


class Display:
    """A private Xvfb, optionally with openbox managing its windows."""

    def __init__(self, window_manager=False, size=(1024, 768)):
        self.window_manager = window_manager
        self.size = size
        self.procs = []
        self.name = None

    def server_command(self, displayfd):
        # -noreset: a server that resets when its last client leaves
        # refuses the next program that connects during the reset.
        return ["Xvfb", "-displayfd", str(displayfd), "-noreset", "-nolisten", "tcp", "-screen", "0",
                "%dx%dx24" % self.size]

    def start(self):
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(
            self.server_command(write_end),
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        self.procs.append(xvfb)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    raise RuntimeError("Xvfb ended before it named its display")
                number += chunk
        self.name = ":" + number.decode().strip()
        if self.window_manager:
            self.procs.append(subprocess.Popen(
                ["openbox", "--sm-disable"], env=self.env(),
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            poll(lambda: subprocess.run(
                ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env(),
                capture_output=True, text=True).stdout.count("window id"),
                START_BOUND, "openbox to manage the screen")
        return self

    def env(self, base=None):
        env = dict(base if base is not None else os.environ)
        env["DISPLAY"] = self.name
        return env

    def stop(self):
        for proc in reversed(self.procs):
            stop_process(proc)
        self.procs = []

    def xdotool(self, *args, check=True):
        result = subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env(),
                                capture_output=True, text=True, timeout=STEP_BOUND)
        if check and result.returncode != 0:
            raise AssertionError("xdotool %s failed: %s" % (" ".join(map(str, args)),
                                                           result.stderr.strip()))
        return result.stdout

    def bind_keysyms(self, text):
        """Gives every non-ASCII character of text a key of its own.

        xdotool types a character missing from the keyboard map by binding it
        to a spare key for one press and unbinding it at once; a program that
        reads the map after the unbinding sees no character, and the letter
        is lost. Keys bound here stay bound for the display's life.
        """
        bound = getattr(self, "_bound", set())
        wanted = [c for c in dict.fromkeys(text) if ord(c) > 0x7E and c not in bound]
        if not wanted:
            return
        table = subprocess.run(["xmodmap", "-pke"], env=self.env(), capture_output=True,
                               text=True, check=True).stdout
        spare = [int(line.split()[1]) for line in table.splitlines()
                 if line.startswith("keycode") and line.split("=", 1)[1].strip() == ""]
        if len(spare) < len(wanted):
            raise AssertionError("no spare keys left to bind %r" % "".join(wanted))
        for code, char in zip(spare, wanted):
            keysym = "U%04X" % ord(char)
            subprocess.run(["xmodmap", "-e", "keycode %d = %s %s" % (code, keysym, keysym)],
                           env=self.env(), check=True)
            bound.add(char)
        self._bound = bound

    def screenshot(self):
        out = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=self.env(),
                             capture_output=True, timeout=STEP_BOUND, check=True).stdout
        # P6 header: magic, width, height, maxval, each followed by white space.
        fields, pos = [], 0
        while len(fields) < 4:
            while out[pos:pos + 1].isspace():
                pos += 1
            if out[pos:pos + 1] == b"#":
                pos = out.index(b"\n", pos)
                continue
            end = pos
            while not out[end:end + 1].isspace():
                end += 1
            fields.append(out[pos:end])
            pos = end
        assert fields[0] == b"P6" and fields[3] == b"255", fields
        return Screenshot(int(fields[1]), int(fields[2]), out[pos + 1:])

    def save_screenshot(self, path):
        subprocess.run(["import", "-window", "root", path], env=self.env(), check=True,
                       timeout=STEP_BOUND)


# The X server's dummy video driver: outputs DUMMY0, DUMMY1, ... that RandR
# reports as real monitors once they have a mode.
DUMMY_CONFIG = """Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 65536
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual %d %d
  EndSubSection
EndSection
"""


class SideBySide(Display):
    """Two monitors side by side, left (primary) and right, each with an
    output of its own as the desktop's display settings make them. (Xvfb
    has one output only, and monitors without one are not shown to GTK.)"""

    MONITOR = (1024, 768)

    def __init__(self):
        w, h = self.MONITOR
        super().__init__(size=(2 * w, h))
        self.folder = tempfile.mkdtemp(prefix="zembra-xorg-")

    def server_command(self, displayfd):
        config = os.path.join(self.folder, "xorg.conf")
        with open(config, "w") as f:
            f.write(DUMMY_CONFIG % self.size)
        return ["Xorg", "-displayfd", str(displayfd), "-noreset", "-nolisten", "tcp", "-config", config,
                "-logfile", os.path.join(self.folder, "Xorg.log")]

    def start(self):
        super().start()
        mode = "%dx%d" % self.MONITOR
        for args in (["--addmode", "DUMMY1", mode],
                     ["--output", "DUMMY1", "--mode", mode, "--right-of", "DUMMY0"]):
            subprocess.run(["xrandr"] + args, env=self.env(), check=True, capture_output=True)
        poll(lambda: subprocess.run(["xrandr", "--listmonitors"], env=self.env(), capture_output=True,
                                    text=True).stdout.startswith("Monitors: 2"),
             STEP_BOUND, "the X server to have two monitors")
        return self

    def stop(self):
        super().stop()
        shutil.rmtree(self.folder, ignore_errors=True)


class Keyboard:
    """Whether some client holds the display's keyboard: a grab of ours is
    refused then (and let go at once when it is not)."""

    def __init__(self, display_name):
        x = self.x = ctypes.CDLL("libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XGrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                    ctypes.c_int, ctypes.c_ulong]
        x.XUngrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = x.XOpenDisplay(display_name.encode())
        assert self.display, "cannot open display %s" % display_name
        self.root = x.XDefaultRootWindow(self.display)

    def grab(self):
        """True when ours was granted (and is held until release())."""
        grab_success, grab_mode_async = 0, 1
        return self.x.XGrabKeyboard(self.display, self.root, 0, grab_mode_async, grab_mode_async, 0) == grab_success

    def release(self):
        self.x.XUngrabKeyboard(self.display, 0)
        self.x.XSync(self.display, 0)

    def free(self):
        if not self.grab():
            return False
        self.release()
        return True

    def close(self):
        self.x.XCloseDisplay(self.display)


class SessionBus:
    """A session bus that several programs share, as a desktop session's."""

    def __init__(self):
        self.proc = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.address = self.proc.stdout.readline().decode().strip()
        if not self.address:
            stop_process(self.proc)
            raise RuntimeError("dbus-daemon named no address")

    def stop(self):
        stop_process(self.proc)
        self.proc.stdout.close()


class LoggedServer:
    """A server a test runs (self.proc) whose output goes to the file
    self.log: what it has written, and its end reported with it."""

    title = "the server"

    def log_text(self):
        try:
            with open(self.log, encoding="utf-8", errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def assert_running(self):
        if self.proc.poll() is not None:
            raise AssertionError("%s ended with %s:\n%s" % (self.title, self.proc.returncode, self.log_text()))

    def log_match(self, pattern):
        """The first group of pattern in the log so far, None before it is
        there; an error once the server has ended."""
        self.assert_running()
        found = re.search(pattern, self.log_text())
        return found.group(1) if found else None


def unmount_below(folder):
    """Detaches whatever is mounted under folder. The desktop portal, which
    the desktop's libraries start on a session bus of the test's when it is
    installed, has its document store mounted (FUSE) in the runtime folder;
    once its process has gone, even looking into the mount fails."""
    folder = os.path.realpath(folder) + "/"
    with open("/proc/self/mounts", encoding="utf-8") as f:
        points = [line.split()[1] for line in f]
    # The table escapes blanks and the like as octal (\040).
    points = [re.sub(r"\\([0-7]{3})", lambda m: chr(int(m.group(1), 8)), p) for p in points]
    for point in sorted((p for p in points if p.startswith(folder)), reverse=True):
        subprocess.run(["umount", "-l", point], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)


def child_pids(pid):
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid), encoding="utf-8") as f:
            return [int(p) for p in f.read().split()]
    except OSError:
        return []


def stop_process(proc):
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


# The time stamp (CLOCK_MONOTONIC, what time.monotonic() reads in every
# process here) is taken as the script's first statement, before the imports
# it does not need; it is written only where the desktop was asked to stamp.
RECORDER = r'''#!{python} -S
import time
stamp = time.monotonic()
import fcntl, json, os, sys
name = os.path.basename(sys.argv[0]).replace("-browser", "")
line = json.dumps({{"handler": name, "argv": sys.argv[1:]{stamp_field}}}) + "\n"
with open({record!r}, "a", encoding="utf-8") as f:
    fcntl.flock(f, fcntl.LOCK_EX)
    f.write(line)
'''

DESKTOP_ENTRY = """[Desktop Entry]
Type=Application
Name={name}
Exec={exec_path} %u
MimeType={types}
NoDisplay=true
"""


class Desktop:
    """A temporary HOME with the XDG directories and the recording browser.

    web   -- register the recorder for x-scheme-handler/http and https
    html  -- register the recorder for text/html (the program for ".html")
    stamp -- every record also says when the recorder started ("t", in
             time.monotonic() seconds), for measuring how long a launch took
    bus   -- every record also gives the session bus address the recorder
             was started with ("bus")
    """

    def __init__(self, web=True, html=True, stamp=False, bus=False):
        self.root = tempfile.mkdtemp(prefix="zembra-e2e-")
        # Where a program built with the sanitizers writes its reports (one
        # file per process), whatever its own output is tied to.
        self.sanitizer_logs = os.path.join(self.root, "sanitizer")
        os.makedirs(self.sanitizer_logs)
        self.home = os.path.join(self.root, "home")
        self.config = os.path.join(self.home, ".config")
        self.data = os.path.join(self.home, ".local", "share")
        self.cache = os.path.join(self.home, ".cache")
        self.runtime = os.path.join(self.home, "runtime")
        self.data_dirs = os.path.join(self.root, "xdg-data-dirs")
        self.bin = os.path.join(self.root, "bin")
        self.record = os.path.join(self.root, "opened.jsonl")
        for d in (self.config, self.data, self.cache, self.runtime, self.data_dirs, self.bin,
                  os.path.join(self.data, "applications")):
            os.makedirs(d, exist_ok=True)
        os.chmod(self.runtime, 0o700)
        os.symlink("/usr/share/mime", os.path.join(self.data_dirs, "mime"))
        fields = (', "t": stamp' if stamp else "") + \
            (', "bus": os.environ.get("DBUS_SESSION_BUS_ADDRESS")' if bus else "")
        script = RECORDER.format(python=sys.executable, record=self.record, stamp_field=fields)
        for name in ("web", "html"):
            path = os.path.join(self.bin, name + "-browser")
            with open(path, "w", encoding="utf-8") as f:
                f.write(script)
            os.chmod(path, 0o755)
        defaults = []
        if web:
            self._entry("zembra-test-web", "Test web browser", "web-browser",
                        "x-scheme-handler/http;x-scheme-handler/https;")
            defaults += ["x-scheme-handler/http=zembra-test-web.desktop",
                         "x-scheme-handler/https=zembra-test-web.desktop"]
        if html:
            self._entry("zembra-test-html", "Test HTML viewer", "html-browser", "text/html;")
            defaults += ["text/html=zembra-test-html.desktop"]
        with open(os.path.join(self.config, "mimeapps.list"), "w", encoding="utf-8") as f:
            f.write("[Default Applications]\n" + "".join(d + "\n" for d in defaults))

    def _entry(self, entry_id, name, program, types):
        path = os.path.join(self.data, "applications", entry_id + ".desktop")
        with open(path, "w", encoding="utf-8") as f:
            f.write(DESKTOP_ENTRY.format(name=name, exec_path=os.path.join(self.bin, program),
                                         types=types))

    def env(self):
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("XDG_", "DBUS_", "GIO_", "DESKTOP_", "BROWSER"))}
        env.update({
            "HOME": self.home,
            "XDG_CONFIG_HOME": self.config,
            "XDG_DATA_HOME": self.data,
            "XDG_CACHE_HOME": self.cache,
            "XDG_RUNTIME_DIR": self.runtime,
            "XDG_DATA_DIRS": self.data_dirs,
            "XDG_CONFIG_DIRS": os.path.join(self.root, "no-config-dirs"),
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
            "NO_AT_BRIDGE": "1",
            "GTK_THEME": "Adwaita",
        })
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
            if name in env:
                env[name] += ":log_path=" + os.path.join(self.sanitizer_logs, "report")
        return env

    def note_output(self, what, text):
        """Keeps a program's output that holds a sanitizer's report (the
        UndefinedBehaviorSanitizer writes to stderr, not to the log files)."""
        if text and any(marker in text for marker in SANITIZER_MARKERS):
            self.reported_output = getattr(self, "reported_output", []) + ["%s:\n%s" % (what, text)]

    def sanitizer_reports(self):
        """What the sanitizers reported in any process run on this desktop:
        one text per report file, and the outputs noted with a report."""
        reports = list(getattr(self, "reported_output", []))
        for name in sorted(os.listdir(self.sanitizer_logs)):
            with open(os.path.join(self.sanitizer_logs, name), "rb") as f:
                reports.append("%s:\n%s" % (name, f.read().decode("utf-8", "replace")))
        for name in sorted(os.listdir(self.root)):
            if name.endswith(".log"):
                with open(os.path.join(self.root, name), "rb") as f:
                    self.note_output(name, f.read().decode("utf-8", "replace"))
        return reports + [r for r in getattr(self, "reported_output", []) if r not in reports]

    def recorders_running(self):
        """Whether a recorder started by anything is still on its way."""
        needle = self.bin.encode()
        for pid in os.listdir("/proc"):
            if not pid.isdigit():
                continue
            try:
                with open("/proc/%s/cmdline" % pid, "rb") as f:
                    if needle in f.read():
                        return True
            except OSError:
                pass
        return False

    def records(self):
        """What was opened, once every recorder that was started has finished."""
        poll(lambda: not self.recorders_running(), STEP_BOUND, "the recorders to finish")
        if not os.path.exists(self.record):
            return []
        with open(self.record, encoding="utf-8") as f:
            return [json.loads(line) for line in f if line.strip()]

    def remove(self):
        """Removes the desktop; fails when a sanitizer reported anything on
        it (every program on it has ended by now)."""
        reports = self.sanitizer_reports()
        unmount_below(self.root)
        shutil.rmtree(self.root, ignore_errors=True)
        if reports:
            raise AssertionError("the sanitizers reported:\n" + "\n".join(reports))


def probed_page(source_text, marks=()):
    """The page text with the probe added as the body's last child."""
    tag = '<script src="probe.js" data-mark="%s"/>\n' % "|".join(marks).replace('"', "&quot;")
    at = source_text.rfind("</body>")
    if at < 0:
        raise AssertionError("the page has no </body> to put the probe before")
    return source_text[:at] + tag + source_text[at:]


class Zembra:
    """One run of the program from a folder of its own."""

    def __init__(self, display, desktop, page_text=None, marks=(), extra_files=None,
                 use_build_folder=False, catalogues=None, env=None):
        """catalogues: the folder of compiled translations the program finds
        beside itself (default: the build's); env: variables to set for it,
        such as LANG."""
        self.display, self.desktop = display, desktop
        self.extra_env = dict(env or {})
        exe = zembra_executable()
        if use_build_folder:
            self.folder = os.path.dirname(exe)
            self.exe = exe
        else:
            self.folder = os.path.join(desktop.root, "app")
            # A later run on the same desktop starts from a fresh folder.
            shutil.rmtree(self.folder, ignore_errors=True)
            os.makedirs(self.folder)
            self.exe = os.path.join(self.folder, "zembra")
            try:
                os.link(exe, self.exe)
            except OSError:
                shutil.copy2(exe, self.exe)
            if page_text is not None:
                self.write("Zembra.xml", probed_page(page_text, marks))
                shutil.copy(PROBE, os.path.join(self.folder, "probe.js"))
            for name, text in (extra_files or {}).items():
                self.write(name, text)
            # The program looks for its translations beside itself.
            if catalogues is None:
                catalogues = os.path.join(os.path.dirname(exe), "locale")
            if os.path.isdir(catalogues):
                os.symlink(catalogues, os.path.join(self.folder, "locale"))
        self.cwd = os.path.join(desktop.root, "cwd")
        os.makedirs(self.cwd, exist_ok=True)
        self.proc = None
        self.window = None

    def write(self, name, text):
        with open(os.path.join(self.folder, name), "w", encoding="utf-8") as f:
            f.write(text)

    def start(self, bus_address=None, args=()):
        """Starts the program (with the arguments); on the given session bus
        (a SessionBus's address, shared with other programs) or else on a bus
        of its own."""
        self.open_log()
        self.proc = subprocess.Popen(self.command(bus_address) + list(args), cwd=self.cwd,
                                     env=self.environment(bus_address),
                                     stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log,
                                     start_new_session=True)
        self.window = self.find_dialog()
        return self

    def open_log(self):
        """The program's output goes to zembra.log on the desktop; an earlier
        run's output there is looked through for sanitizer reports first."""
        path = os.path.join(self.desktop.root, "zembra.log")
        if os.path.exists(path):
            with open(path, "rb") as f:
                self.desktop.note_output("an earlier run's zembra.log", f.read().decode("utf-8", "replace"))
        self.log = open(path, "wb")

    def command(self, bus_address=None):
        # A session bus of its own: without one GLib would autolaunch a bus
        # bound to the X display that outlives the test.
        prefix = [] if bus_address else ["dbus-run-session", "--"]
        return prefix + [self.exe]

    def environment(self, bus_address=None):
        env = self.display.env(self.desktop.env())
        env.update(self.extra_env)
        if bus_address:
            env["DBUS_SESSION_BUS_ADDRESS"] = bus_address
        return env

    def output(self):
        self.log.flush()
        with open(self.log.name, "rb") as f:
            return f.read().decode("utf-8", "replace")

    # Windows ---------------------------------------------------------------

    def windows(self):
        """The program's visible windows. A search that X failed (a window,
        such as an ended web process's, went away while xdotool walked the
        tree: BadWindow) says nothing of them and is made again; xdotool
        finding none fails without a word."""
        def search():
            result = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "zembra"],
                                    env=self.display.env(), capture_output=True, text=True, timeout=STEP_BOUND)
            if result.returncode != 0 and result.stderr.strip():
                return None
            return ([int(w) for w in result.stdout.split()],)
        return poll(search, STEP_BOUND, "a search of the windows that X does not fail")[0]

    def transient_for(self, window):
        out = subprocess.run(["xprop", "-id", str(window), "WM_TRANSIENT_FOR"],
                             env=self.display.env(), capture_output=True, text=True).stdout
        return "window id" in out

    def find_dialog(self):
        def dialog():
            self.assert_running()
            tops = [w for w in self.windows() if not self.transient_for(w)]
            return tops[0] if tops else None
        return poll(dialog, START_BOUND, "the dialog window to appear")

    def message_boxes(self):
        return [w for w in self.windows() if self.transient_for(w)]

    def poll_message_boxes(self):
        def boxes():
            self.assert_running()
            return self.message_boxes()
        return poll(boxes, STEP_BOUND, "a message box")

    def wait_message_boxes_gone(self):
        poll(lambda: not self.message_boxes(), STEP_BOUND, "the message box to close")

    def name_of(self, window):
        return self.display.xdotool("getwindowname", window).strip()

    def geometry(self, window):
        """Position on the screen and size of a window, without any frame."""
        out = subprocess.run(["xwininfo", "-id", str(window)], env=self.display.env(),
                             capture_output=True, text=True, check=True).stdout
        values = {}
        for line in out.splitlines():
            key, _, value = line.strip().partition(":")
            values[key] = value.strip()
        return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                int(values["Width"]), int(values["Height"]))

    def cardinals(self, window, prop):
        out = subprocess.run(["xprop", "-id", str(window), prop], env=self.display.env(),
                             capture_output=True, text=True).stdout
        if "=" not in out:
            return None
        return [int(v) for v in out.split("=", 1)[1].replace(",", " ").split()]

    def close_box_position(self):
        """Where a person would click to close the dialog.

        A window manager's frame carries the box at the right end of its title
        bar; without one the window draws its own title bar above the page,
        with the box at its right end.
        """
        x, y, w, h = self.geometry(self.window)
        frame = self.cardinals(self.window, "_NET_FRAME_EXTENTS")
        if frame and frame[2] > 0:
            left, right, top, bottom = frame
            return x + w + right - max(top // 2, 8), y - top // 2
        shadow = self.cardinals(self.window, "_GTK_FRAME_EXTENTS") or [0, 0, 0, 0]
        left, right, top, bottom = shadow
        title_top = y + top
        title_bottom = self.origin[1]
        assert title_bottom > title_top, "no title bar above the page"
        return x + w - right - (title_bottom - title_top) // 2, (title_top + title_bottom) // 2

    def click_close_box(self):
        x, y = self.close_box_position()
        self.display.xdotool("mousemove", "--sync", x, y)
        self.display.xdotool("click", 1)

    def focus(self, window=None):
        self.display.xdotool("windowfocus", window or self.window, check=False)

    # The page ----------------------------------------------------------------

    def badge(self, shot=None):
        shot = shot or self.display.screenshot()
        for state in (READY_FRESH, READY_RELOADED, WAITING):
            box = shot.bbox(state)
            if box:
                return state, box, shot
        return None, None, shot

    def wait_ready(self, reloaded=False):
        """Waits until the page can take typing; gives the view's origin on the screen."""
        want = READY_RELOADED if reloaded else READY_FRESH

        def ready():
            self.assert_running()
            state, box, _ = self.badge()
            if state != want:
                # Give the window the keyboard as a person's click on it would;
                # without a window manager nothing else does.
                self.focus()
                return None
            return box[0], box[1]
        self.origin = poll(ready, START_BOUND,
                           "the page to be ready for typing (badge %s)" % ("reloaded" if reloaded else "fresh"))
        return self.origin

    def fits(self):
        state, box, shot = self.badge()
        assert state is not None, "no probe badge on the screen"
        colour = shot.pixel(box[0] + 12, box[1] + 4)
        assert colour in (FITS, OVERFLOWS), colour
        return colour == FITS

    def mark_centre(self, index):
        box = poll(lambda: self.display.screenshot().bbox(MARKS[index]), STEP_BOUND,
                   "marked element %d on the screen" % index)
        return (box[0] + box[2]) // 2, (box[1] + box[3]) // 2

    def click_mark(self, index):
        x, y = self.mark_centre(index)
        self.display.xdotool("mousemove", "--sync", x, y)
        self.display.xdotool("click", 1)

    def type(self, text):
        self.display.bind_keysyms(text)
        self.display.xdotool("type", "--delay", 30, "--", text)

    def key(self, *keys):
        self.display.xdotool("key", "--delay", 60, *keys)

    def own_clipboard(self, text):
        """Makes an xclip of ours (stopped with the program) the clipboard's
        owner, holding text."""
        owner = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-i"],
                                 env=self.display.env(), stdin=subprocess.PIPE,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.clipboard_owners = getattr(self, "clipboard_owners", []) + [owner]
        owner.stdin.write(text.encode("utf-8"))
        owner.stdin.close()
        poll(lambda: self.clipboard() == text, STEP_BOUND, "the clipboard to hold the text")

    def clipboard(self):
        return subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=self.display.env(),
                              capture_output=True).stdout.decode("utf-8", "replace")

    def paste(self, text):
        """Puts text where the keyboard focus is as a person's paste would.
        For text too long to type key by key."""
        self.own_clipboard(text)
        self.key("ctrl+v")

    def copied_text(self):
        """What the focused text box holds, read as a person would: select
        all and copy. The clipboard holds a marker first, so that only the
        copy can answer."""
        marker = "(nothing copied yet)"
        self.own_clipboard(marker)
        self.key("ctrl+a", "ctrl+c")
        return poll(lambda: (lambda t: t if t != marker else None)(self.clipboard()),
                    STEP_BOUND, "the copy to reach the clipboard")

    # The process -------------------------------------------------------------

    def assert_running(self):
        xvfb = self.display.procs[0] if self.display.procs else None
        if xvfb is None or xvfb.poll() is not None:
            raise AssertionError("the X server %s is gone (exit %s)" % (
                self.display.name, xvfb.returncode if xvfb else None))
        if self.proc.poll() is not None:
            raise AssertionError("zembra ended early with %s:\n%s" % (self.proc.returncode, self.output()))

    def wait_exit(self):
        try:
            return self.proc.wait(STEP_BOUND)
        except subprocess.TimeoutExpired:
            raise AssertionError("zembra did not end within %.0f s" % STEP_BOUND)

    def running(self):
        return self.proc.poll() is None

    def stop(self):
        for owner in getattr(self, "clipboard_owners", []):
            stop_process(owner)
        if self.proc is not None and self.proc.poll() is None:
            pids = [self.proc.pid] + child_pids(self.proc.pid)
            os.killpg(self.proc.pid, signal.SIGTERM)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait()
            # The server destroys a program's windows only once it has seen
            # its connection close: the next test on this display must not
            # find them.
            poll(lambda: not any(self.display.xdotool("search", "--pid", pid, check=False).split()
                                 for pid in pids), STEP_BOUND, "the program's windows to go")
        if self.proc is not None:
            self.log.close()


def own_primary(test, text):
    """An xclip holding text as the primary selection of the test's display,
    as another program's selection, for the test's run."""
    owner = subprocess.Popen(["xclip", "-quiet", "-selection", "primary", "-i"], env=test.display.env(),
                             stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    test.addCleanup(stop_process, owner)
    owner.stdin.write(text.encode("utf-8"))
    owner.stdin.close()
    poll(lambda: subprocess.run(["xclip", "-o", "-selection", "primary"], env=test.display.env(),
                                capture_output=True).stdout == text.encode("utf-8"),
         STEP_BOUND, "the primary selection to hold the text")


# An owner of the primary selection that never answers: it takes the
# selection and then reads no more events.
SILENT_OWNER = r"""
import ctypes, sys, time
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 4 + [ctypes.c_uint] + [ctypes.c_ulong] * 2
x.XCreateSimpleWindow.restype = ctypes.c_ulong
x.XSetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
d = x.XOpenDisplay(None)
w = x.XCreateSimpleWindow(d, x.XDefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0)
x.XSetSelectionOwner(d, 1, w, 0)  # XA_PRIMARY, CurrentTime
x.XSync(d, 0)
print("owner", flush=True)
time.sleep(600)
"""


def silent_primary_owner(test):
    """An owner of the primary selection that never answers, for the test's run."""
    owner = subprocess.Popen([sys.executable, "-c", SILENT_OWNER], env=test.display.env(),
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    test.addCleanup(stop_process, owner)
    test.assertEqual(owner.stdout.readline().strip(), b"owner")


class AccessibilityBus(SessionBus):
    """A session bus with an accessibility bus of its own, named to the
    program and to the screen reader directly (the X display's note of one
    would outlive the test's bus)."""

    def __init__(self, display):
        super().__init__()
        env = {k: v for k, v in os.environ.items() if k != "AT_SPI_BUS_ADDRESS"}
        env.update(DBUS_SESSION_BUS_ADDRESS=self.address, DISPLAY=display.name)
        self.launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                         env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL, start_new_session=True)

        def address():
            out = subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path",
                                  "/org/a11y/bus", "--method", "org.a11y.Bus.GetAddress"],
                                 env=env, capture_output=True, text=True)
            return out.stdout.strip()[2:-3] if out.returncode == 0 else None
        try:
            self.a11y = poll(address, STEP_BOUND, "the accessibility bus")
        except AssertionError:
            self.stop()
            raise

    def program_env(self):
        """What a program needs to serve assistive technology on this bus."""
        return {"NO_AT_BRIDGE": "0", "AT_SPI_BUS_ADDRESS": self.a11y}

    def reader_env(self, display):
        return dict(os.environ, DISPLAY=display.name, DBUS_SESSION_BUS_ADDRESS=self.address,
                    AT_SPI_BUS_ADDRESS=self.a11y)

    def stop(self):
        stop_process(self.launcher)
        super().stop()


# pyatspi and GTK's bindings come from Debian, for the system's Python.
ATSPI_PYTHON = "/usr/bin/python3"
ATSPI_PROBE = os.path.join(HERE, "atspi_probe.py")


def atspi_probe(bus, display, *args):
    """What atspi_probe.py prints for args, as JSON. A reader that could not
    register on the accessibility bus (its first call on a loaded machine
    can outlast the library's short timeout) is started again; any other
    failure is the test's."""
    def run():
        out = subprocess.run([ATSPI_PYTHON, ATSPI_PROBE, *args], env=bus.reader_env(display),
                             capture_output=True, text=True, timeout=STEP_BOUND)
        if out.returncode != 0 and "accessibility bus" in out.stderr:
            return None
        assert out.returncode == 0, out.stderr
        return [json.loads(out.stdout)]
    return poll(run, STEP_BOUND, "the screen reader's probe to reach the accessibility bus")[0]


class ScreenReader:
    """What a screen reader hears on an AccessibilityBus: the AT-SPI events
    of the given types, each a dict with "type", "detail1", "source" and
    "object" ({"role", "name"})."""

    def __init__(self, display, bus, event_types, positions=False):
        """positions: each object also with its "position" in its set, as
        [place, count], where it has one."""
        self.proc = subprocess.Popen([ATSPI_PYTHON, ATSPI_PROBE, "events"] + (["--positions"] if positions else [])
                                     + list(event_types),
                                     env=bus.reader_env(display), stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        if self.proc.stdout.readline().strip() != b'"ready"':
            self.stop()
            raise RuntimeError("the AT-SPI listener did not start")
        self.heard = []
        self.taken = 0
        self.unread = b""
        os.set_blocking(self.proc.stdout.fileno(), False)

    def events(self):
        """Everything heard so far."""
        while True:
            try:
                chunk = os.read(self.proc.stdout.fileno(), 65536)
            except BlockingIOError:
                break
            if not chunk:
                break
            self.unread += chunk
        *lines, self.unread = self.unread.split(b"\n")
        self.heard += [json.loads(line) for line in lines if line]
        return self.heard

    def wait_for(self, what, test):
        """The first event that passes test, heard after the one the last
        call gave (or from the start)."""
        def past_found():  # the place after it (never 0, which poll would take for "not yet")
            events = self.events()
            return next((i + 1 for i in range(self.taken, len(events)) if test(events[i])), None)
        try:
            self.taken = poll(past_found, STEP_BOUND, what)
        except AssertionError as e:
            raise AssertionError("%s; heard: %s" % (e, self.heard[self.taken:])) from None
        return self.heard[self.taken - 1]

    def stop(self):
        self.proc.stdin.close()
        stop_process(self.proc)
        self.proc.stdout.close()


class Session:
    """Display + desktop + program for one test; mixes into unittest.TestCase."""

    window_manager = False

    @classmethod
    def setUpClass(cls):
        cls.display = Display(window_manager=cls.window_manager).start()

    @classmethod
    def tearDownClass(cls):
        cls.display.stop()

    def open(self, page_text=None, marks=(), web=True, html=True, extra_files=None,
             use_build_folder=False, desktop_setup=None, bus_address=None, catalogues=None, env=None):
        """desktop_setup, when given, is called with the Desktop before the
        program starts (to write entries or scripts of its own); catalogues
        and env as for Zembra."""
        self.desktop = Desktop(web=web, html=html)
        self.addCleanup(self.desktop.remove)
        if desktop_setup is not None:
            desktop_setup(self.desktop)
        if page_text is None and not use_build_folder and extra_files is None:
            with open(default_page(), encoding="utf-8") as f:
                page_text = f.read()
        self.app = Zembra(self.display, self.desktop, page_text, marks, extra_files,
                          use_build_folder, catalogues, env)
        self.addCleanup(self.app.stop)
        return self.app.start(bus_address)

    def open_again(self, page_text=None, marks=()):
        """Another run of the program on the desktop of the last open():
        the same HOME, profile and state, after the earlier run has ended."""
        if page_text is None:
            with open(default_page(), encoding="utf-8") as f:
                page_text = f.read()
        self.app = Zembra(self.display, self.desktop, page_text, marks)
        self.addCleanup(self.app.stop)
        return self.app.start()

    def web(self, url):
        return {"handler": "web", "argv": [url]}
