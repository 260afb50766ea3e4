"""One dialog per desktop session: a second start of zembra hands over to the
open dialog, which comes to the front with the keyboard, and ends."""

import os
import subprocess
import unittest

from harness import STEP_BOUND, Session, SessionBus, poll, stop_process

DDG = "https://duckduckgo.com/?q="


class OneInstance(Session, unittest.TestCase):

    def setUp(self):
        self.bus = SessionBus()
        self.addCleanup(self.bus.stop)

    def focused(self):
        out = self.display.xdotool("getwindowfocus", check=False).strip()
        return int(out) if out.isdigit() else None

    def another_window_takes_the_keyboard(self):
        other = subprocess.Popen(["xmessage", "-name", "other", "another program"],
                                 env=self.display.env(), stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        self.addCleanup(stop_process, other)
        out = poll(lambda: self.display.xdotool("search", "--onlyvisible", "--name", "^other$",
                                                check=False).split(),
                   STEP_BOUND, "the other program's window")
        window = int(out[0])

        def has_keyboard():
            self.display.xdotool("windowactivate", window, check=False)
            self.display.xdotool("windowfocus", window, check=False)
            return self.focused() == window
        poll(has_keyboard, STEP_BOUND, "the other program to have the keyboard")
        return window

    def test_second_start_brings_the_open_dialog_forward_and_ends(self):
        app = self.open(bus_address=self.bus.address)
        app.wait_ready()
        # The dialog's program holds the application id on the session bus.
        names = subprocess.run(["dbus-send", "--bus=" + self.bus.address, "--print-reply",
                                "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                "org.freedesktop.DBus.ListNames"],
                               capture_output=True, text=True, timeout=STEP_BOUND).stdout
        self.assertIn('"%s"' % os.environ["ZEMBRA_APP_ID"], names)
        app.type("first ")
        self.another_window_takes_the_keyboard()

        second = subprocess.run(app.command(self.bus.address), cwd=app.cwd,
                                env=app.environment(self.bus.address), stdin=subprocess.DEVNULL,
                                capture_output=True, text=True, timeout=STEP_BOUND)
        self.assertEqual(second.returncode, 0, second.stderr)

        poll(lambda: self.focused() == app.window, STEP_BOUND, "the dialog to have the keyboard")
        dialogs = [w for w in app.windows() if not app.transient_for(w)]
        self.assertEqual(dialogs, [app.window])
        # What is typed now goes on where the phrase was left.
        app.type("second")
        app.key("Return")
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertEqual(self.desktop.records(), [self.web(DDG + "first%20second")])

    def test_without_a_session_bus_the_dialog_still_works(self):
        app = self.open(bus_address="unix:path=/nonexistent/zembra-test-bus")
        app.wait_ready()
        app.type("no bus")
        app.key("Return")
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertEqual(self.desktop.records(), [self.web(DDG + "no%20bus")])


class OneInstanceUnderWindowManager(OneInstance):
    window_manager = True


if __name__ == "__main__":
    unittest.main()
