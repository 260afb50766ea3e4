"""The Debian package as a user meets it: installed with dpkg, run from
/usr/bin, removed and purged.

Needs the package (ZEMBRA_DEB) and root, or sudo without a password; run by
tools/package-test.sh. Installs into the real system, so it refuses to run
where a zembra package is installed already.
"""

import os
import subprocess
import unittest

import harness
from harness import Session, Zembra

APP_ID = "org.varnholt.Zembra"
CONFFILE = "/etc/zembra/Zembra.xml"
PRIVATE = "/usr/lib/zembra"
# Folders of the package's own, which must go with it.
OWN_FOLDERS = [PRIVATE, "/etc/zembra", "/usr/share/zembra", "/usr/share/doc/zembra"]


def as_root(argv):
    return argv if os.geteuid() == 0 else ["sudo", "-n"] + argv


def dpkg(*args):
    result = subprocess.run(as_root(["dpkg"] + list(args)), capture_output=True, text=True,
                            env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
    if result.returncode != 0:
        raise AssertionError("dpkg %s: exit %d\n%s" % (" ".join(args), result.returncode,
                                                       result.stdout + result.stderr))
    return result.stdout


def status():
    """dpkg's status of zembra ("install ok installed", ...), or "" when it
    knows nothing of it."""
    result = subprocess.run(["dpkg-query", "-W", "-f=${Status}", "zembra"], capture_output=True, text=True)
    return result.stdout.strip() if result.returncode == 0 else ""


def package_files():
    """What the installed package owns, as dpkg lists it."""
    return [line for line in subprocess.run(["dpkg-query", "-L", "zembra"], capture_output=True, text=True,
                                            check=True).stdout.splitlines() if line.startswith("/")]


def install():
    deb = os.environ.get("ZEMBRA_DEB")
    if not deb or not os.path.isfile(deb):
        raise RuntimeError("ZEMBRA_DEB must name the built package (got %r)" % deb)
    if status():
        raise RuntimeError("a zembra package is on this system already (%s); purge it first" % status())
    dpkg("-i", deb)


def purge():
    if status():
        dpkg("--purge", "zembra")


class Installed(Session, unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        install()
        super().setUpClass()

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        purge()

    def test_layout(self):
        self.assertEqual(status(), "install ok installed")
        for program in ("zembra", "zembra-start", "zembra-ask"):
            path = os.path.join(PRIVATE, program)
            with self.subTest(program=program):
                self.assertTrue(os.path.isfile(path) and not os.path.islink(path) and os.access(path, os.X_OK))
        self.assertTrue(os.path.islink("/usr/bin/zembra"))
        self.assertEqual(os.path.realpath("/usr/bin/zembra"), os.path.join(PRIVATE, "zembra-start"))
        # The page beside the program is the conffile, through a link.
        self.assertTrue(os.path.islink(os.path.join(PRIVATE, "Zembra.xml")))
        self.assertEqual(os.path.realpath(os.path.join(PRIVATE, "Zembra.xml")), CONFFILE)
        self.assertTrue(os.path.isfile(CONFFILE) and not os.path.islink(CONFFILE))
        conffiles = subprocess.run(["dpkg-query", "-W", "-f=${Conffiles}", "zembra"], capture_output=True,
                                   text=True, check=True).stdout.split()
        self.assertEqual(conffiles[0::3], [CONFFILE])
        files = package_files()
        for path in ["/usr/share/applications/%s.desktop" % APP_ID,
                     "/usr/share/metainfo/%s.metainfo.xml" % APP_ID,
                     "/usr/share/man/man1/zembra.1.gz",
                     "/usr/share/icons/hicolor/48x48/apps/%s.png" % APP_ID,
                     "/usr/share/icons/hicolor/scalable/apps/%s.svg" % APP_ID,
                     "/usr/share/zembra/autostart/%s-background.desktop" % APP_ID,
                     "/usr/share/doc/zembra/copyright"]:
            with self.subTest(path=path):
                self.assertIn(path, files)
                self.assertTrue(os.path.isfile(path))
        # Nobody is opted in to the host at login by installing; no checksum
        # record of the page beside it (dpkg keeps the edits).
        self.assertEqual([f for f in files if f.startswith("/etc/xdg") or f.endswith(".installed")], [])
        # Everything under /usr or the conffile's folder.
        self.assertEqual([f for f in files if not f.startswith(("/usr/", "/etc/zembra"))
                          and f not in ("/.", "/usr", "/etc")], [])
        with open("/usr/share/applications/%s.desktop" % APP_ID, encoding="utf-8") as f:
            entry = f.read().splitlines()
        self.assertIn("Exec=/usr/bin/zembra", entry)
        self.assertIn("Icon=%s" % APP_ID, entry)

    def test_the_installed_program_searches(self):
        # Typed as soon as the window is there: the installed page carries no
        # probe, and keys typed before it is ready wait for it.
        self.desktop = harness.Desktop()
        self.addCleanup(self.desktop.remove)
        self.assertEqual(self.search_installed("packaged"),
                         [{"handler": "web", "argv": ["https://duckduckgo.com/?q=packaged"]}])

    def search_installed(self, phrase):
        """/usr/bin/zembra on this test's desktop: the phrase typed, Return;
        what it opened."""
        app = Zembra(self.display, self.desktop, use_build_folder=True)
        app.exe = "/usr/bin/zembra"
        self.addCleanup(app.stop)
        app.start()
        app.focus()
        app.type(phrase)
        app.key("Return")
        self.assertEqual(app.wait_exit(), 0, app.output())
        return self.desktop.records()

    def test_a_users_own_page_wins_over_the_installed_default(self):
        with open(CONFFILE, encoding="utf-8") as f:
            default = f.read()
        own = default.replace("https://duckduckgo.com/?q=", "https://search.example/mine?q=", 1)
        self.assertNotEqual(own, default)
        self.desktop = harness.Desktop()
        self.addCleanup(self.desktop.remove)
        folder = os.path.join(self.desktop.config, "Varnholt Software")
        os.makedirs(folder)
        with open(os.path.join(folder, "Zembra.xml"), "w", encoding="utf-8") as f:
            f.write(own)
        self.assertEqual(self.search_installed("mine"),
                         [{"handler": "web", "argv": ["https://search.example/mine?q=mine"]}])
        with open(CONFFILE, encoding="utf-8") as f:
            self.assertEqual(f.read(), default)


class RemoveAndPurge(unittest.TestCase):

    def setUp(self):
        install()
        self.addCleanup(purge)

    def test_edits_kept_on_reinstall_conffile_kept_on_remove_nothing_left_on_purge(self):
        files = package_files()
        with open(CONFFILE, encoding="utf-8") as f:
            default = f.read()
        edited = default.replace("DuckDuckGo", "The administrator's engine")
        self.assertNotEqual(edited, default)
        subprocess.run(as_root(["tee", CONFFILE]), input=edited, text=True, stdout=subprocess.DEVNULL, check=True)
        # Installed again: dpkg keeps the administrator's page.
        dpkg("-i", os.environ["ZEMBRA_DEB"])
        with open(CONFFILE, encoding="utf-8") as f:
            self.assertEqual(f.read(), edited)

        dpkg("--remove", "zembra")
        self.assertEqual(status(), "deinstall ok config-files")
        self.assertTrue(os.path.isfile(CONFFILE))
        self.assertEqual([f for f in files if os.path.lexists(f) and not os.path.isdir(f) and f != CONFFILE], [])

        dpkg("--purge", "zembra")
        self.assertEqual(status(), "")
        self.assertEqual([f for f in files + OWN_FOLDERS if os.path.lexists(f) and not (
            os.path.isdir(f) and f not in OWN_FOLDERS)], [])
        self.assertEqual([f for f in (CONFFILE + ".dpkg-old", CONFFILE + ".dpkg-dist") if os.path.lexists(f)], [])


if __name__ == "__main__":
    unittest.main()
