"""Checks the manual and the AppStream metainfo with the tools that
distributions and software centres use, and fails on anything they report.

    lint.py manual FILE      mandoc -T lint -W all, and groff -ww -z
    lint.py metainfo FILE    appstreamcli validate --no-net --pedantic
"""

import subprocess
import sys

# Hints accepted, each with its reason.
METAINFO_ACCEPTED = {
    # The component id is the application id, which is also the program's
    # name on the session bus and its desktop entry's name: reverse-DNS with
    # the application's name capitalised, as is usual for both.
    "cid-contains-uppercase-letter",
}


def run(argv):
    result = subprocess.run(argv, capture_output=True, text=True)
    return result.returncode, (result.stdout + result.stderr).strip()


def lint_manual(path):
    failures = []
    for argv in (["mandoc", "-T", "lint", "-W", "all", path], ["groff", "-ww", "-z", "-man", path]):
        status, output = run(argv)
        if status != 0 or output:
            failures.append("%s: exit %d\n%s" % (" ".join(argv), status, output))
    return failures


def lint_metainfo(path):
    argv = ["appstreamcli", "validate", "--no-net", "--pedantic", path]
    status, output = run(argv)
    # Each issue is a line "<severity letter>: <component>:<line>: <tag> ...".
    issues = [line for line in output.splitlines() if line[:3] in ("E: ", "W: ", "I: ", "P: ")]
    unexpected = [line for line in issues if line.split()[2] not in METAINFO_ACCEPTED]
    if status != 0 or unexpected or "Validation was successful" not in output:
        return ["%s: exit %d\n%s" % (" ".join(argv), status, output)]
    return []


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("manual", "metainfo"):
        print(__doc__, file=sys.stderr)
        return 2
    failures = (lint_manual if sys.argv[1] == "manual" else lint_metainfo)(sys.argv[2])
    for failure in failures:
        print(failure)
    if not failures:
        print("%s: clean" % sys.argv[2])
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
