"""The resident host: `zembra --background` keeps the next dialog prepared and
hidden; a plain `zembra` asks it to show that dialog and ends at once. The
dialog then behaves as a cold-started one, and the host prepares the next.
A host that does not answer never keeps `zembra` from showing a dialog."""

import os
import signal
import threading
import subprocess
import time
import unittest

from harness import START_BOUND, STEP_BOUND, Desktop, Keyboard, default_page, poll, probed_page, stop_process
from placement import FILL_PAGE, Placement, text_of
from resident_host import DDG, Host, HostSession
from window_menu import WindowMenu

GITHUB = "https://github.com/search?q="


class ResidentHost(HostSession, unittest.TestCase):

    def test_a_plain_start_shows_the_prepared_dialog_and_typing_at_once_launches(self):
        host = self.host()
        # Nothing shows while the host waits.
        self.assertEqual(host.windows(), [])
        self.search(host, "first search")
        self.assertEqual(self.desktop.records(), [self.web(DDG + "first%20search")])
        # The host is still there and the next dialog works as well, with an
        # engine picked by keys typed at once.
        self.assertTrue(host.running())
        self.search(host, "second one", ("Tab", "Down", "Down", "Return"))
        self.assertEqual(self.desktop.records(), [self.web(DDG + "first%20search"),
                                                  self.web(GITHUB + "second%20one")])
        self.assertTrue(host.running())

    def test_a_page_edited_between_two_showings_shows_as_edited(self):
        with open(default_page(), encoding="utf-8") as f:
            page = f.read()
        host = self.host(page)
        self.search(host, "before edit")
        # The next dialog is prepared from the old page; then the page changes:
        # the first engine now goes elsewhere.
        poll(lambda: host.running() and not host.windows(), STEP_BOUND, "the dialog to go")
        edited = page.replace("https://duckduckgo.com/?q=", "https://edited.example/?q=", 1)
        self.assertNotEqual(edited, page)
        host.write("Zembra.xml", probed_page(edited))
        self.search(host, "after edit")
        self.assertEqual(self.desktop.records(), [self.web(DDG + "before%20edit"),
                                                  self.web("https://edited.example/?q=after%20edit")])
        self.assertTrue(host.running())

    def test_quit_ends_the_host_with_status_0(self):
        host = self.host()
        # Also while its dialog is on the screen.
        host.ask()
        ended = host.run("--quit")
        self.assertEqual(ended.returncode, 0, ended.stderr)
        self.assertEqual(host.wait_exit(), 0, host.output())
        self.assertEqual(host.windows(), [])
        self.assertFalse(host.name_owned())
        # With no host left, --quit says so and asks nothing of anyone.
        again = host.run("--quit")
        self.assertEqual(again.returncode, 0)
        self.assertIn("no Zembra is running in the background", again.stderr)

    def test_quit_waits_for_a_host_busy_for_a_moment(self):
        # Stopped for a second (as a loaded machine or a debugger would keep
        # it): --quit holds no keyboard, and its request is answered once
        # the host goes on.
        host = self.host()
        os.kill(host.proc.pid, signal.SIGSTOP)
        self.addCleanup(lambda: host.proc.poll() is None and os.kill(host.proc.pid, signal.SIGCONT))
        timer = threading.Timer(1.0, os.kill, (host.proc.pid, signal.SIGCONT))
        timer.start()
        self.addCleanup(timer.cancel)
        ended = host.run("--quit")
        self.assertEqual(ended.returncode, 0, ended.stderr)
        self.assertEqual(host.wait_exit(), 0, host.output())
        self.assertFalse(host.name_owned())

    def test_sigterm_and_sigint_end_the_host_with_status_0(self):
        for sig, shown in ((signal.SIGTERM, False), (signal.SIGTERM, True), (signal.SIGINT, True)):
            with self.subTest(signal=sig.name, dialog_shown=shown):
                self.desktop = Desktop()
                self.addCleanup(self.desktop.remove)
                host = self.host()
                if shown:
                    host.ask()
                host.proc.send_signal(sig)
                self.assertEqual(host.wait_exit(), 0, host.output())
                self.assertEqual(host.windows(), [])
                host.stop()

    def test_the_end_of_the_session_ends_the_host_with_status_0(self):
        host = self.host()
        self.bus.stop()
        self.assertEqual(host.wait_exit(), 0, host.output())

    def test_a_second_background_start_leaves_the_running_host_alone(self):
        host = self.host()
        second = host.run("--background")
        self.assertNotEqual(second.returncode, 0)
        self.assertIn("already", second.stderr)
        self.search(host, "still here")
        self.assertEqual(self.desktop.records(), [self.web(DDG + "still%20here")])

    def test_a_stopped_host_does_not_keep_zembra_from_showing_its_own_dialog(self):
        host = self.host()
        os.kill(host.proc.pid, signal.SIGSTOP)
        self.addCleanup(lambda: host.proc.poll() is None and os.kill(host.proc.pid, signal.SIGCONT))
        # A plain start in the same folder, on the same bus.
        own = subprocess.Popen([host.exe], cwd=host.cwd, env=host.environment(self.bus.address),
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, text=True, start_new_session=True)
        self.addCleanup(stop_process, own)

        def dialog():
            self.assertIsNone(own.poll(), "zembra ended without a dialog")
            return host.windows()
        host.window = poll(dialog, START_BOUND, "zembra's own dialog")[0]
        host.focus()
        host.type("on its own")
        host.key("Return")
        _, err = own.communicate(timeout=STEP_BOUND)
        self.desktop.note_output("its stderr", err)
        self.assertEqual(own.returncode, 0, err)
        self.assertIn("did not answer", err)
        self.assertEqual(self.desktop.records(), [self.web(DDG + "on%20its%20own")])
        # Woken again, the host takes the request it was too late for, in
        # turn before a later call, and leaves it: no dialog shows.
        os.kill(host.proc.pid, signal.SIGCONT)
        host.wait_host_answers()
        self.assertEqual(host.windows(), [])
        ended = host.run("--quit")
        self.assertEqual(ended.returncode, 0, ended.stderr)
        self.assertEqual(host.wait_exit(), 0, host.output())
        self.assertEqual(host.windows(), [])


class QuickStart(HostSession, unittest.TestCase):
    """zembra-start: the same hand-over without loading GTK and WebKit, and the
    full program when nothing takes it."""

    def test_the_host_shows_its_dialog_and_a_phrase_reaches_it(self):
        host = self.host()
        for args, typed, opened in (((), "quick", DDG + "quick"), (("two", "words"), "", DDG + "two%20words")):
            with self.subTest(args=args):
                host.wait_host_answers()
                asked = host.run(*args, program=host.start_exe)
                self.assertEqual(asked.returncode, 0, asked.stderr)
                host.window = host.find_dialog()
                host.wait_ready()
                if typed:
                    host.type(typed)
                host.key("Return")
                host.wait_dialog_gone()
                self.assertEqual(self.desktop.records()[-1], self.web(opened))
        self.assertTrue(host.running())

    def ask_holding_the_keyboard(self, host):
        """Starts zembra-start and returns once its child zembra-ask runs: it
        starts that child only once it has tried for the keyboard (else it
        becomes zembra-ask itself), and holds on while the child asks."""
        asked = subprocess.Popen([host.start_exe], cwd=host.cwd, env=host.environment(self.bus.address),
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                 text=True)
        self.addCleanup(stop_process, asked)

        def asking():
            try:
                with open("/proc/%d/task/%d/children" % (asked.pid, asked.pid), encoding="utf-8") as f:
                    if f.read().split():
                        return True
            except OSError:
                pass
            return asked.poll() is not None and self.fail("zembra-start ended without holding the keyboard")
        poll(asking, STEP_BOUND, "the keyboard to be held", cadence=0.001)
        return asked

    def launch_once_focused(self, host, asked):
        status = asked.wait(STEP_BOUND)
        err = asked.stderr.read()
        self.desktop.note_output("zembra-start's stderr", err)
        self.assertEqual(status, 0, err)
        host.window = host.find_dialog()
        # Not host.wait_ready(): keys may have taken the caret to the engines.
        # Return follows once the window has the keyboard, and so goes after
        # the keys handed over, whenever they are delivered.
        poll(lambda: self.display.xdotool("getwindowfocus", check=False).strip() == str(host.window),
             STEP_BOUND, "the dialog to have the keyboard")
        host.key("Return")
        host.wait_dialog_gone()

    def test_keys_typed_from_the_moment_of_asking_reach_the_dialog_whole(self):
        """Typing starts while zembra-start is still asking, before any window
        of the host's shows: the keys are held and handed over in order,
        ahead of those that reach the dialog itself (Tab Down Down picks the
        third engine on the way)."""
        host = self.host()
        host.wait_host_answers()
        self.display.bind_keysyms("hello world")
        asked = self.ask_holding_the_keyboard(host)
        self.display.xdotool("type", "--delay", 30, "--", "hello")
        self.display.xdotool("key", "--delay", 30, "space", "w", "o", "r", "l", "d", "Tab", "Down", "Down")
        self.launch_once_focused(host, asked)
        self.assertEqual(self.desktop.records()[-1], self.web(GITHUB + "hello%20world"))

    def test_a_keyboard_another_client_holds_at_first_is_taken_once_free(self):
        """The desktop's own grab of the key that started Zembra lasts until
        that key is released: zembra-start asks for the keyboard again. The
        host is stopped meanwhile, so that the keys are typed before any
        window of its can show (and not long enough for the request to go
        stale)."""
        host = self.host()
        host.wait_host_answers()
        self.display.bind_keysyms("held")
        desktop = Keyboard(self.display.name)
        self.addCleanup(desktop.close)
        self.assertTrue(desktop.grab())
        os.kill(host.proc.pid, signal.SIGSTOP)
        try:
            asked = self.ask_holding_the_keyboard(host)
            desktop.release()
            time.sleep(0.05)
            self.display.xdotool("type", "--delay", 10, "--", "held")
        finally:
            os.kill(host.proc.pid, signal.SIGCONT)
        self.launch_once_focused(host, asked)
        self.assertEqual(self.desktop.records()[-1], self.web(DDG + "held"))

    def start_alone(self, host, *args):
        own = subprocess.Popen([host.start_exe] + list(args), cwd=host.cwd,
                               env=host.environment(self.bus.address), stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                               start_new_session=True)
        self.addCleanup(stop_process, own)

        def dialog():
            self.assertIsNone(own.poll(), "zembra-start ended without a dialog")
            return host.windows()
        host.window = poll(dialog, START_BOUND, "the dialog")[0]
        return own

    def test_without_a_running_zembra_it_becomes_the_program(self):
        with open(default_page(), encoding="utf-8") as f:
            host = Host(self.display, self.desktop, f.read())
        host.bus = self.bus
        version = host.run("--version", program=host.start_exe)
        self.assertEqual((version.returncode, version.stdout.split()[0]), (0, "zembra"), version.stderr)
        own = self.start_alone(host, "front", "words")
        host.proc = own
        host.wait_ready()
        host.key("Return")
        _, err = own.communicate(timeout=STEP_BOUND)
        self.desktop.note_output("its stderr", err)
        self.assertEqual(own.returncode, 0, err)
        self.assertEqual(self.desktop.records(), [self.web(DDG + "front%20words")])

    def test_without_a_running_zembra_keys_typed_from_the_start_reach_its_dialog(self):
        """No host: zembra-start becomes the full program, and a child of it
        goes on holding the keyboard until the full program's dialog has it.
        Typing starts while only that child could take it."""
        with open(default_page(), encoding="utf-8") as f:
            host = Host(self.display, self.desktop, f.read())
        host.bus = self.bus
        self.display.bind_keysyms("hello world")
        own = subprocess.Popen([host.start_exe], cwd=host.cwd, env=host.environment(self.bus.address),
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                               text=True, start_new_session=True)
        self.addCleanup(stop_process, own)
        host.proc = own

        def holder():
            # The child outlives zembra-start's turning into the full program.
            for entry in os.listdir("/proc"):
                if entry.isdigit() and int(entry) != own.pid:
                    try:
                        with open("/proc/%s/comm" % entry, encoding="utf-8") as f:
                            if f.read().strip() == "zembra-start":
                                return True
                    except OSError:
                        pass
            return own.poll() is not None and self.fail("zembra-start ended without a dialog")
        poll(holder, STEP_BOUND, "the keyboard to be held for the full program", cadence=0.002)
        self.assertEqual(host.windows(), [], "the dialog showed before the typing could start")
        self.display.xdotool("type", "--delay", 30, "--", "hello world")
        host.window = host.find_dialog()
        poll(lambda: self.display.xdotool("getwindowfocus", check=False).strip() == str(host.window),
             STEP_BOUND, "the dialog to have the keyboard")
        host.key("Return")
        _, err = own.communicate(timeout=STEP_BOUND)
        self.desktop.note_output("its stderr", err)
        self.assertEqual(own.returncode, 0, err)
        self.assertEqual(self.desktop.records(), [self.web(DDG + "hello%20world")])

    def test_a_stopped_host_does_not_keep_it_from_showing_a_dialog(self):
        host = self.host()
        host.wait_host_answers()
        os.kill(host.proc.pid, signal.SIGSTOP)
        self.addCleanup(lambda: host.proc.poll() is None and os.kill(host.proc.pid, signal.SIGCONT))
        own = self.start_alone(host)
        host.focus()
        host.type("its own")
        host.key("Return")
        _, err = own.communicate(timeout=STEP_BOUND)
        self.desktop.note_output("its stderr", err)
        self.assertEqual(own.returncode, 0, err)
        self.assertIn("did not answer", err)
        self.assertEqual(self.desktop.records(), [self.web(DDG + "its%20own")])
        os.kill(host.proc.pid, signal.SIGCONT)
        host.wait_host_answers()
        self.assertEqual(host.windows(), [])


class HostBoxes(WindowMenu, HostSession, unittest.TestCase):
    """Message boxes and the About box of a host's dialog, and a host ended
    while a box is open. Without a window manager, as the About box's own
    tests drive its menu."""

    window_manager = False

    def setUp(self):
        super().setUp()
        # No program for web links: a search is refused with a message box.
        self.desktop = Desktop(web=False)
        self.addCleanup(self.desktop.remove)

    def test_boxes_work_and_the_host_ends_with_one_open(self):
        host = self.host()
        host.ask()
        host.wait_ready()
        host.type("refused")
        host.key("Return")
        box = host.poll_message_boxes()[0]
        self.assertNotEqual(box, host.window)
        host.focus(box)
        host.key("Return")
        host.wait_message_boxes_gone()
        # The dialog stays, with its phrase; its About box opens and closes.
        self.assertIn(host.window, host.windows())
        self.open_menu_by_keyboard(host)
        host.key("a")
        about = self.wait_about(host)
        self.assertTrue(host.transient_for(about))
        host.key("Escape")
        self.wait_about_gone(host)
        self.assertIn(host.window, host.windows())
        # The refusal again, and the host is ended while its box is open.
        host.focus()
        host.key("Return")
        host.poll_message_boxes()
        host.proc.send_signal(signal.SIGTERM)
        self.assertEqual(host.wait_exit(), 0, host.output())
        self.assertEqual(host.windows(), [])
        self.assertEqual(self.desktop.records(), [])


class HostPlacement(HostSession, unittest.TestCase):
    """The host's dialogs keep their place in the profile as cold-started ones do."""

    frame_rect = Placement.frame_rect
    client_box = Placement.client_box
    settled = Placement.settled
    stored = Placement.stored
    read_profile = Placement.read_profile

    def setUp(self):
        super().setUp()
        self.profile_dir = os.path.join(self.desktop.config, "Varnholt Software")
        self.profile = os.path.join(self.profile_dir, "Zembra.conf")

    def test_the_position_is_restored_when_shown_and_stored_when_closed(self):
        os.makedirs(self.profile_dir)
        with open(self.profile, "w", encoding="utf-8") as f:
            f.write("[Settings]\nWndPos=123,45,701,399\n")
        host = self.host(extra_files={"Zembra.xml": FILL_PAGE})
        host.ask()
        frame, _ = self.settled(host, want=(123, 45, 701, 399))
        # Moved by the user, then closed: stored, and the next dialog opens there.
        self.display.xdotool("windowmove", "--sync", host.window, 300, 200, check=False)
        frame, _ = poll(lambda: (lambda r: r if r != (123, 45, 701, 399) else None)(self.settled(host)),
                        STEP_BOUND, "the window to move")
        host.focus()
        host.key("Escape")
        host.wait_dialog_gone()
        self.assertEqual(self.stored(), text_of(frame))
        host.ask()
        self.settled(host, want=frame)
        host.focus()
        host.key("Escape")
        host.wait_dialog_gone()
        self.assertTrue(host.running())


if __name__ == "__main__":
    unittest.main()
