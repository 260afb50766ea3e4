"""The resident host as the tests drive it: `zembra --background` on a bus
of the test's own, asked for its dialog as a plain `zembra` asks, with the
quick start's programs beside it. What the host's, the command line's, the
quick start's, the user page's and the long-running tests share."""

import os
import shutil
import subprocess

from harness import (START_BOUND, STEP_BOUND, Desktop, Session, SessionBus, Zembra, default_page, poll,
                     zembra_executable)

# The default page's first engine.
DDG = "https://duckduckgo.com/?q="


class Host(Zembra):
    """The program started with --background on a shared session bus; its
    folder also holds zembra-start and zembra-ask, the quick start."""

    def __init__(self, *args, **kw):
        super().__init__(*args, **kw)
        for name in ("zembra-start", "zembra-ask"):
            built, here = os.path.join(os.path.dirname(zembra_executable()), name), os.path.join(self.folder, name)
            try:
                os.link(built, here)
            except OSError:  # another file system (a private /tmp)
                shutil.copy2(built, here)
        self.start_exe = os.path.join(self.folder, "zembra-start")

    def start_host(self, bus):
        self.bus = bus
        self.open_log()
        self.proc = subprocess.Popen([self.exe, "--background"], cwd=self.cwd,
                                     env=self.environment(bus.address), stdin=subprocess.DEVNULL,
                                     stdout=self.log, stderr=self.log, start_new_session=True)

        def registered():
            self.assert_running()
            return self.name_owned()
        poll(registered, START_BOUND, "the host to hold the application id")
        return self

    def name_owned(self):
        out = subprocess.run(["dbus-send", "--bus=" + self.bus.address, "--print-reply",
                              "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                              "org.freedesktop.DBus.NameHasOwner",
                              "string:" + os.environ["ZEMBRA_APP_ID"]],
                             capture_output=True, text=True, timeout=STEP_BOUND).stdout
        return "boolean true" in out

    def run(self, *args, program=None):
        """Runs zembra (or the program given) with the arguments on the
        host's bus to its end."""
        result = subprocess.run([program or self.exe] + list(args), cwd=self.cwd,
                                env=self.environment(self.bus.address), stdin=subprocess.DEVNULL,
                                capture_output=True, text=True, timeout=STEP_BOUND)
        self.desktop.note_output(" ".join([os.path.basename(program or self.exe)] + list(args)), result.stderr)
        return result

    def wait_host_answers(self):
        """Waits until the host's main loop answers a call.

        The host answers requests from its main loop. Right after its start,
        and right after a dialog has gone, it makes the next dialog's web
        view, which on a loaded machine can take longer than the hand-over
        waits for; `zembra` then rightly shows a dialog of its own. The tests
        want the host's, so they ask once it answers again."""
        app_id = os.environ["ZEMBRA_APP_ID"]
        listed = subprocess.run(["dbus-send", "--bus=" + self.bus.address, "--print-reply",
                                 "--reply-timeout=%d" % int(STEP_BOUND * 1000), "--dest=" + app_id,
                                 "/" + app_id.replace(".", "/"), "org.gtk.Actions.List"],
                                capture_output=True, text=True, timeout=STEP_BOUND + 5)
        assert listed.returncode == 0, listed.stderr

    def ask(self):
        """A plain zembra: asks the host to show its dialog; gives the dialog."""
        self.wait_host_answers()
        asked = self.run()
        assert asked.returncode == 0, asked.stderr
        self.window = self.find_dialog()
        return self.window

    def wait_dialog_gone(self):
        def gone():
            self.assert_running()
            return not self.windows()
        poll(gone, STEP_BOUND, "the dialog to go")


class HostSession(Session):
    window_manager = True

    def setUp(self):
        self.bus = SessionBus()
        self.addCleanup(self.bus.stop)
        self.desktop = Desktop()
        self.addCleanup(self.desktop.remove)

    def host(self, page_text=None, extra_files=None):
        if page_text is None and extra_files is None:
            with open(default_page(), encoding="utf-8") as f:
                page_text = f.read()
        host = Host(self.display, self.desktop, page_text, extra_files=extra_files)
        self.addCleanup(host.stop)
        host.start_host(self.bus)
        return host

    def search(self, host, phrase, keys=("Return",)):
        """Asks for the dialog and types at once, without waiting for anything."""
        host.ask()
        host.focus()
        host.type(phrase)
        host.key(*keys)
        host.wait_dialog_gone()
