#!/usr/bin/env python3
"""Press -> dialog focused on GNOME's compositor: mutter headless on Wayland,
a native Wayland window focused before (as a person's editor or terminal),
and `zembra` run as the desktop runs it. Measures how long after the run the
dialog (an X11 client of XWayland) has the keyboard, cold, through the
resident host, and on a second start with the dialog open; each run then
types a phrase and Enter through mutter's RemoteDesktop and checks the
search. Measurements only.

    tests/e2e/private_tmp.sh python3 bench/mutter_focus.py <build-dir> [-n RUNS] [--json FILE]

(private_tmp.sh gives mutter a /tmp of its own for its XWayland display.)"""

import argparse
import ctypes
import json
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))


class Focus:
    """XGetInputFocus on one connection, without a process per look."""

    def __init__(self, display):
        x = self.x = ctypes.CDLL("libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int)]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        os.environ["XAUTHORITY"] = display.xauthority
        self.display = x.XOpenDisplay(display.name.encode())
        assert self.display, "cannot open " + display.name

    def window(self):
        focus, revert = ctypes.c_ulong(), ctypes.c_int()
        self.x.XGetInputFocus(self.display, ctypes.byref(focus), ctypes.byref(revert))
        return focus.value


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("-n", type=int, default=10)
    parser.add_argument("--json")
    args = parser.parse_args()
    os.environ["ZEMBRA_EXE"] = os.path.join(os.path.abspath(args.build), "zembra")
    os.environ.setdefault("ZEMBRA_APP_ID", "org.varnholt.Zembra")
    from harness import STEP_BOUND, WAITING, Desktop, poll
    from mutter_session import Mutter, WaylandRecorder, why_mutter_cannot_run
    from resident_host import DDG
    from test_mutter import MutterZembra

    reason = why_mutter_cannot_run()
    if reason:
        sys.exit("mutter cannot run: " + reason)
    mutter = Mutter().start()
    focus = Focus(mutter.x)
    figures = {"cold": [], "host": [], "second": []}

    def timed(app, run):
        """Runs zembra-start; the seconds until a window of the program has the focus."""
        recorder = WaylandRecorder(mutter, app.desktop.root)
        try:
            before = focus.window()
            t0 = time.monotonic()
            proc = app.run_start() if run is None else run()
            seen = set()
            while time.monotonic() - t0 < STEP_BOUND:
                at = focus.window()
                if at not in (before, 0, 1) and at not in seen:
                    if at in app.windows():
                        elapsed = time.monotonic() - t0
                        app.window = at
                        break
                    seen.add(at)
                time.sleep(0.001)
            else:
                raise AssertionError("the dialog never had the focus")
            typed = recorder.typed()
            if typed:
                raise AssertionError("keys went astray: %r" % typed)
            return elapsed, proc
        finally:
            recorder.stop()

    try:
        for i in range(args.n):
            # Cold: no Zembra runs.
            desktop = Desktop()
            app = MutterZembra(mutter, desktop)
            elapsed, proc = timed(app, None)
            figures["cold"].append(elapsed)
            # Second start, while that dialog is open and ready, as a
            # person sees it.
            first = proc
            app.proc = first
            poll(lambda: app.badge()[0] not in (None, WAITING), STEP_BOUND, "the page to be ready")
            elapsed, second = timed(app, None)
            figures["second"].append(elapsed)
            try:
                second.wait(STEP_BOUND)
            except subprocess.TimeoutExpired:
                raise AssertionError("the second start did not end:\n" + app.output())
            app.proc = first
            mutter.type_keys("bench\n", 0.02)
            first.wait(STEP_BOUND)
            assert desktop.records()[-1]["argv"] == [DDG + "bench"], desktop.records()
            app.stop()
            desktop.remove()
            # Through the resident host.
            desktop = Desktop()
            app = MutterZembra(mutter, desktop)
            app.start_host(mutter.bus)
            app.wait_host_answers()
            host = app.proc
            elapsed, start = timed(app, lambda: subprocess.Popen(
                [app.start_exe], cwd=app.cwd, env=app.environment(), stdin=subprocess.DEVNULL,
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            figures["host"].append(elapsed)
            mutter.type_keys("bench\n", 0.02)
            start.wait(STEP_BOUND)
            poll(desktop.records, STEP_BOUND, "the search")
            app.proc = host
            app.stop()
            desktop.remove()
            print("run %d: cold %.0f ms, second %.0f ms, host %.0f ms" % (
                i + 1, figures["cold"][-1] * 1000, figures["second"][-1] * 1000, figures["host"][-1] * 1000),
                file=sys.stderr)
    finally:
        mutter.stop()
    print("| press -> dialog focused (mutter 43, Wayland) | median ms | min | max |")
    print("| --- | --- | --- | --- |")
    for name, values in figures.items():
        ms = [v * 1000 for v in values]
        print("| %s | %.0f | %.0f | %.0f |" % (name, statistics.median(ms), min(ms), max(ms)))
    if args.json:
        with open(args.json, "w") as f:
            json.dump(figures, f, indent=1)


if __name__ == "__main__":
    main()
