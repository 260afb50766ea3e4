"""The installed layout, and the installed program started through its link.

Installs the build into a temporary DESTDIR and prefix with `cmake --install`,
checks where each file lands, then starts <prefix>/bin/zembra (a relative
link to ../lib/zembra/zembra-start, which becomes ../lib/zembra/zembra when no
Zembra runs) in a private X server and desktop and searches: the program must
find its page beside the real file, not beside the link.
"""

import filecmp
import glob
import os
import shutil
import subprocess
import tempfile
import unittest

import harness
from harness import Session, Zembra

PREFIX = "/opt/zembra-test/usr"


def source_dir():
    return os.environ["ZEMBRA_SOURCE_DIR"]


def desktop_entry():
    """Where the desktop entry goes: named after the application id."""
    return "share/applications/%s.desktop" % os.environ["ZEMBRA_APP_ID"]


def autostart_entry():
    """The entry a user copies to ~/.config/autostart to have the host start
    with the session."""
    return "share/zembra/autostart/%s-background.desktop" % os.environ["ZEMBRA_APP_ID"]


class Install(Session, unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.destdir = tempfile.mkdtemp(prefix="zembra-install-")
        env = dict(os.environ, DESTDIR=cls.destdir)
        result = subprocess.run([os.environ["CMAKE_COMMAND"], "--install", os.environ["ZEMBRA_BUILD_DIR"],
                                 "--prefix", PREFIX], env=env, capture_output=True, text=True)
        cls.install_output = result.stdout + result.stderr
        cls.install_status = result.returncode
        cls.root = cls.destdir + PREFIX

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.destdir, ignore_errors=True)
        super().tearDownClass()

    def path(self, relative):
        return os.path.join(self.root, relative)

    def setUp(self):
        self.assertEqual(self.install_status, 0, self.install_output)

    def test_layout(self):
        res = os.path.join(source_dir(), "res")
        program = self.path("lib/zembra/zembra")
        self.assertTrue(os.path.isfile(program) and os.access(program, os.X_OK))
        self.assertTrue(filecmp.cmp(self.path("lib/zembra/Zembra.xml"), os.path.join(res, "Zembra.xml"),
                                    shallow=False))
        start = self.path("lib/zembra/zembra-start")
        self.assertTrue(os.path.isfile(start) and os.access(start, os.X_OK))
        link = self.path("bin/zembra")
        self.assertTrue(os.path.islink(link))
        # Relative, so the tree works wherever DESTDIR put it; to the quick
        # start, which becomes the program beside it when nothing runs.
        self.assertEqual(os.readlink(link), "../lib/zembra/zembra-start")
        self.assertEqual(os.path.realpath(link), os.path.realpath(start))
        self.assertTrue(filecmp.cmp(self.path(desktop_entry()),
                                    os.path.join(res, "zembra.desktop"), shallow=False))
        self.assertTrue(filecmp.cmp(self.path(autostart_entry()),
                                    os.path.join(res, "zembra-background.desktop"), shallow=False))
        pngs = sorted(glob.glob(os.path.join(res, "icons/hicolor/*/apps/zembra.png")))
        self.assertTrue(pngs)
        for png in pngs:
            size = png.split(os.sep)[-3]
            with self.subTest(size=size):
                self.assertTrue(filecmp.cmp(self.path("share/icons/hicolor/%s/apps/zembra.png" % size), png,
                                            shallow=False))
        self.assertTrue(filecmp.cmp(self.path("share/icons/hicolor/scalable/apps/zembra.svg"),
                                    os.path.join(res, "icons/zembra.svg"), shallow=False))
        # Nothing else is installed.
        found = sorted(os.path.relpath(os.path.join(d, f), self.root)
                       for d, _, files in os.walk(self.root) for f in files)
        expected = sorted(["bin/zembra", "lib/zembra/zembra", "lib/zembra/zembra-start", "lib/zembra/Zembra.xml",
                           desktop_entry(), autostart_entry(),
                           "share/icons/hicolor/scalable/apps/zembra.svg"] +
                          ["share/icons/hicolor/%s/apps/zembra.png" % p.split(os.sep)[-3] for p in pngs])
        self.assertEqual(found, expected)

    def test_installed_desktop_entry_is_valid(self):
        validate = shutil.which("desktop-file-validate")
        if validate is None:
            self.skipTest("desktop-file-validate (desktop-file-utils) is not installed")
        for entry in (desktop_entry(), autostart_entry()):
            with self.subTest(entry=entry):
                result = subprocess.run([validate, self.path(entry)], capture_output=True, text=True)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                self.assertNotIn("error", (result.stdout + result.stderr).lower())

    def test_program_started_through_the_link_finds_its_page_and_searches(self):
        lib = self.path("lib/zembra")
        # The installed page with the probe that tells when it takes typing.
        with open(os.path.join(lib, "Zembra.xml"), encoding="utf-8") as f:
            page = f.read()
        with open(os.path.join(lib, "Zembra.xml"), "w", encoding="utf-8") as f:
            f.write(harness.probed_page(page))
        shutil.copy(harness.PROBE, os.path.join(lib, "probe.js"))

        self.desktop = harness.Desktop()
        self.addCleanup(self.desktop.remove)
        app = Zembra(self.display, self.desktop, use_build_folder=True)
        app.exe = self.path("bin/zembra")
        self.addCleanup(app.stop)
        app.start()
        app.wait_ready()
        app.type("installed")
        app.key("Return")
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertEqual(self.desktop.records(),
                         [{"handler": "web", "argv": ["https://duckduckgo.com/?q=installed"]}])


if __name__ == "__main__":
    unittest.main()
