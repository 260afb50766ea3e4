"""The user's own page and the host kept ready from the window menu.

A user with no page of their own gets the default one; "Edit Engines..." (or
`zembra --edit`) copies it to $XDG_CONFIG_HOME/Varnholt Software/Zembra.xml
and asks the desktop's editor for XML files (here a recorder registered in
the test's own mimeapps.list) to open that copy; the next dialog, cold or the
host's, shows what was saved there. "Keep Ready in the Background" writes
and removes the user's autostart entry for the host, and starts or ends the
host once the dialog has closed."""

import os
import shutil
import subprocess
import unittest
from urllib.parse import unquote, urlparse

from harness import PROBE, START_BOUND, STEP_BOUND, Session, SessionBus, default_page, poll, probed_page
from resident_host import DDG, HostSession
from window_menu import WindowMenu

ADDED = "https://added.example/find?q="
# An engine the user adds at the end of the list, reached by its keyword.
ADDED_ENGINE = """      <label class="engine" for="e-added">
        <input type="radio" name="engine" id="e-added" value="added" data-keyword="zz"/>
        <input type="hidden" name="url" value="%s"/>
        Added
      </label>
""" % ADDED
APP_ID = os.environ.get("ZEMBRA_APP_ID", "org.varnholt.Zembra")


def register_editor(desktop):
    """A recording editor, the default for the page's type (application/xml,
    as GIO types a .xml file) in the test desktop's mimeapps.list."""
    editor = os.path.join(desktop.bin, "editor")
    shutil.copy(os.path.join(desktop.bin, "html-browser"), editor)
    desktop._entry("zembra-test-editor", "Test editor", "editor", "application/xml;")
    with open(os.path.join(desktop.config, "mimeapps.list"), "a", encoding="utf-8") as f:
        f.write("application/xml=zembra-test-editor.desktop\n")


def user_page(desktop):
    return os.path.join(desktop.config, "Varnholt Software", "Zembra.xml")


def with_added_engine(text):
    at = text.index("    </div>", text.index('<div class="engines">'))
    return text[:at] + ADDED_ENGINE + text[at:]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


class UserPage(WindowMenu):
    """Checks shared by the cold and the host's runs."""

    def assert_editor_got_the_users_copy(self, default_bytes):
        """The editor was asked for the user's page, a copy of the default
        page; the default page is as it was."""
        own = user_page(self.desktop)
        edits = poll(lambda: [r for r in self.desktop.records() if r["handler"] == "editor"] or None,
                     STEP_BOUND, "the editor to be asked")
        self.assertEqual(len(edits), 1, edits)
        argv = edits[0]["argv"]
        self.assertEqual(len(argv), 1, argv)
        opened = unquote(urlparse(argv[0]).path) if argv[0].startswith("file:") else argv[0]
        self.assertEqual(opened, own)
        self.assertEqual(read(own), default_bytes)
        # The page loads probe.js from beside itself, as a page's own files
        # would be.
        shutil.copy(PROBE, os.path.join(os.path.dirname(own), "probe.js"))

    def add_engine(self):
        own = user_page(self.desktop)
        with open(own, encoding="utf-8") as f:
            write(own, with_added_engine(f.read()))

    def launch(self, app, phrase):
        """Types the added engine's keyword and a phrase, then Enter."""
        app.focus()
        app.type("zz " + phrase)
        app.key("Return")


class ColdUserPage(UserPage, Session, unittest.TestCase):

    def test_edit_engines_by_keyboard_makes_the_users_copy_and_the_next_dialog_shows_it(self):
        app = self.open(desktop_setup=register_editor)
        app.wait_ready()
        own = user_page(self.desktop)
        self.assertFalse(os.path.exists(own))
        default_path = os.path.join(app.folder, "Zembra.xml")
        default_bytes = read(default_path)
        self.open_menu_by_keyboard(app)
        app.key("e")
        self.assert_editor_got_the_users_copy(default_bytes)
        # The dialog stays as it was, and the default page untouched.
        app.key("Escape")
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.add_engine()
        edited = read(own)
        # Chosen again with a copy there: it is opened as it is, not replaced.
        app = self.open_again()
        app.wait_ready()
        self.open_menu_by_keyboard(app)
        app.key("e")
        poll(lambda: len([r for r in self.desktop.records() if r["handler"] == "editor"]) == 2,
             STEP_BOUND, "the editor to be asked again")
        self.assertEqual(read(own), edited)
        self.launch(app, "cold start")
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertEqual(self.desktop.records()[-1], self.web(ADDED + "cold%20start"))
        self.assertEqual(read(default_path), default_bytes)


class BrokenUserPage(WindowMenu, Session, unittest.TestCase):

    def test_a_broken_edit_is_explained_and_left_as_written_and_the_next_save_fixes_it(self):
        with open(default_page(), encoding="utf-8") as f:
            good = probed_page(f.read())
        broken = good.replace("https://duckduckgo.com/?q=", "https://duckduckgo.com/?ia=web&q=", 1)

        def setup(desktop):
            os.makedirs(os.path.dirname(user_page(desktop)))
            write(user_page(desktop), broken)
            shutil.copy(PROBE, os.path.join(desktop.config, "Varnholt Software", "probe.js"))
        app = self.open(desktop_setup=setup)
        shown = self.shown_text(app, "&amp;")
        self.assertIn(user_page(self.desktop), shown)
        app.key("Escape")
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertEqual(read(user_page(self.desktop)), broken.encode("utf-8"))
        # Saved again, fixed: the next dialog shows it and searches.
        write(user_page(self.desktop), with_added_engine(good))
        app = self.open_again()
        app.wait_ready()
        app.focus()
        app.type("zz fixed")
        app.key("Return")
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertEqual(self.desktop.records(), [self.web(ADDED + "fixed")])


class HostUserPage(UserPage, HostSession, unittest.TestCase):

    def test_edit_from_the_command_line_with_a_host_running_and_the_host_shows_the_saved_page(self):
        register_editor(self.desktop)
        host = self.host()
        self.search(host, "default first")
        self.assertEqual(self.desktop.records(), [self.web(DDG + "default%20first")])
        default_bytes = read(os.path.join(host.folder, "Zembra.xml"))
        # The host's next dialog is prepared from the default page by now.
        poll(lambda: host.running() and not host.windows(), STEP_BOUND, "the dialog to go")
        edit = host.run("--edit")
        self.assertEqual(edit.returncode, 0, edit.stderr)
        self.assertEqual(host.windows(), [], "--edit shows no dialog")
        self.assert_editor_got_the_users_copy(default_bytes)
        self.add_engine()
        host.ask()
        self.launch(host, "through the host")
        host.wait_dialog_gone()
        self.assertEqual(self.desktop.records()[-1], self.web(ADDED + "through%20the%20host"))
        self.assertTrue(host.running())
        # Removed again: the default page is back at the next showing.
        os.remove(user_page(self.desktop))
        self.search(host, "default again")
        self.assertEqual(self.desktop.records()[-1], self.web(DDG + "default%20again"))


class StartedProcess:
    """A process this test did not start itself (the host the dialog
    started), watched by its id as the harness watches its own."""

    def __init__(self, pid):
        self.pid = pid
        self.returncode = None

    def poll(self):
        try:
            os.kill(self.pid, 0)
            with open("/proc/%d/stat" % self.pid) as f:
                if f.read().rsplit(")", 1)[1].split()[0] == "Z":
                    return 0
            return None
        except (OSError, IndexError):
            return 0

    def wait(self, timeout=None):
        poll(lambda: self.poll() is not None, timeout or STEP_BOUND, "process %d to end" % self.pid)
        return 0


def host_started_from(exe):
    """The id of the process running exe --background, if any."""
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                argv = f.read().split(b"\0")[:-1]
        except OSError:
            continue
        if argv == [exe.encode(), b"--background"]:
            return int(pid)
    return None


class KeepReady(WindowMenu, Session, unittest.TestCase):

    def entry(self):
        return os.path.join(self.desktop.config, "autostart", APP_ID + "-background.desktop")

    def host_running(self, bus):
        out = subprocess.run(["dbus-send", "--bus=" + bus.address, "--print-reply",
                              "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                              "org.freedesktop.DBus.NameHasOwner", "string:" + APP_ID],
                             capture_output=True, text=True, timeout=STEP_BOUND).stdout
        return "boolean true" in out

    def test_checking_writes_a_valid_entry_and_starts_the_host_unchecking_ends_it_after_the_dialog(self):
        bus = SessionBus()
        self.addCleanup(bus.stop)
        app = self.open(bus_address=bus.address)
        app.wait_ready()
        self.assertFalse(os.path.exists(self.entry()))
        self.open_menu_by_keyboard(app)
        app.key("k")
        poll(lambda: os.path.exists(self.entry()), STEP_BOUND, "the autostart entry")
        validated = subprocess.run(["desktop-file-validate", self.entry()], capture_output=True, text=True)
        self.assertEqual(validated.returncode, 0, validated.stdout + validated.stderr)
        with open(self.entry(), encoding="utf-8") as f:
            lines = f.read().splitlines()
        self.assertIn("Exec=%s --background" % os.path.realpath(app.exe), lines)
        # Skipped by the session once the program is gone.
        self.assertIn("TryExec=%s" % os.path.realpath(app.exe), lines)
        # The dialog is this process's until it closes; then the host starts.
        app.key("Escape")
        self.assertEqual(app.wait_exit(), 0, app.output())
        poll(lambda: self.host_running(bus), START_BOUND, "the host to start")
        pid = host_started_from(os.path.realpath(app.exe))
        self.assertIsNotNone(pid, "a host started from this program, with --background")
        app.proc = StartedProcess(pid)
        # Asked once it answers (it makes its first dialog's view first), so
        # that the dialog that shows is the host's.
        listed = subprocess.run(["dbus-send", "--bus=" + bus.address, "--print-reply",
                                 "--reply-timeout=%d" % int(STEP_BOUND * 1000), "--dest=" + APP_ID,
                                 "/" + APP_ID.replace(".", "/"), "org.gtk.Actions.List"],
                                capture_output=True, text=True, timeout=STEP_BOUND + 5)
        self.assertEqual(listed.returncode, 0, listed.stderr)
        # In the host's dialog, the item unchecked removes the entry at once
        # and ends the host once that dialog has closed.
        asked = subprocess.run([app.exe], env=app.environment(bus.address), cwd=app.cwd,
                               capture_output=True, text=True, timeout=STEP_BOUND)
        self.assertEqual(asked.returncode, 0, asked.stderr)
        app.window = app.find_dialog()
        app.wait_ready()
        self.open_menu_by_keyboard(app)
        app.key("k")
        poll(lambda: not os.path.exists(self.entry()), STEP_BOUND, "the autostart entry to go")
        self.assertTrue(self.host_running(bus), "the host ends only after its dialog")
        app.key("Escape")
        poll(lambda: not self.host_running(bus), STEP_BOUND, "the host to end")
        app.proc.wait()
        self.assertFalse(os.path.exists(self.entry()))


if __name__ == "__main__":
    unittest.main()
