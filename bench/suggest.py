#!/usr/bin/env python3
"""Suggestions as you type: how long from the last key to the list, and
whether having them on changes start -> ready and Enter -> browser.

The default page's first engine suggests from a loopback server of the
bench's own (127.0.0.1, answering at once); the profile says yes for it.
Each round: a cold run with suggestions off and one with them on (the
timed runs of bench.py), then a run that types "zem" at 20 ms a key and
times, from the last key sent, the request reaching the server, the answer
taken by the program (its debug log) and the list drawn under the phrase
box (the window's pixels there, read every 5 ms). Measures only. See
README.md.

    bench/suggest.py <build-dir> [-n RUNS]
"""

import argparse
import configparser
import datetime
import os
import re
import statistics
import sys
import time
import ctypes

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests", "e2e"))

import bench  # noqa: E402
import harness  # noqa: E402
import suggestion_server  # noqa: E402
import xwatch  # noqa: E402

MARK = (0xFE, 0x01, 0xFD)
DDG_SUGGEST = 'data-suggest="https://duckduckgo.com/ac/?type=list&amp;q="'


def three_suggestions(phrase):
    return [phrase + " one", phrase + " two", phrase + " three"]


def consenting_desktop(on):
    """harness.Desktop whose profile has suggestions on (or off) and a yes
    for the loopback host; with the system's settings schemas, which the
    network library reads."""
    class Desktop(harness.Desktop):
        def __init__(self, *args, **kw):
            super().__init__(*args, **kw)
            folder = os.path.join(self.config, "Varnholt Software")
            os.makedirs(folder, exist_ok=True)
            profile = configparser.ConfigParser(interpolation=None)
            profile.optionxform = str
            profile["Settings"] = {"Suggestions": "1" if on else "0"}
            profile["Suggestions"] = {"127.0.0.1": "yes"}
            with open(os.path.join(folder, "Zembra.conf"), "w") as f:
                profile.write(f, space_around_delimiters=False)

        def env(self):
            return dict(super().env(), GSETTINGS_SCHEMA_DIR="/usr/share/glib-2.0/schemas")
    return Desktop


def region_below_mark(x, window):
    """The bytes of the window's pixels in a band under the marked phrase
    box (None while the mark is not found)."""
    attrs = x.attributes(window)
    if attrs is None or attrs.map_state != xwatch.IS_VIEWABLE:
        return None
    image = xwatch._x11.XGetImage(x.dpy, window, 0, 0, attrs.width, attrs.height, xwatch.ALL_PLANES.value,
                                  xwatch.Z_PIXMAP)
    if not image:
        return None
    try:
        img = image.contents
        stride = img.bytes_per_line
        data = ctypes.string_at(img.data, stride * img.height)
    finally:
        xwatch._x11.XDestroyImage(image)
    pattern = bytes((MARK[2], MARK[1], MARK[0]))
    at, bottom, left, right = data.find(pattern), None, None, None
    while at != -1:
        if at % 4 == 0:
            bottom = at // stride
            column = (at % stride) // 4
            left = column if left is None else min(left, column)
            right = column if right is None else max(right, column)
        at = data.find(pattern, at + 1)
    if bottom is None:
        return None
    # Under the box, as wide as it is: where the list opens.
    rows = range(bottom + 6, min(bottom + 40, attrs.height))
    return b"".join(data[r * stride + left * 4:r * stride + right * 4] for r in rows)


def listed(before, now):
    """Whether a list stands where there was none: many pixels changed."""
    return now is not None and sum(a != b for a, b in zip(before, now)) > 300


def debug_time(line):
    """The wall-clock time of a GLib debug line ("...: HH:MM:SS.mmm: ...")."""
    m = re.search(r"DEBUG: (\d\d):(\d\d):(\d\d)\.(\d\d\d):", line)
    if not m:
        return None
    now = datetime.datetime.now()
    t = now.replace(hour=int(m.group(1)), minute=int(m.group(2)), second=int(m.group(3)),
                    microsecond=int(m.group(4)) * 1000)
    return t.timestamp()


def typing_run(display, x, page_text, server):
    desktop = consenting_desktop(True)(stamp=True)
    app = bench.Program(display, desktop, page_text, marks=("#p",), env={"G_MESSAGES_DEBUG": "zembra"})
    try:
        app.start()
        window = harness.poll(lambda: app.assert_running() or next(
            (w for w in x.top_levels() if x.pid_of(w) and x.viewable(w) and x.contains_colour(w, harness.READY_FRESH)),
            None), harness.START_BOUND, "the ready dialog", cadence=bench.LOOK)
        x.focus(window)
        before = harness.poll(lambda: region_below_mark(x, window), harness.STEP_BOUND, "the marked box")
        sent = len(server.requests)
        app.display.bind_keysyms("zem")
        app.display.xdotool("type", "--delay", 20, "--", "zem")
        t_key, wall_key = time.monotonic(), time.time()
        harness.poll(lambda: listed(before, region_below_mark(x, window)), harness.STEP_BOUND,
                     "the list", cadence=bench.WATCH)
        t_list = time.monotonic()
        harness.poll(lambda: len(server.requests) > sent, harness.STEP_BOUND, "the request")
        t_request = server.requests[sent]["at"]
        taken = harness.poll(lambda: next((line for line in app.output().splitlines()
                                           if "3 suggestions from 127.0.0.1" in line), None),
                             harness.STEP_BOUND, "the answer taken")
        return {"key_to_request": t_request - t_key, "key_to_answer": debug_time(taken) - wall_key,
                "key_to_list": t_list - t_key, "requests": len(server.requests) - sent}
    finally:
        app.stop()
        desktop.remove()


def shown(values):
    values = [v for v in values if v is not None]
    if not values:
        return "-"
    return "%7.1f %7.1f %7.1f" % (statistics.median(values) * 1000, min(values) * 1000, max(values) * 1000)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir")
    parser.add_argument("-n", "--runs", type=int, default=5)
    args = parser.parse_args()
    page = os.path.join(os.path.abspath(args.build_dir), "Zembra.xml")
    os.environ["ZEMBRA_EXE"] = os.path.join(os.path.dirname(page), "zembra")
    server = suggestion_server.SuggestionServer("127.0.0.1", three_suggestions)
    with open(page, encoding="utf-8") as f:
        text = f.read()
    if DDG_SUGGEST not in text:
        sys.exit("the page's first engine has no suggestion address to point at the loopback")
    page_text = text.replace(DDG_SUGGEST, 'data-suggest="http://127.0.0.1:%d/s?q="' % server.port)
    display = harness.Display(window_manager=True).start()
    x = xwatch.XConnection(display.name)
    rows = {}
    try:
        for i in range(args.runs + 1):
            result = {}
            for on in (False, True):
                bench.harness.Desktop = consenting_desktop(on)
                figures = bench.one_run(display, x, page_text, focus_by_hand=False)
                for key in ("ready", "enter_to_browser"):
                    result["%s_%s" % (key, "on" if on else "off")] = figures[key]
            result.update(typing_run(display, x, page_text, server))
            print("%s %d: %s" % ("run" if i else "warmup", i, {k: round(v, 4) for k, v in result.items()}),
                  file=sys.stderr, flush=True)
            if i:
                for k, v in result.items():
                    rows.setdefault(k, []).append(v)
    finally:
        x.close()
        display.stop()
        server.stop()
    print("%d runs; ms: median, min, max" % args.runs)
    for key, label in (("ready_off", "start -> ready, suggestions off"), ("ready_on", "start -> ready, suggestions on"),
                       ("enter_to_browser_off", "Enter -> browser, off"), ("enter_to_browser_on", "Enter -> browser, on"),
                       ("key_to_request", "last key -> request at the server"),
                       ("key_to_answer", "last key -> answer taken (debug log, ms clock)"),
                       ("key_to_list", "last key -> list drawn")):
        print("%-48s %s" % (label, shown(rows.get(key, []))))
    print("%-48s %s" % ("requests for \"zem\" typed at 20 ms a key", sorted(set(rows.get("requests", [])))))


if __name__ == "__main__":
    main()
