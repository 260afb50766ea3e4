"""The quick start on GNOME Shell, Debian's default desktop: GNOME Shell
headless on Wayland (mutter with the desktop's shell and its own keys), the
same walk as on mutter alone (test_mutter.py): the dialog focused, the keys
typed from the moment `zembra` runs in its phrase box, cold, through the
host and on a second start, Enter searching, and the window menu's keys.

Run through private_tmp.sh; exits 77, a skipped test, only where GNOME
Shell cannot run here."""

import sys
import unittest

import test_mutter
from mutter_session import why_mutter_cannot_run


class QuickStartOnGnomeShell(test_mutter.QuickStartOnMutter):
    shell = True


if __name__ == "__main__":
    reason = why_mutter_cannot_run(shell=True)
    if reason:
        print("skipped: " + reason, file=sys.stderr)
        sys.exit(77)
    unittest.main(verbosity=2)
