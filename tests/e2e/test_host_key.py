"""The resident host's own key: with a key stored in the profile, the host
holds it for the whole desktop; its press (XTEST, as a keyboard sends it)
shows the prepared dialog from inside the host, with what is typed at once
kept for it, and a second press closes a dialog that has the keyboard. The
second key, with the selection, shows it with the selected text."""

import ctypes
import os
import signal
import unittest

from harness import STEP_BOUND, Keyboard, own_primary, poll, silent_primary_owner
from key_recorder import KeyRecorder
from resident_host import DDG, HostSession
from window_menu import WindowMenu, message_text

KEY = "Ctrl+Alt+space"
PRESS = "ctrl+alt+space"
# The second key, with the selection.
SELECTION_KEY = "Ctrl+Alt+e"
SELECTION_PRESS = "ctrl+alt+e"


def store_key(desktop, text, selection_key=None):
    folder = os.path.join(desktop.config, "Varnholt Software")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "Zembra.conf"), "w", encoding="utf-8") as f:
        f.write("[Settings]\nHotKey=%s\n" % text)
        if selection_key is not None:
            f.write("SelectionHotKey=%s\n" % selection_key)


def stored_key(desktop, name="HotKey"):
    path = os.path.join(desktop.config, "Varnholt Software", "Zembra.conf")
    if not os.path.exists(path):
        return None
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith(name + "="):
                return line[len(name + "="):].strip()
    return None


class KeyGrab:
    """Another client's passive grab of a key on the root window, as a
    desktop's own shortcut daemon holds its keys."""

    def __init__(self, display_name, keysym_name, modifiers):
        x = self.x = ctypes.CDLL("libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XStringToKeysym.restype = ctypes.c_ulong
        x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x.XKeysymToKeycode.restype = ctypes.c_ubyte
        x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x.XGrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int,
                               ctypes.c_int, ctypes.c_int]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = x.XOpenDisplay(display_name.encode())
        assert self.display, "cannot open display %s" % display_name
        root = x.XDefaultRootWindow(self.display)
        code = x.XKeysymToKeycode(self.display, x.XStringToKeysym(keysym_name.encode()))
        assert code, keysym_name
        grab_mode_async = 1
        x.XGrabKey(self.display, code, modifiers, root, 0, grab_mode_async, grab_mode_async)
        x.XSync(self.display, 0)

    def close(self):
        self.x.XCloseDisplay(self.display)


CONTROL_MASK, MOD1_MASK = 1 << 2, 1 << 3


class HostKey(HostSession, unittest.TestCase):

    def host_with_key(self, text=KEY):
        store_key(self.desktop, text)
        host = self.host()
        host.wait_host_answers()
        return host

    def press_and_type(self, host, *typing):
        """The key, then at once what a person types, in one go."""
        host.display.xdotool("key", "--delay", "5", PRESS, *typing)

    def launch_from_a_press(self, lock=None):
        host = self.host_with_key()
        if lock:
            # On for this test only: the display is the class's.
            host.display.xdotool("key", lock)
            self.addCleanup(host.display.xdotool, "key", lock)
        self.assertEqual(host.windows(), [])
        self.press_and_type(host, "type", "--delay", "20", "hello world")
        host.display.xdotool("key", "Return")
        host.wait_dialog_gone()
        poll(lambda: self.desktop.records(), STEP_BOUND, "the search to open")
        self.assertEqual(self.desktop.records(), [self.web(DDG + "hello%20world")])
        self.assertTrue(host.running(), host.output())

    def test_a_press_shows_the_dialog_and_text_typed_at_once_launches(self):
        self.launch_from_a_press()

    def test_with_num_lock_on_as_well(self):
        self.launch_from_a_press("Num_Lock")

    def test_a_second_press_closes_a_focused_dialog_without_a_launch(self):
        host = self.host_with_key()
        self.press_and_type(host)
        window = host.find_dialog()
        host.wait_ready()
        poll(lambda: host.display.xdotool("getwindowfocus", check=False).strip() == str(window),
             STEP_BOUND, "the dialog to have the keyboard")
        host.type("not this")
        self.press_and_type(host)
        host.wait_dialog_gone()
        self.assertEqual(self.desktop.records(), [])
        self.assertTrue(host.running(), host.output())
        # The next press shows the next dialog, empty.
        host.wait_host_answers()
        self.press_and_type(host, "type", "--delay", "20", "next")
        host.display.xdotool("key", "Return")
        host.wait_dialog_gone()
        poll(lambda: self.desktop.records(), STEP_BOUND, "the search to open")
        self.assertEqual(self.desktop.records(), [self.web(DDG + "next")])

    def test_a_press_brings_an_open_dialog_without_the_keyboard_to_the_front(self):
        host = self.host_with_key()
        self.press_and_type(host, "type", "--delay", "20", "kept")
        host.find_dialog()
        host.wait_ready()
        # Another window takes the keyboard; the dialog stays open behind it.
        recorder = KeyRecorder(self.display, self.desktop.root)
        self.addCleanup(recorder.stop)
        self.press_and_type(host, "type", "--delay", "20", " and more")
        host.display.xdotool("key", "Return")
        host.wait_dialog_gone()
        poll(lambda: self.desktop.records(), STEP_BOUND, "the search to open")
        self.assertEqual(self.desktop.records(), [self.web(DDG + "kept%20and%20more")])
        self.assertEqual(host.windows(), [])
        self.assertNotIn("more", recorder.typed())

    def test_a_stopped_host_holds_the_keyboard_only_while_the_key_is_down(self):
        host = self.host_with_key()
        recorder = KeyRecorder(self.display, self.desktop.root)
        self.addCleanup(recorder.stop)
        os.kill(host.proc.pid, signal.SIGSTOP)
        self.addCleanup(os.kill, host.proc.pid, signal.SIGCONT)
        self.press_and_type(host, "type", "--delay", "20", "still mine")
        # What was typed after the key went up reached the window that had
        # the focus (as did the modifiers, pressed before the key), and
        # nothing holds the keyboard.
        poll(lambda: recorder.typed().endswith("still mine"), STEP_BOUND, "the keys to reach the window typed in")
        self.assertEqual(recorder.typed(), "<Control_L><Alt_L>still mine")
        keyboard = Keyboard(self.display.name)
        self.addCleanup(keyboard.close)
        self.assertTrue(keyboard.free())

    def test_a_key_another_client_holds_is_left_to_it(self):
        grab = KeyGrab(self.display.name, "space", CONTROL_MASK | MOD1_MASK)
        self.addCleanup(grab.close)
        host = self.host_with_key()
        poll(lambda: "Ctrl+Alt+space" in host.output(), STEP_BOUND, "the host to say it cannot have the key")
        self.press_and_type(host)
        # Nothing shows: the press was the other client's.
        host.wait_host_answers()
        self.assertEqual(host.windows(), [])
        self.assertTrue(host.running(), host.output())


class SelectionKey(HostSession, unittest.TestCase):
    """The host's second key: its press shows the dialog with the selected
    text as the phrase, all of it selected."""

    def test_a_press_shows_the_selection_and_typing_at_once_replaces_it(self):
        store_key(self.desktop, KEY, SELECTION_KEY)
        host = self.host()
        cases = [
            ("selected\nwords", (), DDG + "selected%20words"),
            # Typed right after the press, while the selection is read: it
            # replaces the selection.
            ("selected words", ("type", "--delay", "20", "dogs"), DDG + "dogs"),
        ]
        for selected, typing, url in cases:
            with self.subTest(selected=selected, typing=typing):
                own_primary(self, selected)
                host.wait_host_answers()
                before = len(self.desktop.records())
                host.display.xdotool("key", "--delay", "5", SELECTION_PRESS, *typing)
                host.display.xdotool("key", "Return")
                host.wait_dialog_gone()
                poll(lambda: len(self.desktop.records()) > before, STEP_BOUND, "the search to open")
                self.assertEqual(self.desktop.records()[before:], [self.web(url)])
        # An owner that never answers: the keys typed while it is asked are
        # kept, and the box holds them alone.
        silent_primary_owner(self)
        host.wait_host_answers()
        host.display.xdotool("key", "--delay", "5", SELECTION_PRESS, "type", "--delay", "20", "late")
        host.display.xdotool("key", "Return")
        host.wait_dialog_gone()
        poll(lambda: len(self.desktop.records()) > 2, STEP_BOUND, "the search to open")
        self.assertEqual(self.desktop.records()[2:], [self.web(DDG + "late")])
        # The first key shows the dialog without it.
        host.wait_host_answers()
        host.display.xdotool("key", "--delay", "5", PRESS, "type", "--delay", "20", "plain")
        host.display.xdotool("key", "Return")
        host.wait_dialog_gone()
        poll(lambda: len(self.desktop.records()) > 3, STEP_BOUND, "the search to open")
        self.assertEqual(self.desktop.records()[3:], [self.web(DDG + "plain")])
        self.assertTrue(host.running(), host.output())


class ShortcutDialog(WindowMenu, HostSession, unittest.TestCase):
    """The host's key chosen in "Keyboard Shortcut..." by keyboard alone."""

    def shortcut_dialog(self, host):
        self.open_menu_by_keyboard(host, "F10")
        host.key("s")

        def opened():
            host.assert_running()
            boxes = [w for w in host.message_boxes() if host.name_of(w) == "Keyboard Shortcut"]
            return boxes[0] if boxes else None
        return poll(opened, STEP_BOUND, "the Keyboard Shortcut dialog")

    def refusal(self, host, box):
        """The message box the Keyboard Shortcut dialog box answers with."""
        def shown():
            host.assert_running()
            boxes = [w for w in host.message_boxes() if w != box and host.name_of(w) == "Zembra"]
            return boxes[0] if boxes else None
        return poll(shown, STEP_BOUND, "the refusal")

    def host_dialog(self):
        host = self.host()
        host.ask()
        host.wait_ready()
        return host

    def close_dialog(self, host):
        host.focus()
        host.key("Escape")
        host.wait_dialog_gone()
        host.wait_host_answers()

    def test_a_key_pressed_and_confirmed_is_stored_and_held_and_none_removes_it(self):
        host = self.host_dialog()
        box = self.shortcut_dialog(host)
        # The control has the keyboard: the key goes into it, Enter confirms.
        host.key(PRESS)
        host.key("Return")
        poll(lambda: box not in host.windows(), STEP_BOUND, "the Keyboard Shortcut dialog to close")
        self.assertEqual(stored_key(self.desktop), KEY)
        self.close_dialog(host)
        # The host holds it now: its press shows the next dialog.
        host.display.xdotool("key", PRESS)
        host.window = host.find_dialog()
        host.wait_ready()
        box = self.shortcut_dialog(host)
        # The host lets its key go while the control has the keyboard: the
        # key goes into the control instead of closing the dialog.
        host.key(PRESS)
        # Alt+N would be a combination for the control: Tab reaches None,
        # which gives the keyboard back to the control, where Enter confirms.
        host.key("Tab", "space", "Return")
        poll(lambda: box not in host.windows(), STEP_BOUND, "the Keyboard Shortcut dialog to close")
        self.assertEqual(stored_key(self.desktop), "")
        self.close_dialog(host)
        # Nobody holds it any more: the press shows nothing.
        host.display.xdotool("key", PRESS)
        host.wait_host_answers()
        self.assertEqual(host.windows(), [])
        keyboard = Keyboard(self.display.name)
        self.addCleanup(keyboard.close)
        self.assertTrue(keyboard.free())

    def test_the_key_with_the_selection_is_chosen_beside_the_first_never_the_same(self):
        host = self.host_dialog()
        box = self.shortcut_dialog(host)
        host.key(PRESS)
        # Past the first None to the second key's control: the same key
        # twice is refused by name, and nothing is stored.
        host.key("Tab", "Tab")
        host.key(PRESS)
        host.key("Return")

        message = self.refusal(host, box)
        self.assertIn(KEY + " cannot be both", message_text(host, message))
        self.assertIsNone(stored_key(self.desktop))
        host.focus(message)
        host.key("Return")
        poll(lambda: message not in host.windows(), STEP_BOUND, "the refusal to close")
        # The second control has the keyboard again: another key there.
        host.focus(box)
        host.key(SELECTION_PRESS)
        host.key("Return")
        poll(lambda: box not in host.windows(), STEP_BOUND, "the Keyboard Shortcut dialog to close")
        self.assertEqual(stored_key(self.desktop), KEY)
        self.assertEqual(stored_key(self.desktop, "SelectionHotKey"), SELECTION_KEY)
        self.close_dialog(host)
        # The host holds it now: its press shows the next dialog with the selection.
        own_primary(self, "chosen words")
        host.display.xdotool("key", SELECTION_PRESS)
        host.window = host.find_dialog()
        host.focus()
        host.key("Return")
        host.wait_dialog_gone()
        poll(lambda: self.desktop.records(), STEP_BOUND, "the search to open")
        self.assertEqual(self.desktop.records(), [self.web(DDG + "chosen%20words")])

    def test_a_key_another_program_took_meanwhile_is_named_and_not_stored(self):
        host = self.host_dialog()
        box = self.shortcut_dialog(host)
        host.key(PRESS)
        # Another program takes the key before the choice is confirmed.
        grab = KeyGrab(self.display.name, "space", CONTROL_MASK | MOD1_MASK)
        self.addCleanup(grab.close)
        host.key("Return")

        message = self.refusal(host, box)
        self.assertIn(KEY, message_text(host, message))
        self.assertIsNone(stored_key(self.desktop))
        # The key stays in the dialog, which stays open for another choice.
        host.focus(message)
        host.key("Return")
        poll(lambda: message not in host.windows(), STEP_BOUND, "the refusal to close")
        self.assertIn(box, host.windows())


if __name__ == "__main__":
    unittest.main()
