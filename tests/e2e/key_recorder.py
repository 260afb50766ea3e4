"""The window a person was typing in before pressing a key that brings up
Zembra: what the quick start's and the host key's tests type into, to see
which keys Zembra gave back or never held."""

import os
import subprocess
import tempfile

from harness import STEP_BOUND, poll, stop_process


class KeyRecorder:
    """The window a person was typing in before pressing the key: it has the
    focus, and writes down each key typed into it."""

    def __init__(self, display, folder, command=None, env=None):
        """The build's X11 recorder on display, or command (given the record
        and the file it makes once it has the keyboard) with env."""
        # Names of its own: a recorder before it may have left its files.
        folder = tempfile.mkdtemp(prefix="recorder-", dir=folder)
        self.record = os.path.join(folder, "typed-before")
        self.ready = ready = os.path.join(folder, "ready")
        command = command or [os.environ["ZEMBRA_KEY_RECORDER"]]
        self.proc = subprocess.Popen(command + [self.record, ready], env=env or display.env(),
                                     stdin=subprocess.DEVNULL)
        poll(lambda: os.path.exists(ready), STEP_BOUND, "the window typed in before to have the keyboard")

    def typed(self):
        if not os.path.exists(self.record):
            return ""
        with open(self.record, encoding="utf-8") as f:
            return "".join(line[:-1] if line.endswith("\n") else line for line in f)

    def stop(self):
        stop_process(self.proc)
