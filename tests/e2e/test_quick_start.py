"""The quick start under faults. zembra-start holds the keyboard from the
moment it starts; whatever the session bus, zembra-ask, the host or the full
program do, the keyboard is free again within a short bound, and every key
typed meanwhile ends up in a dialog or, when none can take it, back in the
window that had the focus, in order."""

import os
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from harness import START_BOUND, STEP_BOUND, Desktop, Keyboard, child_pids, default_page, poll, stop_process
from key_recorder import KeyRecorder
from resident_host import DDG, Host, HostSession

# The longest zembra-start may hold the keyboard is a few seconds (the
# answer, then a cold start); this is how long a test waits for it to be free
# before it calls the keyboard held hostage.
FREE_BOUND = 20.0


class HungBus:
    """A session bus that accepts connections and never answers: not a
    word of the authentication, as a bus that hangs or is overloaded."""

    def __init__(self, folder):
        self.path = os.path.join(folder, "hung-bus")
        self.address = "unix:path=" + self.path
        self.server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.server.bind(self.path)
        self.server.listen(64)
        self.accepted = []
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                conn, _ = self.server.accept()
            except OSError:
                return
            self.accepted.append(conn)

    def stop(self):
        self.server.close()
        for conn in self.accepted:
            conn.close()


def key_map(display):
    """The display's keys: keycode to the keysym it types at level 0."""
    table = subprocess.run(["xmodmap", "-pke"], env=display.env(), capture_output=True, text=True,
                           check=True).stdout
    keys = {}
    for line in table.splitlines():
        number, _, syms = line.partition("=")
        if syms.split():
            keys[int(number.split()[1])] = syms.split()[0]
    return keys


class QuickStartFaults(HostSession, unittest.TestCase):

    def setUp(self):
        super().setUp()
        self.keyboard = Keyboard(self.display.name)
        self.addCleanup(self.keyboard.close)

    # Starting and watching zembra-start -------------------------------------

    def folder_without_host(self, program=None):
        """The three programs in a folder on the shared bus, no host running;
        program (a Python source), when given, stands in for the full one."""
        with open(default_page(), encoding="utf-8") as f:
            host = Host(self.display, self.desktop, f.read())
        host.bus = self.bus
        if program is not None:
            os.unlink(host.exe)
            with open(host.exe, "w", encoding="utf-8") as f:
                f.write("#!%s\n%s" % (sys.executable, program))
            os.chmod(host.exe, 0o755)
        return host

    def start(self, host, *args, bus_address=None, stdout=subprocess.DEVNULL):
        proc = subprocess.Popen([host.start_exe] + list(args), cwd=host.cwd,
                                env=host.environment(bus_address or self.bus.address),
                                stdin=subprocess.DEVNULL, stdout=stdout, stderr=subprocess.PIPE,
                                text=True, start_new_session=True)
        self.addCleanup(stop_process, proc)
        self.addCleanup(self.kill_stragglers, host)
        return proc

    def kill_stragglers(self, host):
        """Whatever of the quick start a test stopped and left behind."""
        for pid in self.programs_from(host.folder):
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass

    @staticmethod
    def programs_from(folder):
        pids = []
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    if os.readlink("/proc/%s/exe" % entry).startswith(folder + os.sep):
                        pids.append(int(entry))
                except OSError:
                    pass
        return pids

    def wait_held(self, proc):
        def held():
            if proc.poll() is not None:
                self.fail("zembra-start ended before it held the keyboard: %s" % proc.stderr.read())
            return not self.keyboard.free()
        poll(held, STEP_BOUND, "zembra-start to hold the keyboard", cadence=0.001)
        self.held_since = time.monotonic()

    def wait_free(self):
        poll(self.keyboard.free, FREE_BOUND, "the keyboard to be free again", cadence=0.01)
        # For the record of how long each fault held it (not a check of time).
        print("\n  %s: keyboard held for %.2f s" % (self._testMethodName, time.monotonic() - self.held_since),
              file=sys.stderr)

    def type_now(self, text):
        self.display.xdotool("type", "--delay", 30, "--", text)

    def grab_once_free(self, hold):
        """Another client that takes the keyboard the moment it is free and
        keeps it for hold seconds, as a client asking whether the keyboard
        is free, or a menu opened at once, would."""
        other = Keyboard(self.display.name)
        done, had = threading.Event(), threading.Event()

        def take():
            while not done.is_set():
                if other.grab():
                    had.set()
                    done.wait(hold)
                    other.release()
                    return

        thread = threading.Thread(target=take, daemon=True)
        thread.start()

        def stop():
            done.set()
            thread.join()
            other.close()
        self.addCleanup(stop)
        return had

    def launch_once_focused(self, host):
        host.window = host.find_dialog()
        poll(lambda: self.display.xdotool("getwindowfocus", check=False).strip() == str(host.window),
             STEP_BOUND, "the dialog to have the keyboard")
        host.key("Return")

    # The faults -------------------------------------------------------------

    def test_a_bus_that_never_answers_lets_the_keyboard_go_and_the_dialog_still_searches(self):
        # The browser hears of the bus as the desktop gave it, whatever
        # Zembra made of it.
        self.desktop = Desktop(bus=True)
        self.addCleanup(self.desktop.remove)
        hung = HungBus(self.desktop.root)
        self.addCleanup(hung.stop)
        host = self.folder_without_host()
        own = self.start(host, bus_address=hung.address)
        self.wait_held(own)
        self.wait_free()
        host.proc = own
        host.window = poll(lambda: host.windows(), START_BOUND, "a dialog of its own")[0]
        host.wait_ready()
        host.type("hung bus")
        host.key("Return")
        _, err = own.communicate(timeout=STEP_BOUND)
        self.assertEqual(own.returncode, 0, err)
        self.assertIn("session bus", err)
        self.assertEqual(self.desktop.records(), [dict(self.web(DDG + "hung%20bus"), bus=hung.address)])

    def test_zembra_ask_stopped_while_it_asks_lets_the_keyboard_go_and_the_keys_reach_a_dialog(self):
        host = self.host()
        host.wait_host_answers()
        asked = self.start(host)
        ask = poll(lambda: child_pids(asked.pid), STEP_BOUND, "zembra-ask to start", cadence=0.001)[0]
        os.kill(ask, signal.SIGSTOP)
        self.wait_held(asked)
        self.type_now("stopped")
        self.wait_free()
        self.launch_once_focused(host)
        host.wait_dialog_gone()
        self.assertEqual(self.desktop.records()[-1], self.web(DDG + "stopped"))

    def test_the_host_stopped_while_the_keyboard_is_held_leaves_the_keys_to_a_dialog_of_its_own(self):
        host = self.host()
        host.wait_host_answers()
        os.kill(host.proc.pid, signal.SIGSTOP)
        self.addCleanup(lambda: host.proc.poll() is None and os.kill(host.proc.pid, signal.SIGCONT))
        own = self.start(host)
        self.wait_held(own)
        self.type_now("own dialog")
        self.wait_free()
        own_dialog = poll(lambda: [w for w in host.windows()], START_BOUND, "a dialog of its own")[0]
        host.window = own_dialog
        poll(lambda: self.display.xdotool("getwindowfocus", check=False).strip() == str(own_dialog),
             STEP_BOUND, "its dialog to have the keyboard")
        host.key("Return")
        _, err = own.communicate(timeout=STEP_BOUND)
        self.assertEqual(own.returncode, 0, err)
        self.assertEqual(self.desktop.records(), [self.web(DDG + "own%20dialog")])

    def test_keys_typed_at_once_follow_a_phrase_shown_by_the_host(self):
        host = self.host()
        host.wait_host_answers()
        asked = self.start(host, "two", "words")
        self.wait_held(asked)
        self.type_now(" more")
        self.wait_free()
        self.assertEqual(asked.wait(STEP_BOUND), 0, asked.stderr.read())
        self.launch_once_focused(host)
        host.wait_dialog_gone()
        self.assertEqual(self.desktop.records()[-1:], [self.web(DDG + "two%20words%20more")], host.output())
        self.assertTrue(host.running())

    def test_a_cold_start_takes_the_keyboard_once_another_client_lets_it_go(self):
        host = self.folder_without_host()
        self.assertTrue(self.keyboard.grab(), "the keyboard is held already")
        try:
            own = self.start(host)
            # The first 50 ms of the start: zembra-start asks for the
            # keyboard again and again meanwhile, and the full program it
            # becomes takes longer than that only to load its libraries
            # (bench: --version, exec to exit), so its window cannot have
            # the keyboard yet. (After 200 ms a fast machine's window had it
            # already, and then nothing needs to hold the keyboard.)
            time.sleep(0.05)
        finally:
            self.keyboard.release()
        self.wait_held(own)
        self.type_now("abcdef")
        self.wait_free()
        host.proc = own
        self.launch_once_focused(host)
        _, err = own.communicate(timeout=STEP_BOUND)
        self.assertEqual(own.returncode, 0, err)
        self.assertEqual(self.desktop.records(), [self.web(DDG + "abcdef")])

    def test_keys_no_dialog_takes_go_back_to_the_window_that_had_the_focus(self):
        """No host, and the full program either fails at once or takes longer
        than a cold start may hold the keyboard: what was typed meanwhile is
        typed into the window that had the focus, in order, and a caller
        reading the output hears its end once the program has ended."""
        for label, program in (("fails", "import sys, time\ntime.sleep(1)\nsys.exit(3)\n"),
                               ("too slow", "import sys, time\ntime.sleep(6)\nsys.exit(3)\n")):
            with self.subTest(program=label):
                recorder = KeyRecorder(self.display, self.desktop.root)
                self.addCleanup(recorder.stop)
                host = self.folder_without_host(program)
                own = self.start(host, stdout=subprocess.PIPE)
                self.wait_held(own)
                self.type_now("given back")
                self.wait_free()
                out, _ = own.communicate(timeout=STEP_BOUND)
                self.assertEqual((own.returncode, out), (3, ""))
                try:
                    poll(lambda: recorder.typed() == "given back", STEP_BOUND,
                         "the keys in the window that had the focus")
                except AssertionError as e:
                    # Where the keys went instead, for the next look at a failure.
                    focus = self.display.xdotool("getwindowfocus", check=False).strip()
                    recorders = self.display.xdotool("search", "--name", "key recorder", check=False).split()
                    raise AssertionError("%s; it has %r; the focus is on %s, the recorders are %s"
                                         % (e, recorder.typed(), focus, recorders)) from None
                recorder.stop()

    def test_a_claim_that_comes_late_leaves_each_key_typed_exactly_once(self):
        """A running Zembra that claims the keys handed over now, near the
        bound, or long after it: each key is typed once, by the dialog when
        it claimed them in time, else back into the window that had the
        focus, and never both."""
        keys = key_map(self.display)
        for label, delay_ms, where in (("in time", 0, "dialog"), ("near the bound", 600, None),
                                       ("long after the bound", 10000, "given back")):
            with self.subTest(claim=label):
                recorder = KeyRecorder(self.display, self.desktop.root)
                self.addCleanup(recorder.stop)
                taker, record = self.start_slow_taker(delay_ms)
                try:
                    in_dialog, in_recorder = self.type_for_a_slow_taker(recorder, record, keys)
                finally:
                    # The next taker owns the id only once this one is gone.
                    stop_process(taker)
                    recorder.stop()
                story = "typed by the dialog %r, in the recorder %r" % (in_dialog, in_recorder)
                self.assertEqual(sorted(in_dialog + in_recorder), sorted("hello"), story)
                if in_dialog:
                    # None typed back: what the hold missed (a loaded
                    # machine's xdotool still typing) came after, directly.
                    self.assertEqual(in_dialog + in_recorder, "hello", story)
                if where == "dialog":
                    self.assertNotEqual(in_dialog, "", story)
                elif where == "given back":
                    self.assertEqual(in_dialog, "", story)

    def test_keys_typed_back_go_past_a_client_that_takes_the_keyboard_once_it_is_free(self):
        """Another client grabs the keyboard the moment the quick start lets
        it go, and keeps it a while: the keys typed back wait for it to let
        go, and reach the window that had the focus rather than that client
        (which would take them while it holds the keyboard)."""
        # Past the holder's wait for a claim, well within its wait for the
        # keyboard to be free before it types the keys back.
        hold = 1.6 * (3 if "ASAN_OPTIONS" in os.environ else 1)
        with self.subTest(path="a cold start whose program is too slow"):
            recorder = KeyRecorder(self.display, self.desktop.root)
            self.addCleanup(recorder.stop)
            host = self.folder_without_host("import sys, time\ntime.sleep(6)\nsys.exit(3)\n")
            own = self.start(host, stdout=subprocess.PIPE)
            self.wait_held(own)
            had = self.grab_once_free(hold)
            self.type_now("given back")
            poll(had.is_set, FREE_BOUND, "the other client to take the keyboard")
            self.wait_free()
            out, _ = own.communicate(timeout=STEP_BOUND)
            self.assertEqual((own.returncode, out), (3, ""))
            poll(lambda: recorder.typed() == "given back", STEP_BOUND, "the keys in the window that had the focus")
            recorder.stop()
        with self.subTest(path="a claim long after the bound"):
            recorder = KeyRecorder(self.display, self.desktop.root)
            self.addCleanup(recorder.stop)
            taker, record = self.start_slow_taker(10000)
            try:
                had = []
                in_dialog, in_recorder = self.type_for_a_slow_taker(
                    recorder, record, key_map(self.display), lambda: had.append(self.grab_once_free(hold)))
                self.assertTrue(had[0].is_set(), "the other client never had the keyboard")
            finally:
                stop_process(taker)
                recorder.stop()
            self.assertEqual((in_dialog, in_recorder), ("", "hello"))

    def start_slow_taker(self, delay_ms):
        """A running Zembra of the test's own that claims the keys offered to
        it delay_ms late, naming the window that has the focus as its
        dialog; once it owns the id: the process and its record's path."""
        focus = self.display.xdotool("getwindowfocus").strip()
        folder = tempfile.mkdtemp(prefix="taker-", dir=self.desktop.root)
        record, ready = os.path.join(folder, "record"), os.path.join(folder, "ready")
        taker = subprocess.Popen([os.environ["ZEMBRA_SLOW_TAKER"], os.environ["ZEMBRA_APP_ID"], focus,
                                  str(delay_ms), record, ready],
                                 env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.bus.address),
                                 stdin=subprocess.DEVNULL)
        self.addCleanup(stop_process, taker)
        poll(lambda: os.path.exists(ready), STEP_BOUND, "the slow key taker to own the id")
        return taker, record

    def type_for_a_slow_taker(self, recorder, record, keys, once_held=None):
        """Types hello while zembra-start holds the keyboard for the slow
        taker; what the taker typed and what reached the recorder."""
        host = self.folder_without_host()
        asked = self.start(host)
        self.wait_held(asked)
        if once_held:
            once_held()
        self.type_now("hello")
        with open(record + ".typed", "w", encoding="utf-8"):
            pass
        self.wait_free()
        self.assertEqual(asked.wait(STEP_BOUND), 0, asked.stderr.read())
        poll(lambda: not self.programs_from(host.folder), STEP_BOUND, "zembra-ask to end")

        def settled():
            if not os.path.exists(record):
                return None
            with open(record, encoding="utf-8") as f:
                words = f.read().split()
            # The offer, then its settling: the keys typed, or dropped.
            if "dropped" not in words and "typed" not in words:
                return None
            return ["".join(keys[int(code)] for tag, code in zip(words, words[1:]) if tag == "typed")]
        in_dialog = poll(settled, STEP_BOUND, "the taker to hear whether to type the keys")[0]
        # A key typed after the start ended comes behind all it typed back.
        self.display.xdotool("key", "--", "z")
        poll(lambda: recorder.typed().endswith("z"), STEP_BOUND, "the key typed after")
        return in_dialog, recorder.typed()[:-1]


class HostInterface(HostSession, unittest.TestCase):
    """What the host takes from any caller on the bus."""

    def call(self, host, method, *args):
        app_id = os.environ["ZEMBRA_APP_ID"]
        env = dict(host.environment(self.bus.address))
        return subprocess.run(["gdbus", "call", "--session", "--timeout", str(int(STEP_BOUND)),
                               "--dest", app_id, "--object-path", "/" + app_id.replace(".", "/"),
                               "--method", "%s.Instance.%s" % (app_id, method)] + list(args),
                              env=env, capture_output=True, text=True, timeout=STEP_BOUND + 5)

    def keycodes(self, *keysyms):
        """The keys that type the keysyms, from the display's key map."""
        table = subprocess.run(["xmodmap", "-pke"], env=self.display.env(), capture_output=True, text=True,
                               check=True).stdout
        codes = {}
        for line in table.splitlines():
            number, _, syms = line.partition("=")
            if syms.split():
                codes.setdefault(syms.split()[0], int(number.split()[1]))
        return [codes[k] for k in keysyms]

    @staticmethod
    def keys(keycode, count):
        """count presses and releases of one key, in GVariant text."""
        one = "(true, byte %d, uint16 0, uint32 0), (false, byte %d, uint16 0, uint32 0)" % (keycode, keycode)
        return "[" + ", ".join([one] * count) + "]"

    def test_a_hand_over_of_more_keys_than_anybody_types_is_refused_as_a_whole(self):
        host = self.host()
        host.wait_host_answers()
        a, b = self.keycodes("a", "b")
        shown = self.call(host, "Show", "", str(int(time.monotonic() * 1e6)), "", "true")
        self.assertEqual(shown.returncode, 0, shown.stderr)
        self.assertIn("true", shown.stdout)
        host.window = host.find_dialog()
        refused = self.call(host, "HandOverKeys", "1", self.keys(a, 600))
        self.assertNotEqual(refused.returncode, 0)
        self.assertIn("LimitsExceeded", refused.stderr)
        taken = self.call(host, "HandOverKeys", "2", self.keys(b, 1))
        self.assertEqual((taken.returncode, taken.stdout.strip()), (0, "(true,)"), taken.stderr)
        typed = self.call(host, "SettleKeys", "2", "true")
        self.assertEqual((typed.returncode, typed.stdout.strip()), (0, "(true,)"), typed.stderr)
        host.focus()
        host.key("Return")
        host.wait_dialog_gone()
        self.assertEqual(self.desktop.records(), [self.web(DDG + "b")])

    def test_keys_are_typed_only_when_their_offer_is_committed(self):
        """Keys offered stay their holder's: an offer given up, one never
        settled, and a commit of an offer nobody made or that was settled
        already type nothing; only the commit of a claimed offer does."""
        host = self.host()
        host.wait_host_answers()
        a, b, c = self.keycodes("a", "b", "c")
        shown = self.call(host, "Show", "", str(int(time.monotonic() * 1e6)), "", "true")
        self.assertIn("true", shown.stdout, shown.stderr)
        host.window = host.find_dialog()
        steps = (("HandOverKeys", "11", self.keys(a, 1), "(true,)"),
                 ("SettleKeys", "11", "false", "(false,)"),
                 ("SettleKeys", "11", "true", "(false,)"),
                 ("HandOverKeys", "12", self.keys(c, 2), "(true,)"),
                 ("SettleKeys", "99", "true", "(false,)"),
                 ("HandOverKeys", "13", self.keys(b, 2), "(true,)"),
                 ("SettleKeys", "13", "true", "(true,)"),
                 ("SettleKeys", "13", "true", "(false,)"))
        for method, offer, argument, answer in steps:
            with self.subTest(call=(method, offer, argument[:12])):
                done = self.call(host, method, offer, argument)
                self.assertEqual((done.returncode, done.stdout.strip()), (0, answer), done.stderr)
        host.focus()
        host.key("Return")
        host.wait_dialog_gone()
        self.assertEqual(self.desktop.records(), [self.web(DDG + "bb")])

    def test_a_request_from_a_time_to_come_is_refused_as_a_stale_one(self):
        host = self.host()
        host.wait_host_answers()
        now_us = int(time.monotonic() * 1e6)
        for label, asked_at in (("to come", now_us + 60 * 10**6), ("stale", now_us - 60 * 10**6)):
            with self.subTest(asked_at=label):
                answer = self.call(host, "Show", "", str(asked_at), "", "false")
                self.assertEqual(answer.returncode, 0, answer.stderr)
                self.assertEqual(answer.stdout.strip(), "(false, uint32 0)")
        self.assertEqual(host.windows(), [])


if __name__ == "__main__":
    unittest.main()
