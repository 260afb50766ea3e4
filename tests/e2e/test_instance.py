"""One dialog per desktop session: a second start of zembra hands over to the
open dialog, which comes to the front with the keyboard, and ends."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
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


# A session bus whose one activatable service is a stand-in for the desktop
# portal that writes down that it was started and never takes its name, as a
# portal whose backend cannot start or hangs: whoever asks the bus to start
# it waits for the bus's answer.
PORTAL_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={folder}</listen>
  <auth>EXTERNAL</auth>
  <servicedir>{folder}/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""

HANGING_PORTAL = """import os, sys, time
with open(sys.argv[1], "a") as f:
    f.write("%d\\n" % os.getpid())
time.sleep(120)
"""


class StartBesideAHangingPortal(Session, unittest.TestCase):

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="zembra-portal-bus-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.started = os.path.join(self.folder, "portal-started")
        os.makedirs(os.path.join(self.folder, "services"))
        script = os.path.join(self.folder, "portal.py")
        with open(script, "w") as f:
            f.write(HANGING_PORTAL)
        with open(os.path.join(self.folder, "services", "org.freedesktop.portal.Desktop.service"), "w") as f:
            f.write("[D-BUS Service]\nName=org.freedesktop.portal.Desktop\nExec=%s %s %s\n"
                    % (sys.executable, script, self.started))
        config = os.path.join(self.folder, "bus.conf")
        with open(config, "w") as f:
            f.write(PORTAL_BUS_CONFIG.format(folder=self.folder))
        self.bus = subprocess.Popen(["dbus-daemon", "--nofork", "--nopidfile", "--print-address=1",
                                     "--config-file=" + config],
                                    stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.addCleanup(self.end_bus)
        self.address = self.bus.stdout.readline().decode().strip()
        self.assertTrue(self.address, "dbus-daemon named no address")
        # The stand-in works: a call that may start it waits on it.
        asked = subprocess.run(["dbus-send", "--bus=" + self.address, "--print-reply", "--reply-timeout=500",
                                "--dest=org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                                "org.freedesktop.DBus.Peer.Ping"], capture_output=True, text=True,
                               timeout=STEP_BOUND)
        self.assertNotEqual(asked.returncode, 0, asked.stdout)
        first = poll(self.portal_starts, STEP_BOUND, "the stand-in portal to be started")
        # Ended, so that the bus's start of it fails and a later ask starts another.
        self.end_portals()
        poll(lambda: not any(os.path.exists("/proc/%d" % pid) for pid in first), STEP_BOUND,
             "the stand-in portal to end")
        os.remove(self.started)

    def portal_starts(self):
        if not os.path.exists(self.started):
            return []
        with open(self.started) as f:
            return [int(line) for line in f if line.strip()]

    def end_portals(self):
        for pid in self.portal_starts():
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass

    def end_bus(self):
        self.end_portals()
        stop_process(self.bus)
        self.bus.stdout.close()

    def test_the_start_neither_starts_nor_waits_for_the_portal(self):
        app = self.open(bus_address=self.address)
        app.wait_ready()
        app.type("portal")
        app.key("Return")
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertEqual(self.desktop.records(), [self.web(DDG + "portal")])
        # Had the start asked for the portal, its dialog would have shown
        # only once the bus gave up on the stand-in.
        self.assertEqual(self.portal_starts(), [], "the start had the bus start the desktop portal")


if __name__ == "__main__":
    unittest.main()
