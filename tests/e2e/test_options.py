"""The command line: --help and --version answer and end; an unknown option
is refused with a short message. None of them needs a display."""

import os
import re
import subprocess
import unittest

from harness import STEP_BOUND, zembra_executable

CASES = [
    # arguments, exit status, standard output, standard error (patterns)
    (["--help"], 0, r"(?s)^Usage:\n  zembra \[OPTION…\] \[PHRASE…\]\n.*PHRASE.*--background .*--quit .*--version .*",
     r"^$"),
    (["-h"], 0, r"(?s)^Usage:\n  zembra .*--version .*", r"^$"),
    (["--version"], 0, r"^zembra \d+(\.\d+)+\n$", r"^$"),
    (["--bogus"], 2, r"^$", r"^zembra: .*--bogus.*\nTry 'zembra --help' for more information\.\n$"),
    (["-q"], 2, r"^$", r"^zembra: .*-q.*\nTry 'zembra --help' for more information\.\n$"),
    (["--version", "--bogus"], 2, r"^$", r"^zembra: .*--bogus.*\n.*\n$"),
    (["--background", "--quit"], 2, r"^$", r"^zembra: .*exclude.*\nTry 'zembra --help' for more information\.\n$"),
]


class CommandLine(unittest.TestCase):

    def test_options(self):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
        env["LC_ALL"] = env["LANG"] = "C.UTF-8"
        for args, status, out, err in CASES:
            with self.subTest(args=args):
                result = subprocess.run([zembra_executable()] + args, env=env, capture_output=True,
                                        text=True, stdin=subprocess.DEVNULL, timeout=STEP_BOUND)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertRegex(result.stdout, re.compile(out))
                self.assertRegex(result.stderr, re.compile(err))


if __name__ == "__main__":
    unittest.main()
