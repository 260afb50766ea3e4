#!/usr/bin/env python3
"""Cold starts of an installed zembra as one person's session meets them.

Unlike bench.py, which gives every run a fresh HOME and a bus of its own,
this keeps one HOME (used before: its caches stay between runs), one X
display with a window manager and one session bus for the whole series, as
a desktop session has. Each run spawns the installed `zembra`, times the
page painted and ready for typing (the probe's badge, from a probed copy of
the page kept as the user's own page), closes the dialog with Escape and
waits for the program to end; the next run starts `--pause` seconds later.
Optionally the session bus has the accessibility bus and the desktop portal
running (as on a real desktop), or no services to start at all.

    bench/cold_series.py -n 50 --program /usr/bin/zembra --services running
    bench/cold_series.py -n 50 --services none --json runs.json

Prints one line per run to standard error and the summary (median, slowest,
slowest / median) to standard output. Nothing here passes or fails.
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

import harness  # noqa: E402
import xwatch  # noqa: E402
from xwatch import XConnection  # noqa: E402

WATCH = 0.005
LOOK = 0.010
XK_ESCAPE = 0xFF1B

# A session bus that can start nothing: no service folders.
EMPTY_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%s</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


class Session:
    """One display, one session bus, one HOME for every run."""

    def __init__(self, services, page_source, keep_home=None, bus_display=True):
        self.procs = []
        self.display = harness.Display(window_manager=True).start()
        self.root = keep_home or tempfile.mkdtemp(prefix="zembra-session-")
        self.home = os.path.join(self.root, "home")
        self.runtime = os.path.join(self.root, "runtime")
        for d in (self.home, self.runtime):
            os.makedirs(d, exist_ok=True)
        os.chmod(self.runtime, 0o700)
        # The user's own page: the page under test with the probe, beside it.
        folder = os.path.join(self.home, ".config", "Varnholt Software")
        os.makedirs(folder, exist_ok=True)
        with open(page_source, encoding="utf-8") as f:
            text = f.read()
        with open(os.path.join(folder, "Zembra.xml"), "w", encoding="utf-8") as f:
            f.write(harness.probed_page(text))
        shutil.copy(harness.PROBE, os.path.join(folder, "probe.js"))
        self.env = self._environment()
        self.bus_address = self._start_bus(services, bus_display)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        if services == "running":
            self._start_services()

    def _environment(self):
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("XDG_", "DBUS_", "GIO_", "DESKTOP_", "BROWSER", "NO_AT_BRIDGE",
                                    "GTK_", "WEBKIT_", "G_MESSAGES"))}
        env.update({"HOME": self.home, "XDG_RUNTIME_DIR": self.runtime, "DISPLAY": self.display.name,
                    "LANG": "C.UTF-8", "XDG_SESSION_TYPE": "x11"})
        return env

    def _start_bus(self, services, bus_display):
        # A bus started before the display (a systemd user bus whose
        # environment was never given DISPLAY) starts its services without one.
        env = dict(self.env)
        if not bus_display:
            env.pop("DISPLAY", None)
        command = ["dbus-daemon", "--nofork", "--nopidfile", "--print-address=1"]
        if services == "none":
            config = os.path.join(self.root, "bus.conf")
            with open(config, "w") as f:
                f.write(EMPTY_BUS_CONFIG % self.runtime)
            command.append("--config-file=" + config)
        else:
            command.append("--session")
        bus = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=open(os.path.join(self.root, "bus.log"), "ab"))
        self.procs.append(bus)
        address = bus.stdout.readline().decode().strip()
        if not address:
            raise RuntimeError("dbus-daemon named no address")
        return address

    def _start_services(self):
        """The accessibility bus and the desktop portal, started through the
        bus as a desktop's first program starts them, before the series."""
        for name in ("org.a11y.Bus", "org.freedesktop.portal.Desktop"):
            subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                            "/org/freedesktop/DBus", "org.freedesktop.DBus.StartServiceByName",
                            "string:" + name, "uint32:0"], env=self.env, capture_output=True, timeout=60)

    def stop(self, remove=True):
        for proc in reversed(self.procs):
            harness.stop_process(proc)
        self.display.stop()
        if remove:
            shutil.rmtree(self.root, ignore_errors=True)


def one_start(session, x, program, log_path, wrap=()):
    """Spawns the program; gives its times: window mapped, page painted
    (the probe's badge in any colour), ready for typing, ended."""
    log = open(log_path, "wb")
    t0 = time.monotonic()
    proc = subprocess.Popen(list(wrap) + [program], cwd=session.home, env=session.env,
                            stdin=subprocess.DEVNULL, stdout=log, stderr=log, start_new_session=True)
    try:
        def running():
            if proc.poll() is not None:
                raise RuntimeError("zembra ended with %s before it was ready (%s)" % (proc.returncode, log_path))

        def pids():
            found = {proc.pid}
            if wrap:
                # Under strace the program is the tracer's child.
                found.update(harness.child_pids(proc.pid))
            return found

        def mapped():
            running()
            mine = pids()
            for window in x.top_levels():
                if x.pid_of(window) in mine and x.viewable(window):
                    return window
            return None
        window = harness.poll(mapped, harness.START_BOUND, "the dialog to be mapped", cadence=WATCH)
        t_mapped = time.monotonic()
        t_painted = None

        def ready():
            nonlocal t_painted
            running()
            now = time.monotonic()
            is_ready = x.contains_colour(window, harness.READY_FRESH)
            if t_painted is None and (is_ready or x.contains_colour(window, harness.WAITING)):
                t_painted = now
            return is_ready
        harness.poll(ready, harness.START_BOUND, "the page to be ready for typing", cadence=LOOK)
        t_ready = time.monotonic()
        x.press_keys([XK_ESCAPE])
        proc.wait(harness.STEP_BOUND)
        t_end = time.monotonic()
        return {"mapped": t_mapped - t0, "painted": t_painted - t0, "ready": t_ready - t0,
                "ended": t_end - t0, "rc": proc.returncode}
    finally:
        if proc.poll() is None:
            os.killpg(proc.pid, 15)
            proc.wait()
        log.close()


def summary(runs, key):
    values = sorted(r[key] for r in runs)
    median = statistics.median(values)
    return median, values[-1], values[-1] / median


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("-n", type=int, default=50, help="cold starts (default 50)")
    parser.add_argument("--pause", type=float, default=3.0, help="seconds between a run's end and the next start")
    parser.add_argument("--program", default="/usr/bin/zembra", help="the zembra to start (default: the installed one)")
    parser.add_argument("--page", default=None, help="the page to probe (default: the one the installed package ships)")
    parser.add_argument("--services", choices=("activatable", "running", "none"), default="activatable",
                        help="the session bus: a desktop's, starting what is asked for (default); the same "
                             "with the accessibility bus and the portal running from the start; none at all")
    parser.add_argument("--bus-without-display", action="store_true",
                        help="the session bus (and what it starts) has no DISPLAY, as a bus started before the display")
    parser.add_argument("--debug", action="store_true", help="G_MESSAGES_DEBUG=all for each run")
    parser.add_argument("--strace", action="store_true", help="each run under strace -f -tt (slower)")
    parser.add_argument("--monitor", action="store_true",
                        help="dbus-monitor on the session bus for the whole series (bus.monitor in the session folder)")
    parser.add_argument("--logs", default=None, help="folder for each run's output (default: the session's)")
    parser.add_argument("--json", default=None, help="write the runs here")
    args = parser.parse_args()

    page = args.page
    if page is None:
        for candidate in ("/usr/share/zembra/Zembra.xml", "/usr/lib/zembra/Zembra.xml",
                          os.path.join(os.path.dirname(os.path.realpath(args.program)), "Zembra.xml")):
            if os.path.exists(candidate):
                page = candidate
                break
    session = Session(args.services, page, bus_display=not args.bus_without_display)
    logs = args.logs or os.path.join(session.root, "runs")
    os.makedirs(logs, exist_ok=True)
    if args.debug:
        session.env["G_MESSAGES_DEBUG"] = "all"
    if args.monitor:
        session.procs.append(subprocess.Popen(
            ["dbus-monitor", "--session", "--monitor"], env=session.env, stdin=subprocess.DEVNULL,
            stdout=open(os.path.join(session.root, "bus.monitor"), "wb"), stderr=subprocess.STDOUT))
    x = XConnection(session.display.name)
    runs = []
    try:
        for i in range(args.n):
            wrap = ()
            if args.strace:
                wrap = ("strace", "-f", "-tt", "-e", "trace=%process,connect,poll,ppoll,openat",
                        "-o", os.path.join(logs, "strace-%02d" % i))
            run = one_start(session, x, args.program, os.path.join(logs, "run-%02d.log" % i), wrap)
            run["at"] = time.time()
            run["load"] = os.getloadavg()[0]
            runs.append(run)
            print("%2d  mapped %4.0f  painted %4.0f  ready %4.0f  ended %4.0f ms  load %4.1f" % (
                i, run["mapped"] * 1000, run["painted"] * 1000, run["ready"] * 1000, run["ended"] * 1000,
                run["load"]),
                file=sys.stderr, flush=True)
            time.sleep(args.pause)
    finally:
        x.close()
        session.stop(remove=False)
    print("%d cold starts, %.1f s apart, one HOME and one session bus (services %s%s), %s" % (
        len(runs), args.pause, args.services, ", the bus without DISPLAY" if args.bus_without_display else "",
        args.program))
    for key in ("mapped", "painted", "ready"):
        median, slowest, ratio = summary(runs, key)
        print("  start -> %-8s median %5.0f ms  slowest %5.0f ms  slowest/median %.2f" % (
            key, median * 1000, slowest * 1000, ratio))
    print("  session folder (HOME, logs): %s" % session.root)
    if args.json:
        with open(args.json, "w") as f:
            json.dump(runs, f, indent=1)


if __name__ == "__main__":
    main()
