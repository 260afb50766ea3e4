#!/usr/bin/env python3
"""How fast Zembra starts and launches a search, and how much memory it takes.

Runs the built program N times in a private X server with the e2e harness's
temporary desktop (fresh HOME, the recording browser as the default for web
links), and prints the median, minimum and maximum of each metric. Nothing
here passes or fails on a time: it measures and reports. See README.md.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests", "e2e"))

import harness  # noqa: E402
from xwatch import XConnection  # noqa: E402

WATCH = 0.005      # cadence of the map and memory watch
LOOK = 0.010       # cadence of the look for the ready badge
PHRASE = "zembra bench"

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

    def __init__(self, pid):
        self.pid = pid
        self.peak = {"zembra": None}
        self.helpers = {}

    def sample(self):
        self._keep("zembra", hwm_kib(self.pid))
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


def one_run(display, x, page_text, focus_by_hand):
    desktop = harness.Desktop(stamp=True)
    app = None
    try:
        app = Program(display, desktop, page_text)
        t_start = time.monotonic()
        boot_at_start = time.clock_gettime(time.CLOCK_BOOTTIME)
        app.start()

        exe = os.path.realpath(app.exe)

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
        }
    finally:
        if app is not None:
            app.stop()
        desktop.remove()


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


METRICS = [
    ("mapped", "start -> dialog window mapped", "ms"),
    ("ready", "start -> page ready for typing", "ms"),
    ("enter_to_browser", "Enter -> browser invoked", "ms"),
    ("enter_to_exit", "Enter -> zembra ended", "ms"),
    ("exec", "start -> zembra exec'd (bus start)", "ms"),
    ("recorder", "recorder's own start (in Enter ->)", "ms"),
    ("rss_zembra", "peak RSS zembra (VmHWM)", "MiB"),
    ("rss_web", "peak RSS WebKitWebProcess", "MiB"),
    ("rss_network", "peak RSS WebKitNetworkProcess", "MiB"),
]


def table(samples, runs):
    lines = ["%-38s %9s %9s %9s  %s" % ("metric (%d runs)" % runs, "median", "min", "max", "unit")]
    for key, label, unit in METRICS:
        values = [v for v in samples.get(key, []) if v is not None]
        if not values:
            lines.append("%-38s %9s %9s %9s  %s" % (label, "n/a", "n/a", "n/a", unit))
            continue
        scale = 1000.0 if unit == "ms" else 1.0 / 1024.0
        med, lo, hi = (f(values) * scale for f in (statistics.median, min, max))
        lines.append("%-38s %9.1f %9.1f %9.1f  %s" % (label, med, lo, hi, unit))
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir", help="build folder holding zembra and Zembra.xml")
    parser.add_argument("-n", "--runs", type=int, default=10, help="measured runs (default 10)")
    parser.add_argument("--warmup", type=int, default=1,
                        help="runs made first and not counted (default 1)")
    parser.add_argument("--no-wm", action="store_true",
                        help="no window manager; the bench gives the dialog the focus itself")
    parser.add_argument("--json", metavar="FILE", help="also write every run's numbers here")
    parser.add_argument("--program", metavar="FILE",
                        help="measure this program in zembra's place, with the build's page beside it "
                             "(the bare GTK+WebKit program: bench/bare/build.sh <build-dir>)")
    args = parser.parse_args()

    page = os.path.join(os.path.abspath(args.build_dir), "Zembra.xml")
    exe = os.path.abspath(args.program) if args.program else os.path.join(os.path.dirname(page), "zembra")
    for path in (exe, page):
        if not os.path.isfile(path):
            sys.exit("missing %s: build the zembra target first" % path)
    os.environ["ZEMBRA_EXE"] = exe
    with open(page, encoding="utf-8") as f:
        page_text = f.read()

    display = harness.Display(window_manager=not args.no_wm).start()
    x = XConnection(display.name)
    runs = []
    try:
        for i in range(args.warmup + args.runs):
            result = one_run(display, x, page_text, focus_by_hand=args.no_wm)
            counted = i >= args.warmup
            if counted:
                runs.append(result)
            print("%s %2d: mapped %.0f ms, ready %.0f ms, Enter->browser %.0f ms, zembra %s KiB" % (
                "run   " if counted else "warmup", i + 1, result["mapped"] * 1000,
                result["ready"] * 1000, result["enter_to_browser"] * 1000, result["rss_zembra"]),
                file=sys.stderr, flush=True)
    finally:
        x.close()
        display.stop()

    samples = {key: [r[key] for r in runs] for key in runs[0]}
    samples["recorder"] = recorder_start_cost(args.runs)
    print("program: %s; window manager: %s; %d cores; Xvfb 1024x768x24, software rendering" % (
        os.path.basename(exe), "none" if args.no_wm else "openbox", os.cpu_count()))
    print(table(samples, len(runs)))
    if args.json:
        with open(args.json, "w", encoding="utf-8") as f:
            json.dump({"runs": runs, "recorder": samples["recorder"]}, f, indent=1)


if __name__ == "__main__":
    main()
