"""The resident host over many showings: what it holds (threads, descriptors,
memory) and how fast it shows, block after block.

One `zembra --background` on a bus and desktop of its own; each showing asks
it through `zembra-start` (the installed `zembra`), waits for the dialog to be
mapped and ready, types a few letters and Escape (every tenth showing a
search with Return instead, checked against the recorder), waits for the
dialog to go and for the next one to be prepared. After every block the
host's figures are read from /proc. Measurements only: nothing passes or
fails on them. See README.md.
"""

import collections
import os
import statistics
import subprocess
import sys
import time
import urllib.parse

import bench
import harness

SEARCH_EVERY = 10
BASE = 10  # the showings after which the growth is counted from
IDLE = 16.0  # s: longer than GLib's thread pools (15 s) and JavaScriptCore's helpers (10 s) wait for work
LETTERS = "zem"


def proc_read(pid, name):
    try:
        with open("/proc/%d/%s" % (pid, name), encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError:
        return ""


def descriptor_targets(pid):
    """What the host's open descriptors name (files, sockets, pipes...)."""
    targets = []
    for fd in os.listdir("/proc/%d/fd" % pid):
        try:
            targets.append(os.readlink("/proc/%d/fd/%s" % (pid, fd)))
        except OSError:
            pass
    return targets


def kinds(targets):
    """Descriptor targets without their inode numbers: socket:[123] -> socket."""
    return collections.Counter(t.split(":[")[0] for t in targets)


def thread_names(pid):
    """The host's threads by name (pool workers share one)."""
    return collections.Counter(proc_read(pid, "task/%s/comm" % t).strip()
                               for t in os.listdir("/proc/%d/task" % pid))


def figures(pid):
    """What the host holds now: threads (and those named ReceiveQueue), open
    descriptors (and anon_inode / memfd ones), PSS and private dirty (KiB),
    the PSS of the host and its WebKit processes together, and the shared
    web process's private dirty."""
    out = {}
    tasks = os.listdir("/proc/%d/task" % pid)
    out["threads"] = len(tasks)
    out["recvq"] = sum(1 for t in tasks if proc_read(pid, "task/%s/comm" % t).strip() == "ReceiveQueue")
    targets = descriptor_targets(pid)
    out["fds"] = len(targets)
    out["anon_inode"] = sum(1 for t in targets if t.startswith("anon_inode:"))
    out["memfd"] = sum(1 for t in targets if t.startswith("/memfd:"))
    out.update(rollup(pid))
    out["pss_tree"] = bench.pss_of_tree(pid)
    # The web process the host's dialogs share (the newest, if the host has
    # replaced it): its own Private_Dirty and its PID, so that a replacement
    # shows as a new PID in the table.
    webs = sorted((c for c in bench.proc_children(pid) if bench.comm(c).startswith("WebKitWebProc")),
                  key=lambda c: int(proc_read(c, "stat").rsplit(")", 1)[-1].split()[19] or 0))
    out["web_alive"] = len(webs)
    if webs:
        out["web_pid"] = webs[-1]
        out["web_private_dirty"] = rollup(webs[-1]).get("private_dirty")
    return out


def rollup(pid):
    """Pss and Private_Dirty (KiB) of a process from its smaps_rollup."""
    out = {}
    for line in proc_read(pid, "smaps_rollup").splitlines():
        key, _, rest = line.partition(":")
        if key in ("Pss", "Private_Dirty"):
            out[key.lower()] = int(rest.split()[0])
    return out


class SoakHost(bench.Host):
    """The bench's host, asked many times, with the next dialog's readiness
    watched rather than waited for by a fixed pause."""

    # A host started at login has run for a while before the first press of
    # the key. Within its first seconds WebKit's memory-pressure monitor
    # starts (a thread) and makes its first check 5 s later, opening the
    # /proc and cgroup files it reads from then on: a one-time cost that
    # belongs before the first showing, not to the showings.
    LOGIN_SETTLE = 8.0

    def settle(self):
        self.wait_prepared()
        time.sleep(max(0.0, self.started + self.LOGIN_SETTLE - time.monotonic()))

    def __init__(self, *args, **kwargs):
        self.started = time.monotonic()
        super().__init__(*args, **kwargs)

    def web_processes(self):
        return [c for c in bench.proc_children(self.pid) if bench.comm(c).startswith("WebKitWebProc")]

    def wait_prepared(self):
        bench.wait_prepared(self.x, self.pid, self.app.assert_running)

    def showing(self, search_phrase=None):
        """One showing; gives (asked -> mapped, asked -> ready) in seconds."""
        x = self.x
        t0 = time.monotonic()
        client = subprocess.Popen(self.caller("start"), cwd=self.app.cwd, env=self.env,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        window, t_mapped, t_ready = self.wait_shown(watch=0.001, look=0.002)
        client.wait(harness.STEP_BOUND)
        if client.returncode != 0:
            raise RuntimeError("the asking zembra ended with %s" % client.returncode)
        if search_phrase:
            self.app.type(search_phrase)
            x.press_return()
            records = bench.wait_recorded(self.desktop, self.requests)
            self.requests += 1
            want = "https://duckduckgo.com/?q=" + urllib.parse.quote(search_phrase)
            if records[-1]["argv"] != [want]:
                raise RuntimeError("unexpected launch: %r" % records[-1])
        else:
            self.app.type(LETTERS)
            self.app.key("Escape")
        harness.poll(lambda: not x.viewable(window), harness.STEP_BOUND, "the dialog to go")
        self.wait_prepared()
        return t_mapped - t0, t_ready - t0


def run(display, x, page_text, showings, block, focus_by_hand, out=sys.stdout):
    host = SoakHost(display, x, page_text, focus_by_hand)
    rows = []
    web_pids = set()
    try:
        def row(done, mapped, ready):
            f = figures(host.pid)
            # Pool threads (GLib's, JavaScriptCore's collector helpers) end
            # after some seconds of idleness; the host spends most of its life
            # idle between showings, and that is when these are counted.
            time.sleep(IDLE)
            f["threads_idle"] = len(os.listdir("/proc/%d/task" % host.pid))
            # Memory read again after the same idleness: what the host and its
            # web process give back by themselves once nothing shows.
            f["private_dirty_idle"] = rollup(host.pid).get("private_dirty")
            if f.get("web_pid"):
                f["web_private_dirty_idle"] = rollup(f["web_pid"]).get("private_dirty")
            f["done"] = done
            f["web_pids"] = len(web_pids)
            f["mapped"] = statistics.median(mapped) if mapped else None
            f["ready"] = statistics.median(ready) if ready else None
            rows.append(f)
            print(format_row(f), file=out, flush=True)

        print(header(), file=out, flush=True)
        web_pids.update(host.web_processes())
        row(0, [], [])
        first_targets = None
        mapped, ready = [], []
        for i in range(1, showings + 1):
            phrase = "soak %d" % i if i % SEARCH_EVERY == 0 else None
            m, r = host.showing(phrase)
            web_pids.update(host.web_processes())
            mapped.append(m)
            ready.append(r)
            if i in (1, BASE) or i % block == 0 or i == showings:
                row(i, mapped, ready)
                mapped, ready = [], []
            if i == 1:
                first_targets = kinds(descriptor_targets(host.pid))
                first_threads = thread_names(host.pid)
        # Which descriptors the host holds now and did not after the first
        # showing (a one-time step or growth shows here by name).
        def listed(counts):
            return ", ".join("%s x%d" % (t, n) if n > 1 else t for t, n in sorted(counts.items())) or "none"
        print("descriptors added since the first showing: %s" % listed(
            kinds(descriptor_targets(host.pid)) - first_targets), file=out, flush=True)
        now_threads = thread_names(host.pid)
        print("threads added since the first showing: %s; gone: %s" % (
            listed(now_threads - first_threads), listed(first_threads - now_threads)), file=out, flush=True)
        print(growth(rows), file=out, flush=True)
    finally:
        host.stop()
    return rows


def growth(rows):
    """Private dirty of the host and of its web process since the BASE-th
    showing, and the last block's median map time against the first's."""
    base = next((r for r in rows if r["done"] == BASE), None)
    last = rows[-1]
    timed = [r for r in rows if r["mapped"] is not None and r["done"] > BASE]
    parts = []
    if base and last is not base:
        for key, name in (("private_dirty", "host"), ("web_private_dirty", "web process")):
            if base.get(key) is not None and last.get(key) is not None:
                parts.append("%s %+.1f MiB" % (name, (last[key] - base[key]) / 1024.0))
        parts = ["private dirty since the %dth showing: %s" % (BASE, ", ".join(parts))]
    if len(timed) >= 2:
        first, end = timed[0]["mapped"], timed[-1]["mapped"]
        parts.append("mapped, last block against the first: %.0f -> %.0f ms (%+.0f %%)" % (
            first * 1000, end * 1000, (end / first - 1) * 100))
    return "; ".join(parts) or "too few showings to compare"


COLUMNS = [
    ("done", "showings", "%8d"),
    ("threads", "threads", "%7d"),
    ("threads_idle", "idle", "%4d"),
    ("recvq", "RecvQ", "%5d"),
    ("fds", "fds", "%4d"),
    ("anon_inode", "anon", "%4d"),
    ("memfd", "memfd", "%5d"),
    ("pss", "PSS MiB", "%7.1f"),
    ("private_dirty", "PrivDirty MiB", "%13.1f"),
    ("private_dirty_idle", "idle", "%5.1f"),
    ("pss_tree", "+WebKit PSS MiB", "%15.1f"),
    ("web_private_dirty", "web PrivDirty MiB", "%17.1f"),
    ("web_private_dirty_idle", "idle", "%5.1f"),
    ("web_pids", "web PIDs", "%8d"),
    ("web_alive", "alive", "%5d"),
    ("mapped", "mapped ms", "%9.0f"),
    ("ready", "ready ms", "%8.0f"),
]
MIB = ("pss", "private_dirty", "pss_tree", "web_private_dirty", "private_dirty_idle", "web_private_dirty_idle")
MS = ("mapped", "ready")


def header():
    return " ".join("%*s" % (len(fmt % 0), label) for _, label, fmt in COLUMNS)


def format_row(f):
    cells = []
    for key, _, fmt in COLUMNS:
        value = f.get(key)
        width = len(fmt % 0)
        if value is None:
            cells.append("%*s" % (width, "-"))
            continue
        if key in MIB:
            value = value / 1024.0
        elif key in MS:
            value = value * 1000.0
        cells.append(fmt % value)
    return " ".join(cells)
