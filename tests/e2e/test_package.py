"""The Debian package as a user meets it: installed with dpkg, run from
/usr/bin, upgraded unattended from the release whose default page was a
configuration file, removed with the background Zembra running, and purged.

Needs the package (ZEMBRA_DEB) and root, or sudo without a password; run by
tools/package-test.sh. Installs into the real system, so it refuses to run
where a zembra package is installed already.
"""

import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import harness
from harness import STEP_BOUND, START_BOUND, Session, SessionBus, Zembra, poll

APP_ID = "org.varnholt.Zembra"
# Up to 1.0 the default page was this configuration file.
OLD_CONFFILE = "/etc/zembra/Zembra.xml"
DEFAULT_PAGE = "/usr/share/zembra/Zembra.xml"
SITE_FOLDER = "/etc/xdg/Varnholt Software"
SITE_PAGE = SITE_FOLDER + "/Zembra.xml"
PRIVATE = "/usr/lib/zembra"
# Folders of the package's own, which must go with it.
OWN_FOLDERS = [PRIVATE, "/etc/zembra", SITE_FOLDER, "/usr/share/zembra", "/usr/share/doc/zembra", "/var/lib/zembra"]
# What a stock Debian does at a changed configuration file: this image's
# dpkg keeps the old one by a local setting (force-confold) instead.
REFUSE_CONFOLD = "--refuse-confold"


def as_root(argv):
    return argv if os.geteuid() == 0 else ["sudo", "-n"] + argv


def dpkg(*args):
    # Another apt on the machine holds dpkg's lock for a while.
    until = time.monotonic() + 300
    while True:
        result = subprocess.run(as_root(["dpkg", REFUSE_CONFOLD] + list(args)), capture_output=True, text=True,
                                stdin=subprocess.DEVNULL, env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
        if result.returncode != 2 or "lock" not in result.stderr or time.monotonic() > until:
            break
        time.sleep(1)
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


def apt_install(deb):
    """An unattended install or upgrade as a user's machine runs one: apt,
    no questions, stdin closed, and dpkg as it is without this image's
    setting. The exit status and the output."""
    result = subprocess.run(as_root(["apt-get", "install", "-y", "--no-install-recommends",
                                     "-o", "DPkg::Lock::Timeout=300",
                                     "-o", "Dpkg::Options::=" + REFUSE_CONFOLD, os.path.abspath(deb)]),
                            stdin=subprocess.DEVNULL, capture_output=True, text=True,
                            env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
    return result.returncode, result.stdout + result.stderr


def built_deb():
    deb = os.environ.get("ZEMBRA_DEB")
    if not deb or not os.path.isfile(deb):
        raise RuntimeError("ZEMBRA_DEB must name the built package (got %r)" % deb)
    return deb


def installed_here():
    """Whether the package under test was installed before the test (as
    autopkgtest does); the test then neither installs nor purges it."""
    return os.environ.get("ZEMBRA_INSTALLED") == "1"


def install(deb=None):
    if installed_here():
        return
    if status():
        raise RuntimeError("a zembra package is on this system already (%s); purge it first" % status())
    dpkg("-i", deb or built_deb())


def purge():
    if not installed_here() and status():
        dpkg("--purge", "zembra")


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def write_as_root(path, text):
    subprocess.run(as_root(["tee", path]), input=text, text=True, stdout=subprocess.DEVNULL, check=True)


def variant(deb, folder, version, page=None, old_layout=False):
    """The built package as another version (dpkg-deb): with another default
    page, and with old_layout as 1.0 had it, the page a configuration file
    under /etc/zembra and no maintainer scripts. Only what these tests look
    at differs; the programs are the built ones."""
    root = os.path.join(folder, "root-" + version)
    subprocess.run(["dpkg-deb", "-R", deb, root], check=True)
    control = os.path.join(root, "DEBIAN", "control")
    text = read(control)
    text = "\n".join("Version: " + version if line.startswith("Version:") else line for line in text.splitlines())
    with open(control, "w", encoding="utf-8") as f:
        f.write(text + "\n")
    shipped = root + DEFAULT_PAGE
    if page is not None:
        with open(shipped, "w", encoding="utf-8") as f:
            f.write(page)
    if old_layout:
        os.makedirs(root + "/etc/zembra")
        os.rename(shipped, root + OLD_CONFFILE)
        link = root + PRIVATE + "/Zembra.xml"
        os.remove(link)
        os.symlink("../../../etc/zembra/Zembra.xml", link)
        for script in ("preinst", "postinst", "postrm", "prerm"):
            path = os.path.join(root, "DEBIAN", script)
            if os.path.exists(path):
                os.remove(path)
        with open(os.path.join(root, "DEBIAN", "conffiles"), "w") as f:
            f.write(OLD_CONFFILE + "\n")
    sums = subprocess.run(["find", ".", "-path", "./DEBIAN", "-prune", "-o", "-type", "f", "-printf", "%P\\0"],
                          cwd=root, capture_output=True, check=True).stdout.split(b"\0")
    listed = subprocess.run(["xargs", "-0", "md5sum"], cwd=root, input=b"\0".join(p for p in sums if p),
                            capture_output=True, check=True).stdout
    with open(os.path.join(root, "DEBIAN", "md5sums"), "wb") as f:
        f.write(listed)
    out = os.path.join(folder, "zembra_%s.deb" % version)
    subprocess.run(["dpkg-deb", "--root-owner-group", "-b", root, out], check=True, capture_output=True)
    shutil.rmtree(root)
    return out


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
        # The page beside the program is the default in /usr/share, through a
        # link; it is the package's, not configuration: no conffile at all.
        self.assertTrue(os.path.islink(os.path.join(PRIVATE, "Zembra.xml")))
        self.assertEqual(os.path.realpath(os.path.join(PRIVATE, "Zembra.xml")), DEFAULT_PAGE)
        self.assertTrue(os.path.isfile(DEFAULT_PAGE) and not os.path.islink(DEFAULT_PAGE))
        conffiles = subprocess.run(["dpkg-query", "-W", "-f=${Conffiles}", "zembra"], capture_output=True,
                                   text=True, check=True).stdout.split()
        self.assertEqual(conffiles, [])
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
        # The user's guide.
        guide = [f for f in files if f.startswith("/usr/share/doc/zembra/README.md")]
        self.assertEqual(len(guide), 1, files)
        # Nobody is opted in to the host at login by installing; no checksum
        # record of the page beside it.
        self.assertEqual([f for f in files if f.startswith("/etc/xdg") or f.endswith(".installed")], [])
        # Everything under /usr.
        self.assertEqual([f for f in files if not f.startswith("/usr/") and f not in ("/.", "/usr")], [])
        entry = read("/usr/share/applications/%s.desktop" % APP_ID).splitlines()
        self.assertIn("Exec=/usr/bin/zembra", entry)
        self.assertIn("Icon=%s" % APP_ID, entry)
        # The menu entry and the software centre's listing in the catalogues'
        # languages, as installed.
        info = read("/usr/share/metainfo/%s.metainfo.xml" % APP_ID)
        for lang in ("de", "fr"):
            with self.subTest(lang=lang):
                self.assertTrue(os.path.isfile("/usr/share/locale/%s/LC_MESSAGES/zembra.mo" % lang))
                for key in ("GenericName", "Comment", "Keywords"):
                    line = [l for l in entry if l.startswith("%s[%s]=" % (key, lang))]
                    self.assertEqual(len(line), 1, entry)
                    english = [l for l in entry if l.startswith(key + "=")][0].split("=", 1)[1]
                    self.assertNotEqual(line[0].split("=", 1)[1], english)
                self.assertIn('<summary xml:lang="%s">' % lang, info)
                self.assertIn('<p xml:lang="%s">' % lang, info)
        # The README tells to use xdg-settings and xdg-mime.
        suggests = subprocess.run(["dpkg-query", "-W", "-f=${Suggests}", "zembra"], capture_output=True,
                                  text=True, check=True).stdout
        self.assertIn("xdg-utils", suggests)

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
        default = read(DEFAULT_PAGE)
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
        self.assertEqual(read(DEFAULT_PAGE), default)


def engine_changed(page, url):
    """The page with its first engine's address replaced."""
    changed = page.replace("https://duckduckgo.com/?q=", url, 1)
    assert changed != page
    return changed


class Searching(Session):
    """/usr/bin/zembra searching on a desktop of the test's own."""

    def search_installed(self, phrase):
        self.desktop = harness.Desktop()
        self.addCleanup(self.desktop.remove)
        # The system's configuration folders, where a site-wide page is.
        app = Zembra(self.display, self.desktop, use_build_folder=True, env={"XDG_CONFIG_DIRS": "/etc/xdg"})
        app.exe = "/usr/bin/zembra"
        self.addCleanup(app.stop)
        app.start()
        app.focus()
        app.type(phrase)
        app.key("Return")
        self.assertEqual(app.wait_exit(), 0, app.output())
        return self.desktop.records()


@unittest.skipIf(installed_here(), "installs and upgrades packages of its own")
class Upgrade(Searching, unittest.TestCase):
    """From 1.0, whose default page was the configuration file
    /etc/zembra/Zembra.xml, to this one, and on to a later one with another
    default page: unattended, as a stock Debian runs it."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.folder = tempfile.mkdtemp(prefix="zembra-debs-")
        deb = built_deb()
        page = read(os.path.join(os.environ["ZEMBRA_SOURCE_DIR"], "res", "Zembra.xml"))
        cls.built_page = page
        cls.old = variant(deb, cls.folder, "1.0", page=page.replace("DuckDuckGo", "DuckDuckGo (1.0)"),
                          old_layout=True)
        cls.later_page = page.replace("DuckDuckGo", "DuckDuckGo (later)")
        cls.later = variant(deb, cls.folder, "1.0.99", page=cls.later_page)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)
        super().tearDownClass()

    def setUp(self):
        install(self.old)
        self.addCleanup(purge)
        self.assertEqual(subprocess.run(["dpkg-query", "-W", "-f=${Conffiles}", "zembra"], capture_output=True,
                                        text=True, check=True).stdout.split()[0::3], [OLD_CONFFILE])

    def upgrade(self, deb):
        code, output = apt_install(deb)
        self.assertEqual(code, 0, output)
        self.assertNotIn("Configuration file", output)
        self.assertEqual(status(), "install ok installed", output)
        self.assertEqual([p for p in (OLD_CONFFILE + ".dpkg-new", OLD_CONFFILE + ".dpkg-remove",
                                      SITE_PAGE + ".dpkg-new") if os.path.lexists(p)], [])
        return output

    def test_an_edited_old_page_becomes_the_site_wide_page_shown_and_kept_by_later_upgrades(self):
        edited = engine_changed(read(OLD_CONFFILE), "https://search.example/admin?q=")
        write_as_root(OLD_CONFFILE, edited)
        self.upgrade(built_deb())
        self.assertEqual(read(SITE_PAGE), edited)
        self.assertFalse(os.path.lexists("/etc/zembra"))
        self.assertEqual(read(DEFAULT_PAGE), self.built_page)
        self.assertEqual(self.search_installed("kept"),
                         [{"handler": "web", "argv": ["https://search.example/admin?q=kept"]}])
        # A later default page replaces this one without a word; the
        # administrator's page stays, and wins.
        self.upgrade(self.later)
        self.assertEqual(read(DEFAULT_PAGE), self.later_page)
        self.assertEqual(read(SITE_PAGE), edited)
        self.assertEqual(self.search_installed("still"),
                         [{"handler": "web", "argv": ["https://search.example/admin?q=still"]}])
        dpkg("--purge", "zembra")
        self.assertEqual([p for p in OWN_FOLDERS if os.path.lexists(p)], [])

    def test_an_untouched_old_page_leaves_nothing_in_etc(self):
        self.upgrade(built_deb())
        self.assertEqual([p for p in ("/etc/zembra", SITE_FOLDER) if os.path.lexists(p)], [])
        self.assertEqual(read(DEFAULT_PAGE), self.built_page)
        self.assertEqual(self.search_installed("plain"),
                         [{"handler": "web", "argv": ["https://duckduckgo.com/?q=plain"]}])
        self.upgrade(self.later)
        self.assertEqual(read(DEFAULT_PAGE), self.later_page)


def alive(pid):
    """Whether the process runs (a zombie has ended)."""
    try:
        with open("/proc/%d/stat" % pid, encoding="utf-8") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def descendants(pid):
    found, todo = [], [pid]
    while todo:
        for child in harness.child_pids(todo.pop()):
            found.append(child)
            todo.append(child)
    return found


@unittest.skipIf(installed_here(), "removes and upgrades the package")
class HostFollowsThePackage(Session, unittest.TestCase):
    """The background Zembra, kept ready for a whole session, when the
    package under it is removed or upgraded."""

    def setUp(self):
        install()
        self.addCleanup(purge)
        self.bus = SessionBus()
        self.addCleanup(self.bus.stop)
        self.desktop = harness.Desktop()
        self.addCleanup(self.desktop.remove)

    def env(self):
        env = self.display.env(self.desktop.env())
        env["DBUS_SESSION_BUS_ADDRESS"] = self.bus.address
        return env

    def owner(self):
        """The pid that holds the application id on the bus, or None."""
        out = subprocess.run(["dbus-send", "--bus=" + self.bus.address, "--print-reply",
                              "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                              "org.freedesktop.DBus.GetConnectionUnixProcessID", "string:" + APP_ID],
                             capture_output=True, text=True, timeout=STEP_BOUND).stdout.split()
        return int(out[-1]) if out and out[-2:-1] == ["uint32"] else None

    def start_host(self):
        log = open(os.path.join(self.desktop.root, "host.log"), "wb")
        self.addCleanup(log.close)
        proc = subprocess.Popen(["/usr/bin/zembra", "--background"], env=self.env(), stdin=subprocess.DEVNULL,
                                stdout=log, stderr=log, start_new_session=True)
        self.addCleanup(harness.stop_process, proc)
        poll(lambda: self.owner() == proc.pid, START_BOUND, "the host to hold the application id")
        # Its web processes, once its dialog is prepared.
        poll(lambda: len(descendants(proc.pid)) >= 1, START_BOUND, "the host's web processes")
        return proc

    def end_later(self, pid):
        def end():
            if alive(pid):
                os.kill(pid, signal.SIGTERM)
        self.addCleanup(end)

    def test_removal_leaves_no_process_of_the_program(self):
        host = self.start_host()
        family = [host.pid] + descendants(host.pid)
        dpkg("--remove", "zembra")
        removed = time.monotonic()
        # The host ends itself, and its web processes with it.
        poll(lambda: host.poll() is not None and not any(alive(p) for p in family), 5.0,
             "every process of the removed program to end")
        self.assertLess(time.monotonic() - removed, 5.0)
        self.assertEqual(host.returncode, 0)

    def test_after_an_upgrade_a_host_kept_ready_is_the_new_program(self):
        # Keep Ready chosen: the user's autostart entry, as the dialog writes it.
        folder = os.path.join(self.desktop.config, "autostart")
        os.makedirs(folder)
        with open(os.path.join(folder, APP_ID + "-background.desktop"), "w", encoding="utf-8") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Zembra in the background\n"
                    "Exec=%s/zembra --background\nTryExec=%s/zembra\n" % (PRIVATE, PRIVATE))
        host = self.start_host()
        old = [host.pid] + descendants(host.pid)
        folder = tempfile.mkdtemp(prefix="zembra-debs-")
        self.addCleanup(shutil.rmtree, folder, True)
        code, output = apt_install(variant(built_deb(), folder, "1.0.99"))
        self.assertEqual(code, 0, output)
        poll(lambda: not any(alive(p) for p in old), STEP_BOUND, "the old program's processes to end")
        poll(lambda: self.owner() not in (None, host.pid), START_BOUND, "the new host to hold the application id")
        new = self.owner()
        self.end_later(new)
        self.assertEqual(os.stat("/proc/%d/exe" % new).st_ino, os.stat(PRIVATE + "/zembra").st_ino)


@unittest.skipIf(installed_here(), "removes and purges the package")
class RemoveAndPurge(Searching, unittest.TestCase):

    def setUp(self):
        install()
        self.addCleanup(purge)

    def test_a_site_wide_page_wins_and_stays_on_reinstall_remove_and_purge_and_nothing_else_is_left(self):
        files = package_files()
        site = engine_changed(read(DEFAULT_PAGE), "https://search.example/site?q=")
        subprocess.run(as_root(["mkdir", "-p", SITE_FOLDER]), check=True)
        write_as_root(SITE_PAGE, site)
        self.assertEqual(self.search_installed("site"),
                         [{"handler": "web", "argv": ["https://search.example/site?q=site"]}])
        # Installed again: the administrator's page stays as it is.
        dpkg("-i", built_deb())
        self.assertEqual(read(SITE_PAGE), site)

        dpkg("--remove", "zembra")
        self.assertEqual(status(), "deinstall ok config-files")
        self.assertEqual(read(SITE_PAGE), site)
        self.assertEqual([f for f in files if os.path.lexists(f) and not os.path.isdir(f)], [])

        # The administrator wrote it, not the package: purging leaves it.
        self.addCleanup(subprocess.run, as_root(["rm", "-rf", SITE_FOLDER]), check=True)
        dpkg("--purge", "zembra")
        self.assertEqual(status(), "")
        self.assertEqual(read(SITE_PAGE), site)
        self.assertEqual([f for f in files + OWN_FOLDERS if f != SITE_FOLDER and os.path.lexists(f) and not (
            os.path.isdir(f) and f not in OWN_FOLDERS)], [])


if __name__ == "__main__":
    unittest.main()
