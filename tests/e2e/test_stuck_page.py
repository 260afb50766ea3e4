"""A page that stops answering, made as the user's own page file can make
one: a script that loops without end in the page's head, in a timer after
load, or in a key handler, and a page that opens alert, confirm or prompt as
it loads. Escape closes the dialog at once whatever the page does (the time
it took is printed, not held to a bound); the web process the page spun in
does not outlive the dialog, and in the resident host the next showing, with
the page mended, types and searches."""

import os
import shutil
import subprocess
import sys
import time
import unittest

from harness import PROBE, STEP_BOUND, Keyboard, Session, default_page, poll, probed_page, stop_process
from resident_host import DDG, HostSession
from window_menu import WindowMenu

SPIN = "for (;;) {}"
# Where each loop starts: as the head is read; from a timer once the dialog
# has the keyboard (a host's prepared page spins when shown, not before);
# from the page's own key handler.
LOOPS = {
    "head": "<script>%s</script>" % SPIN,
    "timer": "<script>var t = setInterval(function () { if (document.hasFocus()) { clearInterval(t); "
             "setTimeout(function () { %s }, 200); } }, 100);</script>" % SPIN,
    "key": "<script>document.addEventListener(\"keydown\", function () { %s }, true);</script>" % SPIN,
}
BOXES = {
    "alert": "<script>alert(\"stop\");</script>",
    "confirm": "<script>if (!confirm(\"go on?\")) { document.title = \"refused\"; }</script>",
    "prompt": "<script>prompt(\"a word?\", \"\");</script>",
}
CLOCK_TICK = os.sysconf("SC_CLK_TCK")


def default_text():
    with open(default_page(), encoding="utf-8") as f:
        return f.read()


def with_head_script(page, script):
    at = page.index("<head>") + len("<head>")
    return page[:at] + "\n" + script + page[at:]


def write_user_page(desktop, text):
    """The user's own page, with the probe beside it."""
    folder = os.path.join(desktop.config, "Varnholt Software")
    os.makedirs(folder, exist_ok=True)
    shutil.copy(PROBE, os.path.join(folder, "probe.js"))
    with open(os.path.join(folder, "Zembra.xml"), "w", encoding="utf-8") as f:
        f.write(probed_page(text))


def descendants(pid):
    """Every process below pid, read from /proc."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry, encoding="utf-8") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                parents.setdefault(int(fields[1]), []).append(int(entry))
            except (OSError, IndexError):
                pass
    found, todo = [], [pid]
    while todo:
        for child in parents.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def cpu_ticks(pid):
    """User and system time of a process in clock ticks; None once it is gone."""
    try:
        with open("/proc/%d/stat" % pid, encoding="utf-8") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])
    except (OSError, IndexError):
        return None


def web_processes(root):
    found = []
    for pid in descendants(root):
        try:
            with open("/proc/%d/comm" % pid, encoding="utf-8") as f:
                if f.read().startswith("WebKitWebProces"):
                    found.append(pid)
        except OSError:
            pass
    return found


def spinning_web_process(root):
    """A web process below root that used most of half a second of
    processor time in half a second; None when there is none."""
    before = {pid: cpu_ticks(pid) for pid in web_processes(root)}
    time.sleep(0.5)
    for pid, ticks in before.items():
        after = cpu_ticks(pid)
        if ticks is not None and after is not None and after - ticks >= 0.35 * CLOCK_TICK:
            return pid
    return None


def spinning_ends(pid):
    """Whether the process is gone or no longer spins."""
    ticks = cpu_ticks(pid)
    if ticks is None:
        return True
    time.sleep(0.5)
    after = cpu_ticks(pid)
    return after is None or after - ticks < 0.2 * CLOCK_TICK


def note(what, seconds):
    print("measured: %s: %.0f ms" % (what, seconds * 1000), file=sys.stderr)


class Spinner(WindowMenu):
    """What the cold and the host's runs share."""

    def wait_spinning(self, root):
        return poll(lambda: spinning_web_process(root), STEP_BOUND, "the page's script to spin")

    def start_loop(self, app, loop):
        """Brings the loop about, as the person meets it: the dialog has the
        keyboard; for the key handler, a letter is typed into the ready page."""
        if loop == "key":
            app.wait_ready()
            app.type("x")
        else:
            app.focus()
            # Typed ahead of a page that is not going to be ready: Escape
            # does not wait behind these.
            app.type("typed")

    def check_explained(self, app, spinning):
        """The dialog says what became of its page; nothing spins any more."""
        started = time.monotonic()
        text = self.shown_text(app, "stopped responding")
        note("the page spinning to its account shown", time.monotonic() - started)
        self.assertIn(os.path.join(self.desktop.config, "Varnholt Software", "Zembra.xml"), text)
        poll(lambda: spinning_ends(spinning), STEP_BOUND, "the spinning web process to end")
        self.assertIsNone(spinning_web_process(app.proc.pid))

    def escape_closes(self, app, gone, what):
        app.focus()
        started = time.monotonic()
        app.key("Escape")
        poll(gone, STEP_BOUND, "Escape to close the dialog (%s)" % what)
        note("Escape to the dialog gone, %s" % what, time.monotonic() - started)
        return started


class ColdStuckPage(Spinner, Session, unittest.TestCase):

    def test_escape_and_the_close_box_close_a_dialog_whose_page_loops_and_the_loop_ends_with_it(self):
        for loop, close in [(loop, "Escape") for loop in LOOPS] + [("timer", "close box")]:
            with self.subTest(loop=loop, close=close):
                script = LOOPS[loop]
                app = self.open(desktop_setup=lambda d: write_user_page(d, with_head_script(default_text(), script)))
                if close != "Escape":
                    app.wait_ready()  # where the close box is, from the page's top
                self.start_loop(app, loop)
                spinning = self.wait_spinning(app.proc.pid)
                what = "cold, loop in the " + loop
                if close == "Escape":
                    self.escape_closes(app, lambda: not app.running(), what)
                else:
                    started = time.monotonic()
                    app.click_close_box()
                    poll(lambda: not app.running(), STEP_BOUND, "the close box to close the dialog")
                    note("the close box to the dialog gone, " + what, time.monotonic() - started)
                self.assertEqual(app.proc.returncode, 0, app.output())
                self.assertEqual(self.desktop.records(), [])
                poll(lambda: spinning_ends(spinning), STEP_BOUND, "the spinning web process to end")

    def test_a_page_that_loops_again_after_its_process_was_replaced_is_explained(self):
        app = self.open(desktop_setup=lambda d: write_user_page(d, with_head_script(default_text(), LOOPS["head"])))
        app.focus()
        spinning = self.wait_spinning(app.proc.pid)
        self.check_explained(app, spinning)
        self.escape_closes(app, lambda: not app.running(), "cold, the page explained")
        self.assertEqual(app.proc.returncode, 0, app.output())

    def test_a_page_asking_at_load_is_refused_and_loads(self):
        # Nobody is asked: the page goes on loading, and Escape closes.
        for box, script in BOXES.items():
            with self.subTest(box=box):
                app = self.open(desktop_setup=lambda d: write_user_page(d, with_head_script(default_text(), script)))
                app.wait_ready()
                self.escape_closes(app, lambda: not app.running(), "cold, %s at load" % box)
                self.assertEqual(app.proc.returncode, 0, app.output())
                self.assertEqual(self.desktop.records(), [])


class HostStuckPage(Spinner, HostSession, unittest.TestCase):
    """All the host's dialogs share one web process: one page spinning in it
    must not leave the next showings blank."""

    def check_next_showing_searches(self, loop):
        write_user_page(self.desktop, with_head_script(default_text(), LOOPS[loop]))
        host = self.host()
        if loop == "head":
            # The prepared page spins as the host starts, shown or not.
            spinning = self.wait_spinning(host.proc.pid)
            host.ask()
        else:
            host.ask()
            self.start_loop(host, loop)
            spinning = self.wait_spinning(host.proc.pid)
        started = self.escape_closes(host, lambda: not host.windows(), "host, loop in the " + loop)
        self.assertTrue(host.running(), host.output())
        poll(lambda: spinning_ends(spinning), STEP_BOUND, "the spinning web process to be replaced")
        note("Escape to the spinning web process ended, host, loop in the " + loop, time.monotonic() - started)
        # The person mends the page; the next showing takes it.
        write_user_page(self.desktop, default_text())
        self.search(host, "after the loop")
        self.assertEqual(self.desktop.records(), [self.web(DDG + "after%20the%20loop")], host.output())
        self.assertTrue(host.running(), host.output())

    def test_a_prepared_page_looping_in_its_head_is_replaced_and_explained_unasked(self):
        write_user_page(self.desktop, with_head_script(default_text(), LOOPS["head"]))
        host = self.host()
        spinning = self.wait_spinning(host.proc.pid)
        # Before anyone asks for the dialog: the host's web process does not
        # spin on.
        poll(lambda: spinning_ends(spinning), STEP_BOUND, "the spinning web process to be replaced")
        poll(lambda: spinning_web_process(host.proc.pid) is None, STEP_BOUND, "no web process to spin")
        host.ask()
        self.check_explained(host, spinning)
        self.escape_closes(host, lambda: not host.windows(), "host, the page explained")
        self.assertTrue(host.running(), host.output())

    def test_escape_held_by_the_quick_start_closes_a_dialog_whose_page_loops(self):
        # Typed while zembra-start holds the keyboard, handed over with the
        # letters before it: the page will never be ready to take those, and
        # Escape does not wait for it.
        write_user_page(self.desktop, with_head_script(default_text(), LOOPS["head"]))
        host = self.host()
        spinning = self.wait_spinning(host.proc.pid)
        host.wait_host_answers()
        keyboard = Keyboard(self.display.name)
        self.addCleanup(keyboard.close)
        asked = subprocess.Popen([host.start_exe], cwd=host.cwd, env=host.environment(self.bus.address),
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                 text=True, start_new_session=True)
        self.addCleanup(asked.stderr.close)
        self.addCleanup(stop_process, asked)
        poll(lambda: asked.poll() is not None or not keyboard.free(), STEP_BOUND,
             "zembra-start to hold the keyboard", cadence=0.001)
        self.assertIsNone(asked.poll(), "zembra-start ended before it held the keyboard")
        started = time.monotonic()
        self.display.xdotool("type", "--delay", 30, "--", "abc")
        self.display.xdotool("key", "Escape")
        self.assertEqual(asked.wait(STEP_BOUND), 0, asked.stderr.read())
        poll(lambda: host.running() and not host.windows(), STEP_BOUND, "the handed Escape to close the dialog")
        note("the handed Escape to the dialog gone, host, loop in the head", time.monotonic() - started)
        self.assertEqual(self.desktop.records(), [])
        poll(lambda: spinning_ends(spinning), STEP_BOUND, "the spinning web process to be replaced")
        write_user_page(self.desktop, default_text())
        self.search(host, "after the hand-over")
        self.assertEqual(self.desktop.records(), [self.web(DDG + "after%20the%20hand-over")],
                         host.output())

    def test_after_a_loop_in_the_head_the_next_showing_types_and_searches(self):
        self.check_next_showing_searches("head")

    def test_after_a_loop_in_a_timer_the_next_showing_types_and_searches(self):
        self.check_next_showing_searches("timer")

    def test_after_a_loop_in_a_key_handler_the_next_showing_types_and_searches(self):
        self.check_next_showing_searches("key")


if __name__ == "__main__":
    unittest.main()
