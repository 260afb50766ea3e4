"""The installed layout, and the installed program started through its link.

Installs the build into a temporary DESTDIR and prefix with `cmake --install`,
checks where each file lands, then starts <prefix>/bin/zembra (a relative
link to ../lib/zembra/zembra-start, which becomes ../lib/zembra/zembra when no
Zembra runs) in a private X server and desktop and searches: the program must
find its page beside the real file, not beside the link.
"""

import filecmp
import glob
import hashlib
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import harness
from harness import Session, Zembra

PREFIX = "/opt/zembra-test/usr"


def source_dir():
    return os.environ["ZEMBRA_SOURCE_DIR"]


def languages():
    """The languages the program has catalogues for (po/LINGUAS)."""
    with open(os.path.join(source_dir(), "po", "LINGUAS"), encoding="utf-8") as f:
        return [word for line in f for word in line.split("#")[0].split()]


def app_id():
    return os.environ["ZEMBRA_APP_ID"]


def icon_path(size, kind):
    """Where an icon goes: named after the application id, as desktops and
    software centres look it up."""
    return "share/icons/hicolor/%s/apps/%s.%s" % (size, app_id(), kind)


def metainfo():
    return "share/metainfo/%s.metainfo.xml" % app_id()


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
        # The entries as in the source, but starting the installed program by
        # its full path (with their own arguments), so that they work without
        # <prefix>/bin on PATH.
        for installed, source, exec_line in ((desktop_entry(), "zembra.desktop", "Exec=%s/bin/zembra" % PREFIX),
                                             (autostart_entry(), "zembra-background.desktop",
                                              "Exec=%s/bin/zembra --background" % PREFIX)):
            with self.subTest(entry=installed):
                with open(os.path.join(res, source), encoding="utf-8") as f:
                    source_lines = f.read().splitlines()
                with open(self.path(installed), encoding="utf-8") as f:
                    entry_lines = f.read().splitlines()
                self.assertIn(exec_line, entry_lines)
                # An entry that asks for its program names the installed one.
                if any(line.startswith("TryExec=") for line in source_lines):
                    self.assertIn("TryExec=%s/bin/zembra" % PREFIX, entry_lines)
                # The icon as installed: named after the application id.
                self.assertIn("Icon=%s" % app_id(), entry_lines)
                # Translated by the catalogues: every text the entry shows.
                for key in ("Name", "Comment"):
                    for lang in languages():
                        with self.subTest(key=key, lang=lang):
                            self.assertTrue(any(line.startswith("%s[%s]=" % (key, lang)) for line in entry_lines),
                                            entry_lines)
                if installed == desktop_entry():
                    for lang in languages():
                        self.assertNotIn("GenericName[%s]=Search Launcher" % lang, entry_lines)
                        self.assertTrue(any(line.startswith("GenericName[%s]=" % lang) for line in entry_lines))
                plain = ("Exec=", "Icon=", "TryExec=")
                self.assertEqual([line for line in entry_lines if not line.startswith(plain) and
                                  not re.match(r"[A-Za-z0-9-]+\[[^]]+\]=", line)],
                                 [line for line in source_lines if not line.startswith(plain)])
        pngs = sorted(glob.glob(os.path.join(res, "icons/hicolor/*/apps/zembra.png")))
        self.assertTrue(pngs)
        for png in pngs:
            size = png.split(os.sep)[-3]
            with self.subTest(size=size):
                self.assertTrue(filecmp.cmp(self.path(icon_path(size, "png")), png, shallow=False))
        self.assertTrue(filecmp.cmp(self.path(icon_path("scalable", "svg")),
                                    os.path.join(res, "icons/zembra.svg"), shallow=False))
        # The manual and the metainfo, with the version and the id filled in.
        with open(self.path("share/man/man1/zembra.1"), encoding="utf-8") as f:
            manual = f.read()
        self.assertIn('.TH ZEMBRA 1 ', manual)
        self.assertNotIn("@", manual)
        self.assertIn(app_id(), manual)
        with open(self.path(metainfo()), encoding="utf-8") as f:
            info = f.read()
        self.assertIn("<id>%s</id>" % app_id(), info)
        self.assertIn('<launchable type="desktop-id">%s.desktop</launchable>' % app_id(), info)
        self.assertNotIn("@", info)
        # The listing in the catalogues' languages.
        for lang in languages():
            with self.subTest(lang=lang):
                self.assertIn('<summary xml:lang="%s">' % lang, info)
                self.assertRegex(info, r'<p xml:lang="%s">' % lang)
        # Nothing else is installed.
        found = sorted(os.path.relpath(os.path.join(d, f), self.root)
                       for d, _, files in os.walk(self.root) for f in files)
        expected = sorted(["bin/zembra", "lib/zembra/zembra", "lib/zembra/zembra-start", "lib/zembra/zembra-ask",
                           "lib/zembra/Zembra.xml",
                           "lib/zembra/Zembra.xml.installed",
                           desktop_entry(), autostart_entry(),
                           "share/man/man1/zembra.1", metainfo(),
                           icon_path("scalable", "svg")] +
                          ["share/locale/%s/LC_MESSAGES/zembra.mo" % lang for lang in languages()] +
                          [icon_path(p.split(os.sep)[-3], "png") for p in pngs])
        self.assertEqual(found, expected)

    def test_installed_desktop_entry_is_valid(self):
        validate = shutil.which("desktop-file-validate")
        if validate is None:
            self.skipTest("desktop-file-validate (desktop-file-utils) is not installed")
        for entry in (desktop_entry(), autostart_entry()):
            with self.subTest(entry=entry):
                result = subprocess.run([validate, self.path(entry)], capture_output=True, text=True)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                # Not even hints (such as two main categories).
                self.assertEqual(result.stdout + result.stderr, "")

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


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class Reinstall(unittest.TestCase):
    """Installing again over an install: the page is the user's
    configuration and is treated as packaged configuration files are."""

    # A prefix with a space: the entry's Exec must quote it.
    PREFIX = "/opt/zembra test/usr"

    def install(self, destdir):
        result = subprocess.run([os.environ["CMAKE_COMMAND"], "--install", os.environ["ZEMBRA_BUILD_DIR"],
                                 "--prefix", self.PREFIX], env=dict(os.environ, DESTDIR=destdir),
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        return result.stdout + result.stderr

    def test_an_edited_page_is_kept_and_the_new_default_goes_beside_it(self):
        default = os.path.join(source_dir(), "res", "Zembra.xml")
        with open(default, encoding="utf-8") as f:
            default_text = f.read()
        older = default_text.replace("DuckDuckGo", "An older default")
        edited = default_text.replace("DuckDuckGo", "My engine")

        def untouched(page):
            pass

        def edit(page):
            with open(page, "w", encoding="utf-8") as f:
                f.write(edited)

        def older_untouched(page):
            # As an install of an older default left it: the page and its
            # recorded checksum.
            with open(page, "w", encoding="utf-8") as f:
                f.write(older)
            with open(page + ".installed", "w") as f:
                f.write(hashlib.sha256(older.encode()).hexdigest() + "\n")

        def edited_before_pages_were_recorded(page):
            edit(page)
            os.remove(page + ".installed")

        def stale_new_beside_untouched(page):
            with open(page + ".new", "w", encoding="utf-8") as f:
                f.write(older)

        # (name, what happens between the installs, page text kept or None
        # for the new default, whether a .new and the notice are expected)
        cases = [
            ("untouched", untouched, None, False),
            ("edited", edit, edited, True),
            ("older default untouched", older_untouched, None, False),
            ("edited, no record", edited_before_pages_were_recorded, edited, True),
            ("stale .new, page untouched", stale_new_beside_untouched, None, False),
        ]
        for name, between, kept, beside in cases:
            with self.subTest(name):
                destdir = tempfile.mkdtemp(prefix="zembra-reinstall-")
                self.addCleanup(shutil.rmtree, destdir, True)
                lib = destdir + self.PREFIX + "/lib/zembra"
                page = os.path.join(lib, "Zembra.xml")
                self.install(destdir)
                between(page)
                output = self.install(destdir)
                with open(page, encoding="utf-8") as f:
                    self.assertEqual(f.read(), default_text if kept is None else kept)
                self.assertEqual(os.path.exists(page + ".new"), beside)
                if beside:
                    self.assertTrue(filecmp.cmp(page + ".new", default, shallow=False))
                    self.assertIn("Kept your edited " + page, output)
                    self.assertIn(page + ".new", output)
                else:
                    self.assertNotIn("Kept your edited", output)
                # Recorded for the next install: the default installed now.
                with open(page + ".installed") as f:
                    self.assertEqual(f.read().strip(), sha256(default))

    def test_the_entry_names_the_program_by_its_full_quoted_path_and_validates(self):
        destdir = tempfile.mkdtemp(prefix="zembra-reinstall-")
        self.addCleanup(shutil.rmtree, destdir, True)
        self.install(destdir)
        entry = destdir + self.PREFIX + "/" + desktop_entry()
        with open(entry, encoding="utf-8") as f:
            lines = f.read().splitlines()
        self.assertIn('Exec="%s/bin/zembra"' % self.PREFIX, lines)
        validate = shutil.which("desktop-file-validate")
        if validate is None:
            self.skipTest("desktop-file-validate (desktop-file-utils) is not installed")
        result = subprocess.run([validate, entry], capture_output=True, text=True)
        self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))


if __name__ == "__main__":
    unittest.main()
