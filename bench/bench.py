#!/usr/bin/env python3
"""How fast Zembra starts and launches a search, and how much memory it takes.

Runs the built program N times in a private X server with the e2e harness's
temporary desktop (fresh HOME, the recording browser as the default for web
links), and prints the median, minimum and maximum of each metric. Nothing
here passes or fails on a time: it measures and reports. See README.md.
"""

import argparse
import difflib
import json
import os
import statistics
import subprocess
import sys
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests", "e2e"))

import harness  # noqa: E402
import xwatch  # noqa: E402
from xwatch import XConnection  # noqa: E402

WATCH = 0.005      # cadence of the map and memory watch
LOOK = 0.010       # cadence of the look for the ready badge
PHRASE = "zembra bench"
LOSS_PHRASE = "hello world"
LOSS_DELAY = 60    # ms between keys when typing at once
END = "|"          # typed once the page is ready, so that a launch follows even when all was lost
# The key of the whole desktop the host is given in its profile, and the
# keys the bench presses for it; the bare program's --resident grabs the same.
HOST_KEY = "Ctrl+Alt+space"
HOST_KEY_PRESS = (xwatch.XK_CONTROL_L, xwatch.XK_ALT_L, xwatch.XK_SPACE)
XK_ESCAPE = 0xFF1B

class Program(harness.Zembra):
    """The harness's run of the program, without its slow xdotool search."""

    def find_dialog(self):
        return None


def proc_children(pid):
    kids = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry, "rb") as f:
                stat = f.read()
        except OSError:
            continue
        # The command name may hold spaces and parentheses; fields follow the last ")".
        fields = stat[stat.rfind(b")") + 2:].split()
        if int(fields[1]) == pid:
            kids.append(int(entry))
    return kids


def comm(pid):
    try:
        with open("/proc/%d/comm" % pid) as f:
            return f.read().strip()
    except OSError:
        return ""


def hwm_kib(pid):
    """Peak resident set (VmHWM) so far, or None once the process is gone or a zombie."""
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def pss_kib(pid):
    """Proportional set size now (shared pages divided among their users), or None."""
    try:
        with open("/proc/%d/smaps_rollup" % pid) as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def pss_of_tree(pid):
    """PSS of the process and of the WebKit processes it started, summed."""
    pids = [pid] + [c for c in proc_children(pid) if comm(c).startswith("WebKit")]
    values = [pss_kib(p) for p in pids]
    return sum(v for v in values if v is not None) or None


def alive(pid):
    try:
        with open("/proc/%d/stat" % pid, "rb") as f:
            stat = f.read()
    except OSError:
        return False
    return stat[stat.rfind(b")") + 2:stat.rfind(b")") + 3] != b"Z"


def start_seconds_after_boot(pid):
    with open("/proc/%d/stat" % pid, "rb") as f:
        stat = f.read()
    fields = stat[stat.rfind(b")") + 2:].split()
    return int(fields[19]) / os.sysconf("SC_CLK_TCK")


class Memory:
    """Peaks of the program and of the WebKit processes it started."""

    PSS_EVERY = 0.05  # reading smaps costs more than a status line

    def __init__(self, pid):
        self.pid = pid
        self.peak = {"zembra": None, "pss": None}
        self.helpers = {}
        self.pss_at = 0.0

    def sample(self):
        self._keep("zembra", hwm_kib(self.pid))
        if time.monotonic() - self.pss_at >= self.PSS_EVERY:
            self.pss_at = time.monotonic()
            values = [pss_kib(p) for p in [self.pid] + list(self.helpers.values())]
            if values[0] is not None:
                self._keep("pss", sum(v for v in values if v is not None))
        # The helpers appear once the view is made; look for new ones until then.
        if len(self.helpers) < 2:
            for child in proc_children(self.pid):
                name = comm(child)
                if name.startswith("WebKit") and child not in self.helpers.values():
                    self.helpers[name] = child
        for name, pid in self.helpers.items():
            self._keep(name, hwm_kib(pid))

    def _keep(self, name, value):
        if value is not None and (self.peak.get(name) is None or value > self.peak[name]):
            self.peak[name] = value


def typer(display, text):
    """Types text at LOSS_DELAY ms a key, as a fast typist would; runs alongside."""
    return subprocess.Popen(["xdotool", "type", "--delay", str(LOSS_DELAY), "--", text],
                            env=display.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def lost_keys(url):
    """How many characters of LOSS_PHRASE did not reach the launched phrase
    (which ends with the END mark typed once the page was ready)."""
    prefix = "https://duckduckgo.com/?q="
    if not url.startswith(prefix):
        raise RuntimeError("unexpected launch: %r" % url)
    got = urllib.parse.unquote(url[len(prefix):])
    if not got.endswith(END):
        raise RuntimeError("the end mark did not arrive: %r" % got)
    got = got[:-len(END)]
    matcher = difflib.SequenceMatcher(None, LOSS_PHRASE, got, autojunk=False)
    kept = sum(block.size for block in matcher.get_matching_blocks())
    return len(LOSS_PHRASE) - kept + (len(got) - kept)


def one_run(display, x, page_text, focus_by_hand, typing=None):
    """A cold start. typing: None (type once ready, the timed run), "start"
    (type LOSS_PHRASE from the moment of the start), "start_quick" (the same
    through zembra-start, what the installed zembra command is) or "map"
    (from the moment the window is mapped); those runs give only the keys
    lost."""
    desktop = harness.Desktop(stamp=True)
    app = None
    keys = None
    try:
        app = Program(display, desktop, page_text)
        exe = os.path.realpath(app.exe)
        if typing == "start_quick":
            folder = os.path.dirname(app.exe)
            for name in ("zembra-start", "zembra-ask"):
                os.link(os.path.join(os.path.dirname(os.environ["ZEMBRA_EXE"]), name), os.path.join(folder, name))
            app.exe = os.path.join(folder, "zembra-start")
        t_start = time.monotonic()
        boot_at_start = time.clock_gettime(time.CLOCK_BOOTTIME)
        app.start()
        if typing in ("start", "start_quick"):
            keys = typer(display, LOSS_PHRASE)

        def zembra_pid():
            app.assert_running()
            for child in proc_children(app.proc.pid):
                try:
                    if os.readlink("/proc/%d/exe" % child) == exe:
                        return child
                except OSError:
                    pass
            return None
        pid = harness.poll(zembra_pid, harness.START_BOUND, "the zembra process", cadence=WATCH)
        memory = Memory(pid)
        exec_after = start_seconds_after_boot(pid) - boot_at_start

        def mapped_dialog():
            app.assert_running()
            memory.sample()
            # No window is taken as foreign for good: the pid property is set
            # by a request of its own after the window is made.
            for window in x.top_levels():
                if x.pid_of(window) == pid and x.viewable(window):
                    return window
            return None
        window = harness.poll(mapped_dialog, harness.START_BOUND, "the dialog to be mapped", cadence=WATCH)
        t_mapped = time.monotonic()
        if typing == "map":
            if focus_by_hand:
                x.focus(window)
            keys = typer(display, LOSS_PHRASE)

        def ready():
            app.assert_running()
            memory.sample()
            if x.contains_colour(window, harness.READY_FRESH):
                return True
            if focus_by_hand:
                # With no window manager nothing gives the new window the
                # keyboard; a person would click it.
                x.focus(window)
            return False
        harness.poll(ready, harness.START_BOUND, "the page to be ready for typing", cadence=LOOK)
        t_ready = time.monotonic()

        if keys is not None:
            keys.wait(harness.STEP_BOUND)
            app.type(END)
        else:
            app.type(PHRASE)
        memory.sample()
        t_enter = time.monotonic()
        x.press_return()

        def recorded():
            memory.sample()
            if os.path.exists(desktop.record):
                with open(desktop.record, encoding="utf-8") as f:
                    lines = [json.loads(line) for line in f if line.strip()]
                if lines:
                    return lines
            # The program may end before the browser it started has written,
            # so its end alone says nothing; the bound catches a launch that never came.
            return None
        records = harness.poll(recorded, harness.STEP_BOUND, "the browser to be asked", cadence=WATCH)

        def ended():
            memory.sample()
            return not alive(pid)
        harness.poll(ended, harness.STEP_BOUND, "zembra to end", cadence=WATCH)
        t_end = time.monotonic()
        app.wait_exit()

        if keys is not None:
            return {"loss_" + typing: lost_keys(records[0]["argv"][0])}
        if records[0]["argv"] != ["https://duckduckgo.com/?q=zembra%20bench"]:
            raise RuntimeError("unexpected launch: %r" % records)
        return {
            "exec": exec_after,
            "mapped": t_mapped - t_start,
            "ready": t_ready - t_start,
            "enter_to_browser": records[0]["t"] - t_enter,
            "enter_to_exit": t_end - t_enter,
            "rss_zembra": memory.peak.get("zembra"),
            # Process names in /proc are cut to 15 characters.
            "rss_web": memory.peak.get("WebKitWebProcess"[:15]),
            "rss_network": memory.peak.get("WebKitNetworkProcess"[:15]),
            "pss_cold": memory.peak.get("pss"),
        }
    finally:
        if keys is not None and keys.poll() is None:
            keys.kill()
            keys.wait()
        if app is not None:
            app.stop()
        desktop.remove()


def wait_recorded(desktop, count):
    """The records once there are more than count."""
    def more():
        if os.path.exists(desktop.record):
            with open(desktop.record, encoding="utf-8") as f:
                lines = [json.loads(line) for line in f if line.strip()]
            if len(lines) > count:
                return lines
        return None
    return harness.poll(more, harness.STEP_BOUND, "the browser to be asked", cadence=WATCH)


def handover_run(display, x, page_text):
    """One dialog open on a shared bus, the keyboard elsewhere; a second start
    hands over to it. Gives start -> the open dialog has the keyboard, and
    start -> the second process ended."""
    desktop = harness.Desktop(stamp=True)
    bus = harness.SessionBus()
    app = None
    try:
        app = Program(display, desktop, page_text)
        app.start(bus.address)
        pid = app.proc.pid

        def mapped_dialog():
            app.assert_running()
            for window in x.top_levels():
                if x.pid_of(window) == pid and x.viewable(window):
                    return window
            return None
        window = harness.poll(mapped_dialog, harness.START_BOUND, "the dialog to be mapped", cadence=WATCH)
        harness.poll(lambda: x.contains_colour(window, harness.READY_FRESH) or x.focus(window),
                     harness.START_BOUND, "the page to be ready", cadence=LOOK)
        # Another program takes the keyboard, as the user turned to it.
        other = subprocess.Popen(["xmessage", "-name", "other", "another program"], env=display.env(),
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            found = harness.poll(lambda: display.xdotool("search", "--onlyvisible", "--name", "^other$",
                                                         check=False).split(),
                                 harness.STEP_BOUND, "the other program's window")

            def away():
                x.focus(int(found[0]))
                return not x.has_focus(window)
            harness.poll(away, harness.STEP_BOUND, "the keyboard to leave")
            return handover_measure(x, app, bus, desktop, window)
        finally:
            harness.stop_process(other)
    finally:
        if app is not None:
            app.stop()
        bus.stop()
        desktop.remove()


def handover_measure(x, app, bus, desktop, window):
    """The second start, timed until the open dialog has the keyboard and
    until that start has ended; then the dialog searches and ends."""
    t0 = time.monotonic()
    second = subprocess.Popen(app.command(bus.address), cwd=app.cwd, env=app.environment(bus.address),
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    harness.poll(lambda: x.has_focus(window), harness.STEP_BOUND, "the dialog to have the keyboard",
                 cadence=WATCH / 5)
    t_focus = time.monotonic()
    harness.poll(lambda: second.poll() is not None, harness.STEP_BOUND, "the second start to end",
                 cadence=WATCH / 5)
    t_exit = time.monotonic()
    if second.returncode != 0:
        raise RuntimeError("the second start ended with %s" % second.returncode)
    app.type(PHRASE)
    x.press_return()
    wait_recorded(desktop, 0)
    app.wait_exit()
    return {"handover": t_focus - t0, "handover_exit": t_exit - t0}


def wait_prepared(x, pid, running):
    """Until a hidden window of the process exists (the next dialog, made and
    realized) and neither it nor its WebKit processes have used processor
    time for 150 ms (the page loaded and filled in)."""
    def prepared():
        running()
        return any(x.pid_of(w) == pid and not x.viewable(w) for w in x.top_levels())
    harness.poll(prepared, harness.START_BOUND, "the next dialog to be prepared", cadence=0.01)
    last, quiet_since = None, None
    until = time.monotonic() + harness.STEP_BOUND
    while time.monotonic() < until:
        ticks = [cpu_ticks(p) for p in [pid] + sorted(proc_children(pid))]
        now = time.monotonic()
        if ticks != last:
            last, quiet_since = ticks, now
        elif now - quiet_since >= 0.15:
            return
        time.sleep(0.03)


def cpu_ticks(pid):
    try:
        with open("/proc/%d/stat" % pid, "rb") as f:
            stat = f.read()
    except OSError:
        return None
    fields = stat[stat.rfind(b")") + 2:].split()
    return int(fields[11]) + int(fields[12]) if len(fields) > 12 else None


class executable:
    """ZEMBRA_EXE names another program for a while (the harness links it
    into each run's folder as the program)."""

    def __init__(self, path):
        self.path = path

    def __enter__(self):
        self.before = os.environ["ZEMBRA_EXE"]
        os.environ["ZEMBRA_EXE"] = self.path

    def __exit__(self, *exc):
        os.environ["ZEMBRA_EXE"] = self.before


class Host:
    """zembra --background on a bus and desktop of its own, for several
    requests; with host_key, given HOST_KEY in its profile, for presses of
    that key too."""

    SETTLE = 3.0  # for the next dialog to be prepared (page loaded, members written)

    def __init__(self, display, x, page_text, focus_by_hand, host_key=False):
        self.display, self.x, self.focus_by_hand = display, x, focus_by_hand
        self.desktop = harness.Desktop(stamp=True)
        self.bus = harness.SessionBus()
        if host_key:
            folder = os.path.join(self.desktop.config, "Varnholt Software")
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, "Zembra.conf"), "w", encoding="utf-8") as f:
                f.write("[Settings]\nHotKey=%s\n" % HOST_KEY)
        self.app = self.program(page_text)
        self.env = self.app.environment(self.bus.address)
        self.app.log = open(os.path.join(self.desktop.root, "zembra.log"), "wb")
        self.app.proc = subprocess.Popen(self.command(), cwd=self.app.cwd, env=self.env,
                                         stdin=subprocess.DEVNULL, stdout=self.app.log, stderr=self.app.log,
                                         start_new_session=True)
        self.pid = self.app.proc.pid
        self.requests = 0
        self.settle()
        if host_key:
            self.wait_key_held()

    def program(self, page_text):
        app = Program(self.display, self.desktop, page_text)
        for name in ("zembra-start", "zembra-ask"):
            os.link(os.path.join(os.path.dirname(os.environ["ZEMBRA_EXE"]), name), os.path.join(app.folder, name))
        return app

    def command(self):
        return [self.app.exe, "--background"]

    def wait_key_held(self):
        """Until the host holds its key: a grab of ours on the root window is
        refused. Probed only once the host has settled, so that the probe's
        own grab cannot come in the way of the host's at its start."""
        x = self.x
        modifiers = xwatch.CONTROL_MASK | x.modifier_of(xwatch.XK_ALT_L)
        harness.poll(lambda: self.app.assert_running() or x.key_held_elsewhere(xwatch.XK_SPACE, modifiers),
                     10.0, "%s to hold %s (a build whose host has no key?)" % (
                         os.path.basename(self.command()[0]), HOST_KEY), cadence=0.1)

    def settle(self):
        harness.poll(lambda: self.app.assert_running() or any(
            comm(c).startswith("WebKitWebProc") for c in proc_children(self.pid)),
            harness.START_BOUND, "the host's web process")
        time.sleep(self.SETTLE)

    def idle_pss(self):
        return pss_of_tree(self.pid)

    def caller(self, name):
        if name == "start":
            # What bin/zembra is once installed: the quick start, GIO only.
            return [os.path.join(os.path.dirname(self.app.exe), "zembra-start")]
        return [self.app.exe]

    def wait_shown(self, watch=WATCH / 5, look=LOOK / 5, meanwhile=lambda: None):
        """Waits for this host's dialog to be mapped (the X server asked every
        watch seconds), then ready for typing (its pixels looked at every
        look seconds); gives the window and when each came. meanwhile runs
        at each ask and look."""
        x = self.x

        def mapped_dialog():
            meanwhile()
            self.app.assert_running()
            for window in x.top_levels():
                if x.pid_of(window) == self.pid and x.viewable(window):
                    return window
            return None
        window = harness.poll(mapped_dialog, harness.START_BOUND, "the dialog to be mapped", cadence=watch)
        t_mapped = time.monotonic()

        def ready():
            meanwhile()
            if x.contains_colour(window, harness.READY_FRESH):
                return True
            if self.focus_by_hand:
                x.focus(window)
            return False
        harness.poll(ready, harness.START_BOUND, "the page to be ready for typing", cadence=look)
        return window, t_mapped, time.monotonic()

    def request(self, typing, caller="start"):
        """Asks for the dialog as a plain zembra does (caller "start": the quick
        start that bin/zembra is; "full": the full program itself);
        with typing, types LOSS_PHRASE from the moment of the request and
        gives the keys lost."""
        x = self.x
        idle = self.idle_pss()
        t0 = time.monotonic()
        client = subprocess.Popen(self.caller(caller), cwd=self.app.cwd, env=self.env, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        keys = typer(self.display, LOSS_PHRASE) if typing else None
        t_exit = None

        def client_ended():
            nonlocal t_exit
            if t_exit is None and client.poll() is not None:
                t_exit = time.monotonic()
        window, t_mapped, t_ready = self.wait_shown(meanwhile=client_ended)
        client.wait(harness.STEP_BOUND)
        if t_exit is None:
            t_exit = time.monotonic()
        if client.returncode != 0:
            raise RuntimeError("the asking zembra ended with %s" % client.returncode)
        if keys is not None:
            keys.wait(harness.STEP_BOUND)
            self.app.type(END)
        else:
            self.app.type(PHRASE)
        x.press_return()
        records = wait_recorded(self.desktop, self.requests)
        self.requests += 1
        url = records[-1]["argv"][0]
        harness.poll(lambda: not x.viewable(window), harness.STEP_BOUND, "the dialog to go")
        self.settle()
        if keys is not None:
            return {"host_loss": lost_keys(url)}
        if url != "https://duckduckgo.com/?q=zembra%20bench":
            raise RuntimeError("unexpected launch: %r" % url)
        if caller != "start":
            return {"full_mapped": t_mapped - t0, "full_ready": t_ready - t0, "full_client_exit": t_exit - t0}
        return {"host_mapped": t_mapped - t0, "host_ready": t_ready - t0, "host_client_exit": t_exit - t0,
                "pss_host_idle": idle}

    def press_key(self, typing):
        """Presses the host's key through XTEST; gives press -> dialog mapped
        and -> ready for typing, then closes the dialog with Escape. With
        typing, types LOSS_PHRASE from the press and, once ready, END and
        Return, and gives the keys lost instead. Either way it then waits
        for the next dialog to be prepared, and at least SETTLE seconds."""
        x = self.x
        t0 = time.monotonic()
        x.press_keys(HOST_KEY_PRESS)
        keys = typer(self.display, LOSS_PHRASE) if typing else None
        try:
            window, t_mapped, t_ready = self.wait_shown()
            if keys is not None:
                keys.wait(harness.STEP_BOUND)
                self.app.type(END)
                x.press_return()
                records = wait_recorded(self.desktop, self.requests)
                self.requests += 1
                result = {"key_loss": lost_keys(records[-1]["argv"][0])}
            else:
                x.press_keys((XK_ESCAPE,))
                result = {"key_mapped": t_mapped - t0, "key_ready": t_ready - t0}
            harness.poll(lambda: not x.viewable(window), harness.STEP_BOUND, "the dialog to go")
            t_gone = time.monotonic()
        finally:
            if keys is not None and keys.poll() is None:
                keys.kill()
                keys.wait()
        # As long a pause as a request's (settle()), and never before the
        # next dialog is prepared.
        wait_prepared(x, self.pid, self.app.assert_running)
        time.sleep(max(0.0, t_gone + self.SETTLE - time.monotonic()))
        return result

    def press_keys(self, presses):
        """presses timed showings by the host's key and one typed from the
        press; gives the figures as lists."""
        out = {"key_mapped": [], "key_ready": [], "key_loss": []}
        for typing in [False] * presses + [True]:
            for key, value in self.press_key(typing).items():
                out[key].append(value)
        return out

    def stop(self):
        self.app.stop()
        self.bus.stop()
        self.desktop.remove()


class BareResident(Host):
    """The bare program with --resident on a bus and desktop of its own: a
    hidden window with the page loaded that HOST_KEY shows. Only pressed,
    never asked."""

    def __init__(self, display, x, page_text, focus_by_hand, exe):
        self.exe = exe
        super().__init__(display, x, page_text, focus_by_hand, host_key=True)

    def program(self, page_text):
        with executable(self.exe):
            return Program(self.display, self.desktop, page_text)

    def command(self):
        return [self.app.exe, "--resident"]


def recorder_start_cost(runs):
    """How long the recording browser itself takes from exec to its time stamp."""
    desktop = harness.Desktop(stamp=True)
    try:
        costs = []
        for _ in range(runs):
            if os.path.exists(desktop.record):
                os.remove(desktop.record)
            t0 = time.monotonic()
            subprocess.run([os.path.join(desktop.bin, "web-browser"), "x"], check=True)
            with open(desktop.record, encoding="utf-8") as f:
                costs.append(json.loads(f.readline())["t"] - t0)
        return costs
    finally:
        desktop.remove()


def program_start_cost(exe, runs):
    """How long the program takes to load, answer --version and end: what
    every start pays before it can ask anything (its libraries' loading)."""
    costs = []
    for _ in range(runs):
        t0 = time.monotonic()
        subprocess.run([exe, "--version"], stdout=subprocess.DEVNULL, check=False)
        costs.append(time.monotonic() - t0)
    return costs


METRICS = [
    ("mapped", "start -> dialog window mapped", "ms"),
    ("ready", "start -> page ready for typing", "ms"),
    ("enter_to_browser", "Enter -> browser invoked", "ms"),
    ("enter_to_exit", "Enter -> zembra ended", "ms"),
    ("mapped_engines", "... mapped, with the --engines page", "ms"),
    ("ready_engines", "... ready, with the --engines page", "ms"),
    ("enter_to_browser_engines", "... Enter -> browser, --engines page", "ms"),
    ("enter_to_exit_engines", "... Enter -> ended, --engines page", "ms"),
    ("pss_cold_engines", "... peak PSS, with the --engines page", "MiB"),
    ("exec", "start -> zembra exec'd (bus start)", "ms"),
    ("recorder", "recorder's own start (in Enter ->)", "ms"),
    ("loss_map", "keys lost of 11, typed from the map", "keys"),
    ("loss_start", "keys lost of 11, typed from the start", "keys"),
    ("loss_start_quick", "... from the start of zembra-start", "keys"),
    ("handover", "2nd start -> open dialog has keyboard", "ms"),
    ("handover_exit", "2nd start -> 2nd process ended", "ms"),
    ("host_mapped", "zembra asks host -> dialog mapped", "ms"),
    ("host_ready", "zembra asks host -> ready for typing", "ms"),
    ("host_client_exit", "zembra asks host -> that zembra ended", "ms"),
    ("full_mapped", "full program asks -> dialog mapped", "ms"),
    ("full_ready", "full program asks -> ready for typing", "ms"),
    ("full_client_exit", "full program asks -> it ended", "ms"),
    ("client_start", "full program --version, exec to exit", "ms"),
    ("host_loss", "keys lost of 11, typed from the ask", "keys"),
    ("key_mapped", "host's key (XTEST) -> dialog mapped", "ms"),
    ("key_ready", "host's key -> ready for typing", "ms"),
    ("key_loss", "keys lost of 11, typed from the press", "keys"),
    ("pss_cold", "peak PSS zembra+WebKit, cold start", "MiB"),
    ("pss_host_idle", "idle PSS host+WebKit (--background)", "MiB"),
    ("rss_zembra", "peak RSS zembra (VmHWM)", "MiB"),
    ("rss_web", "peak RSS WebKitWebProcess", "MiB"),
    ("rss_network", "peak RSS WebKitNetworkProcess", "MiB"),
]


def table(samples, runs, bare=None):
    """One row per metric: median, minimum and maximum; with bare (the bare
    program's samples from the same rounds), its median and zembra's median
    as a multiple of it."""
    extra = "%9s %9s" % ("bare", "x bare") if bare else ""
    lines = ["%-38s %9s %9s %9s %s  %s" % ("metric (%d runs)" % runs, "median", "min", "max", extra, "unit")]
    for key, label, unit in METRICS:
        values = [v for v in samples.get(key, []) if v is not None]
        scale = {"ms": 1000.0, "MiB": 1.0 / 1024.0}.get(unit, 1.0)
        theirs = [v for v in (bare or {}).get(key, []) if v is not None]
        if not values:
            lines.append("%-38s %9s %9s %9s %s  %s" % (label, "n/a", "n/a", "n/a", "%19s" % "" if bare else "", unit))
            continue
        med, lo, hi = (f(values) * scale for f in (statistics.median, min, max))
        column = ""
        if bare:
            if theirs:
                their_med = statistics.median(theirs) * scale
                # A ratio of counts of lost keys says nothing.
                ratio = "%9.2f" % (med / their_med if their_med else float("nan")) if unit != "keys" else "%9s" % ""
                column = "%9.1f %s" % (their_med, ratio)
            else:
                column = "%19s" % ""
        lines.append("%-38s %9.1f %9.1f %9.1f %s  %s" % (label, med, lo, hi, column, unit))
    return "\n".join(lines)


def gathered(runs):
    """Each metric's samples over the runs; a run gives one value of a
    metric, or a list of them (the presses of a host's key)."""
    samples = {}
    for run in runs:
        for key, value in run.items():
            samples.setdefault(key, []).extend(value if isinstance(value, list) else [value])
    return samples


def progress(figures):
    def shown(v):
        return "%.0f" % (v * 1000) if isinstance(v, float) else str(v)
    return ", ".join("%s %s" % (k, "/".join(shown(e) for e in v) if isinstance(v, list) else shown(v))
                     for k, v in sorted(figures.items()) if v is not None)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir", help="build folder holding zembra and Zembra.xml")
    parser.add_argument("-n", "--runs", type=int, default=10, help="measured runs (default 10)")
    parser.add_argument("--warmup", type=int, default=1,
                        help="runs made first and not counted (default 1)")
    parser.add_argument("--no-wm", action="store_true",
                        help="no window manager; the bench gives the dialog the focus itself")
    parser.add_argument("--json", metavar="FILE", help="also write every run's numbers here")
    parser.add_argument("--timed-only", action="store_true",
                        help="only the timed cold runs: no keystroke loss, hand-over or resident host runs")
    parser.add_argument("--bare", metavar="FILE",
                        help="in each round, time this bare program's start right after zembra's, with the "
                             "same page, and show it beside zembra's figures (bench/bare/build.sh <build-dir>)")
    parser.add_argument("--program", metavar="FILE",
                        help="measure this program in zembra's place, with the build's page beside it "
                             "(the bare GTK+WebKit program: bench/bare/build.sh <build-dir>)")
    parser.add_argument("--host-key", action="store_true",
                        help="in each round, also press the key of the whole desktop that the host is given ("
                             + HOST_KEY + ") and, with --bare, the bare program's with --resident, in turn: "
                             "press -> mapped / ready, keys lost typed from the press")
    parser.add_argument("--presses", type=int, default=5,
                        help="with --host-key, timed presses per program and round (default 5), and one typed")
    parser.add_argument("--bang", action="store_true",
                        help="type the phrase with a bang of the first engine at its end (%r), which opens the "
                             "same address: what resolving a bang costs" % (PHRASE + " !dd"))
    parser.add_argument("--engines", type=int, metavar="N",
                        help="also, each round, the cold start with the build's page and N engines added as "
                             "Import Engines adds them, each with a 32-pixel PNG icon (tests/e2e/many_engines.py): "
                             "its figures in the rows marked --engines, beside the build's page's")
    parser.add_argument("--host-only", action="store_true",
                        help="only the resident host's runs (and --host-key's): no cold starts, no hand-over")
    parser.add_argument("--soak", type=int, metavar="N",
                        help="instead of the rounds above: N showings through one resident host, with its "
                             "threads, descriptors and memory after every block (see --block)")
    parser.add_argument("--block", type=int, default=25, help="showings per block of --soak (default 25)")
    args = parser.parse_args()
    if args.bang:
        globals()["PHRASE"] = PHRASE + " !dd"
    if args.program and (args.host_key or args.host_only):
        parser.error("--program measures no host: drop --host-key and --host-only")
    if args.timed_only and args.host_only:
        parser.error("--timed-only and --host-only leave nothing to run")

    page = os.path.join(os.path.abspath(args.build_dir), "Zembra.xml")
    exe = os.path.abspath(args.program) if args.program else os.path.join(os.path.dirname(page), "zembra")
    for path in (exe, page) + ((os.path.abspath(args.bare),) if args.bare else ()):
        if not os.path.isfile(path):
            sys.exit("missing %s: build the zembra target first" % path)
    os.environ["ZEMBRA_EXE"] = exe
    with open(page, encoding="utf-8") as f:
        page_text = f.read()
    engines_text = None
    if args.engines:
        import many_engines
        engines_text = many_engines.page(page_text, args.engines)

    display = harness.Display(window_manager=not args.no_wm).start()
    x = XConnection(display.name)
    if args.soak:
        import soak
        try:
            print("program: %s; window manager: %s; %d cores; %d showings, figures of the host every %d" % (
                os.path.basename(exe), "none" if args.no_wm else "openbox", os.cpu_count(), args.soak, args.block))
            rows = soak.run(display, x, page_text, args.soak, args.block, focus_by_hand=args.no_wm)
        finally:
            x.close()
            display.stop()
        if args.json:
            with open(args.json, "w", encoding="utf-8") as f:
                json.dump({"soak": rows}, f, indent=1)
        return
    runs = []
    bare_runs = []
    host = None
    # The bare program has no second start to hand over to and no host.
    zembra = not args.program
    try:
        for i in range(args.warmup + args.runs):
            counted = i >= args.warmup
            result, theirs = {}, {}
            if not args.host_only:
                result = one_run(display, x, page_text, focus_by_hand=args.no_wm)
                if args.bare:
                    # Straight after zembra's, so that both meet the machine alike.
                    with executable(os.path.abspath(args.bare)):
                        theirs = one_run(display, x, page_text, focus_by_hand=args.no_wm)
                if engines_text is not None:
                    many = one_run(display, x, engines_text, focus_by_hand=args.no_wm)
                    for key in ("mapped", "ready", "enter_to_browser", "enter_to_exit", "pss_cold"):
                        result[key + "_engines"] = many[key]
            if not args.timed_only:
                if not args.host_only:
                    for typing in ("map", "start") + (("start_quick",) if zembra else ()):
                        result.update(one_run(display, x, page_text, focus_by_hand=args.no_wm, typing=typing))
                if zembra:
                    if not args.host_only:
                        result.update(handover_run(display, x, page_text))
                    # One resident program at a time: the key is held by one
                    # client only. The two take turns at going first.
                    residents = ["zembra"] + (["bare"] if args.host_key and args.bare else [])
                    if i % 2:
                        residents.reverse()
                    for which in residents:
                        if which == "bare":
                            host = BareResident(display, x, page_text, args.no_wm, os.path.abspath(args.bare))
                            theirs.update(host.press_keys(args.presses))
                        else:
                            # A host of its own each round, started once the
                            # cold runs are over: a host running beside them
                            # would share the libraries' pages with them and
                            # halve their PSS.
                            host = Host(display, x, page_text, focus_by_hand=args.no_wm, host_key=args.host_key)
                            result.update(host.request(typing=False))
                            result.update(host.request(typing=False, caller="full"))
                            result.update(host.request(typing=True))
                            if args.host_key:
                                result.update(host.press_keys(args.presses))
                        host.stop()
                        host = None
            if counted:
                runs.append(result)
                if theirs:
                    bare_runs.append(theirs)
            for name, figures in (("", result), ("  bare", theirs)):
                if figures:
                    print("%s %2d%s: %s" % ("run   " if counted else "warmup", i + 1, name, progress(figures)),
                          file=sys.stderr, flush=True)
    finally:
        if host is not None:
            host.stop()
        x.close()
        display.stop()

    samples = gathered(runs)
    samples["recorder"] = recorder_start_cost(args.runs)
    if not args.program:
        samples["client_start"] = program_start_cost(exe, args.runs)
    print("program: %s; window manager: %s; %d cores; Xvfb 1024x768x24, software rendering" % (
        os.path.basename(exe), "none" if args.no_wm else "openbox", os.cpu_count()))
    if engines_text is not None:
        print("--engines page: the build's page and %d engines with icons, %d bytes (the build's page %d)" % (
            args.engines, len(engines_text.encode("utf-8")), len(page_text.encode("utf-8"))))
    bare = gathered(bare_runs)
    print(table(samples, len(runs), bare if args.bare else None))
    if args.json:
        with open(args.json, "w", encoding="utf-8") as f:
            json.dump({"runs": runs, "bare_runs": bare_runs, "recorder": samples["recorder"]}, f, indent=1)


if __name__ == "__main__":
    main()
