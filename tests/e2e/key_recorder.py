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

    def __init__(self, display, folder):
        # Names of its own: a recorder before it may have left its files.
        folder = tempfile.mkdtemp(prefix="recorder-", dir=folder)
        self.record = os.path.join(folder, "typed-before")
        ready = os.path.join(folder, "ready")
        self.proc = subprocess.Popen([os.environ["ZEMBRA_KEY_RECORDER"], self.record, ready],
                                     env=display.env(), stdin=subprocess.DEVNULL)
        poll(lambda: os.path.exists(ready), STEP_BOUND, "the key recorder to have the focus")

    def typed(self):
        if not os.path.exists(self.record):
            return ""
        with open(self.record, encoding="utf-8") as f:
            return "".join(line[:-1] if line.endswith("\n") else line for line in f)

    def stop(self):
        stop_process(self.proc)
