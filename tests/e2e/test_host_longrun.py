"""The resident host over a long life: what it holds stays flat however often
its dialog shows, and it recovers by itself when its WebKit processes die or
its page file goes away and comes back."""

import os
import re
import signal
import subprocess
import threading
import time
import unittest

from harness import START_BOUND, STEP_BOUND, SideBySide, default_page, poll, probed_page, stop_process
from resident_host import DDG, HostSession
from window_menu import message_text

# Growth allowed from the 10th showing to the 100th: the host's own threads
# and descriptors, counted, not timed.
THREAD_BOUND = 3
DESCRIPTOR_BOUND = 3
# Longer than the pools' threads wait for work before they end (GLib's 15 s).
POOLS_IDLE = 40
# By when a host's WebKit memory-pressure monitor has made its first check
# (its first check comes seconds after the web process started).
MONITOR_STARTED = 8


def children(pid):
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid), encoding="utf-8") as f:
            return [int(p) for p in f.read().split()]
    except OSError:
        return []


def name_of(pid):
    try:
        with open("/proc/%d/comm" % pid, encoding="utf-8") as f:
            return f.read().strip()
    except OSError:
        return ""


def counts(pid):
    """The host's threads and open descriptors."""
    return len(os.listdir("/proc/%d/task" % pid)), len(os.listdir("/proc/%d/fd" % pid))


class WebProcessKiller(threading.Thread):
    """Kills each web process of the host once it has run for a moment, as
    a system that keeps ending it would (the OOM killer, a crash at every
    start). Not at once: a process killed before it has told WebKit its id
    takes WebKit's launcher down with it, which is another fault."""

    LIFETIME = 2.0

    def __init__(self, host_pid):
        super().__init__(daemon=True)
        self.host_pid = host_pid
        self.killed = set()
        self.stopped = threading.Event()

    def run(self):
        seen = {}
        while not self.stopped.is_set():
            now = time.monotonic()
            for p in children(self.host_pid):
                if name_of(p) != "WebKitWebProces" or p in self.killed:
                    continue
                if now - seen.setdefault(p, now) >= self.LIFETIME:
                    try:
                        os.kill(p, signal.SIGKILL)
                        self.killed.add(p)
                    except OSError:
                        pass
            self.stopped.wait(0.02)

    def stop(self):
        self.stopped.set()
        self.join(STEP_BOUND)


class LongLivedHost(HostSession):

    def webkit_child(self, host, name):
        """The host's WebKit process of that name (cut to 15 characters, as
        /proc gives it), once there is one."""
        return poll(lambda: host.assert_running() or next(
            (p for p in children(host.proc.pid) if name_of(p) == name[:15]), None),
            STEP_BOUND, "the host's %s" % name)

    def web_processes(self, host):
        return {p for p in children(host.proc.pid) if name_of(p) == "WebKitWebProces"}

    def settled_counts(self, host):
        """The host's counts once its next dialog is prepared: the same in
        three reads in a row, half a second apart."""
        host.wait_host_answers()
        seen = []

        def steady():
            host.assert_running()
            seen.append(counts(host.proc.pid))
            return seen[-1] if len(seen) >= 3 and len(set(seen[-3:])) == 1 else None
        return poll(steady, STEP_BOUND, "the host's counts to settle", cadence=0.5)

    def show_and_search(self, host, phrase):
        """Asks for the dialog, waits until its page is drawn and ready, and
        searches the phrase; checks what was opened. Gives the dialog's
        position and size as it showed."""
        before = len(self.desktop.records())
        window = host.ask()
        host.wait_ready()
        geometry = host.geometry(window)
        host.type(phrase)
        host.key("Return")
        host.wait_dialog_gone()
        self.assertEqual(self.desktop.records()[before:], [self.web(DDG + phrase.replace(" ", "%20"))])
        return geometry


class Flat(LongLivedHost, unittest.TestCase):

    def test_a_hundred_showings_leave_threads_and_descriptors_flat(self):
        host = self.host()
        started = time.monotonic()
        at_tenth = None
        for i in range(1, 101):
            host.ask()
            if i % 10 == 0:
                # Every tenth showing searches: the launch is part of the cycle.
                host.wait_ready()
                host.type("soak %d" % i)
                host.key("Return")
            else:
                # Typed at once, as a person would; the keys wait for the page.
                host.type("zem")
                host.key("Escape")
            try:
                host.wait_dialog_gone()
            except AssertionError as e:
                # Say what kept the dialog: a message box's words, say.
                said = [message_text(host, box) for box in host.message_boxes()]
                raise AssertionError("showing %d: %s; message boxes: %r" % (i, e, said)) from None
            if i == 10:
                # WebKit's memory-pressure monitor makes its first check some
                # seconds after the host's web process started and keeps the
                # files it read open from then on: once, however many
                # showings came first (a host started at login has long done
                # it by its first showing).
                time.sleep(max(0.0, started + MONITOR_STARTED - time.monotonic()))
                at_tenth = self.settled_counts(host)
        # Pool threads (GLib's workers, JavaScriptCore's garbage-collection
        # helpers, one for each of the machine's cores) start while there is
        # work and end some seconds after it; what a showing keeps for good
        # never goes. So the counts may take a while to come down.
        def within_bounds():
            now = self.settled_counts(host)
            return now if (now[0] - at_tenth[0] <= THREAD_BOUND and
                           now[1] - at_tenth[1] <= DESCRIPTOR_BOUND) else None
        try:
            at_hundredth = poll(within_bounds, POOLS_IDLE, "the host's pool threads to end", cadence=1)
        except AssertionError:
            at_hundredth = self.settled_counts(host)
        self.assertEqual([r["argv"][0] for r in self.desktop.records()],
                         [DDG + "soak%%20%d" % i for i in range(10, 101, 10)])
        # The host may replace its web process as it grows; one it let go
        # ends and gives its memory back, the dialogs share one at a time.
        poll(lambda: len(self.web_processes(host)) == 1, STEP_BOUND, "the host's web processes but one to end")
        self.assertLessEqual(at_hundredth[0] - at_tenth[0], THREAD_BOUND,
                             "threads after the 10th and the 100th showing: %d, %d" % (at_tenth[0], at_hundredth[0]))
        self.assertLessEqual(at_hundredth[1] - at_tenth[1], DESCRIPTOR_BOUND,
                             "descriptors after the 10th and the 100th showing: %d, %d" % (
                                 at_tenth[1], at_hundredth[1]))


class Heals(LongLivedHost, unittest.TestCase):

    def test_killed_web_then_network_process_and_the_host_still_searches(self):
        host = self.host()
        self.show_and_search(host, "before any kill")
        for name in ("WebKitWebProcess", "WebKitNetworkProcess"):
            with self.subTest(name):
                # Killed while the host waits, its next dialog prepared.
                self.settled_counts(host)
                victim = self.webkit_child(host, name)
                os.kill(victim, signal.SIGKILL)
                poll(lambda: victim not in children(host.proc.pid), STEP_BOUND, "the killed process to go")
                # The dialog shows its page drawn, takes typing and searches.
                self.show_and_search(host, "after %s" % name)
                # And the host has prepared the next one, in a process of its own.
                replacement = self.webkit_child(host, name)
                self.assertNotEqual(replacement, victim)
                self.show_and_search(host, "once more")
        self.assertTrue(host.running())

    def test_the_web_process_killed_while_the_dialog_shows_and_typing_goes_on(self):
        host = self.host()
        host.ask()
        host.wait_ready()
        victim = self.webkit_child(host, "WebKitWebProcess")
        os.kill(victim, signal.SIGKILL)
        # The page comes back by itself; what is typed once it is there is searched.
        poll(lambda: victim not in children(host.proc.pid), STEP_BOUND, "the killed process to go")
        host.wait_ready()
        host.type("typed after")
        host.key("Return")
        host.wait_dialog_gone()
        self.assertEqual(self.desktop.records(), [self.web(DDG + "typed%20after")])
        self.assertTrue(host.running())

    def test_a_page_file_deleted_and_put_back_between_showings(self):
        with open(default_page(), encoding="utf-8") as f:
            page = probed_page(f.read())
        host = self.host()
        self.show_and_search(host, "first")
        path = os.path.join(host.folder, "Zembra.xml")
        # (shown while the file is gone, or not)
        for shown_while_gone in (False, True):
            with self.subTest(shown_while_gone=shown_while_gone):
                os.remove(path)
                if shown_while_gone:
                    host.ask()
                    # Whatever shows, Escape closes it.
                    host.key("Escape")
                    host.wait_dialog_gone()
                # Put back as a new file, as an editor saving it would.
                with open(path + ".new", "w", encoding="utf-8") as f:
                    f.write(page)
                os.rename(path + ".new", path)
                self.show_and_search(host, "put back")
        self.assertTrue(host.running())


class GivesUp(LongLivedHost, unittest.TestCase):

    def test_a_host_whose_web_processes_keep_dying_ends_and_the_next_start_is_cold(self):
        """Each web process dies before its page is up, again and again: the
        dialogs give up on their page, and after two of them the host ends."""
        with open(default_page(), encoding="utf-8") as f:
            page = probed_page(f.read())
        host = self.host()
        self.show_and_search(host, "while well")
        self.settled_counts(host)
        # From now on the page waits for a script that never comes (a pipe
        # nobody writes to), so that each web process is sure to die before
        # its page has loaded, however slowly the killer gets to it.
        path = os.path.join(host.folder, "Zembra.xml")
        os.mkfifo(os.path.join(host.folder, "stall.js"))
        with open(path + ".new", "w", encoding="utf-8") as f:
            f.write(page.replace("</head>", '<script src="stall.js"></script>\n</head>', 1))
        os.rename(path + ".new", path)
        killer = WebProcessKiller(host.proc.pid)
        killer.start()
        self.addCleanup(killer.stop)
        # The host finds out by itself, asked or not, and ends.
        poll(lambda: host.proc.poll() is not None, START_BOUND, "the host to give up and end")
        killer.stop()
        self.assertGreaterEqual(len(killer.killed), 2)
        self.assertEqual(host.proc.returncode, 0, host.output())
        self.assertIn("cannot prepare a working dialog any more", host.output())
        self.assertEqual(host.windows(), [])
        self.assertFalse(host.name_owned())
        # The next zembra asks nobody: it starts cold and its own dialog searches.
        with open(path + ".new", "w", encoding="utf-8") as f:
            f.write(page)
        os.rename(path + ".new", path)
        own = subprocess.Popen([host.start_exe], cwd=host.cwd, env=host.environment(self.bus.address),
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                               text=True, start_new_session=True)
        self.addCleanup(stop_process, own)
        host.proc = own
        host.window = host.find_dialog()
        host.wait_ready()
        host.type("cold again")
        host.key("Return")
        _, err = own.communicate(timeout=STEP_BOUND)
        self.desktop.note_output("the cold start's stderr", err)
        self.assertEqual(own.returncode, 0, err)
        self.assertNotIn("did not answer", err)
        self.assertEqual(self.desktop.records(), [self.web(DDG + "while%20well"), self.web(DDG + "cold%20again")])


class ScreensChange(LongLivedHost, unittest.TestCase):
    """Two monitors side by side; the right one is switched off and on again
    while the host waits with its next dialog prepared."""

    @classmethod
    def setUpClass(cls):
        cls.display = SideBySide().start()

    def monitors(self, count, *xrandr):
        subprocess.run(["xrandr"] + list(xrandr), env=self.display.env(), check=True, capture_output=True,
                       timeout=STEP_BOUND)
        poll(lambda: subprocess.run(["xrandr", "--listmonitors"], env=self.display.env(), capture_output=True,
                                    text=True, timeout=STEP_BOUND).stdout.startswith("Monitors: %d" % count),
             STEP_BOUND, "the X server to have %d monitors" % count)

    def test_a_monitor_switched_off_and_on_between_showings(self):
        w, h = SideBySide.MONITOR
        # The dialog was last on the right-hand monitor.
        folder = os.path.join(self.desktop.config, "Varnholt Software")
        os.makedirs(folder)
        with open(os.path.join(folder, "Zembra.conf"), "w", encoding="utf-8") as f:
            f.write("[Settings]\nWndPos=1200,100,1600,300\n")
        self.addCleanup(self.monitors, 2, "--output", "DUMMY1", "--mode", "%dx%d" % (w, h), "--right-of", "DUMMY0")
        host = self.host()
        x, _, _, _ = self.show_and_search(host, "on the right")
        self.assertGreaterEqual(x, w)
        # Gone while the next dialog waits: that dialog shows on the monitor
        # left, and works.
        self.monitors(1, "--output", "DUMMY1", "--off")
        x, y, width, height = self.show_and_search(host, "one monitor")
        self.assertTrue(0 <= x and x + width <= w and 0 <= y and y + height <= h, (x, y, width, height))
        # Back again: the next dialog works too.
        self.monitors(2, "--output", "DUMMY1", "--mode", "%dx%d" % (w, h), "--right-of", "DUMMY0")
        self.show_and_search(host, "two again")
        self.assertTrue(host.running())

    def listed_monitors(self):
        """The monitors as the X server has them: (x, y, width, height) each."""
        out = subprocess.run(["xrandr", "--listmonitors"], env=self.display.env(), capture_output=True, text=True,
                             timeout=STEP_BOUND).stdout
        return [(int(x), int(y), int(w), int(h))
                for w, h, x, y in re.findall(r"(\d+)/\d+x(\d+)/\d+\+(\d+)\+(\d+)", out)]

    def resolution(self, output, size):
        subprocess.run(["xrandr", "--output", output, "--mode", "%dx%d" % size], env=self.display.env(), check=True,
                       capture_output=True, timeout=STEP_BOUND)
        poll(lambda: (0, 0) + size in self.listed_monitors(), STEP_BOUND, "%s to be %dx%d" % ((output,) + size))

    def test_a_resolution_change_between_showings(self):
        w, h = SideBySide.MONITOR
        small = (640, 480)
        # The dialog was last low on the left monitor, where the smaller
        # resolution leaves nothing of it on any monitor.
        folder = os.path.join(self.desktop.config, "Varnholt Software")
        os.makedirs(folder)
        with open(os.path.join(folder, "Zembra.conf"), "w", encoding="utf-8") as f:
            f.write("[Settings]\nWndPos=100,500,500,700\n")
        self.addCleanup(self.resolution, "DUMMY0", (w, h))
        host = self.host()
        _, y, _, _ = self.show_and_search(host, "full size")
        self.assertGreaterEqual(y, small[1])
        # Changed while the next dialog waits: that dialog shows whole on a
        # monitor, and works.
        self.resolution("DUMMY0", small)
        x, y, width, height = self.show_and_search(host, "smaller")
        monitors = self.listed_monitors()
        self.assertIn((0, 0) + small, monitors)
        self.assertTrue(any(mx <= x and x + width <= mx + mw and my <= y and y + height <= my + mh
                            for mx, my, mw, mh in monitors), ((x, y, width, height), monitors))
        # And back.
        self.resolution("DUMMY0", (w, h))
        self.show_and_search(host, "full size again")
        self.assertTrue(host.running())


if __name__ == "__main__":
    unittest.main()
