"""Engines imported from real browsers' profiles: Debian's firefox-esr and
chromium make their profiles headless in a temporary HOME (their first run
writes the prepopulated engines and the databases), a user engine with the
phrase in the middle of its address and a keyword bookmark are added through
the browsers' own services and tables, icons into their own icon stores,
and `zembra --import-engines` reads them while both browsers run on those
profiles. A search through each imported engine opens what that browser
would open for the phrase. The profiles are made once for the module;
neither browser is let onto the network."""

import base64
import json
import os
import shutil
import signal
import sqlite3
import struct
import subprocess
import tempfile
import time
import unittest
import zlib

from harness import STEP_BOUND, Session, poll, zembra_executable
from marionette import Marionette

PHRASE = "zembra test"
FIREFOX = shutil.which("firefox-esr")
CHROMIUM = shutil.which("chromium")
SLOT_URL = "https://slot.example/find/{searchTerms}/page?x=1"
KEYWORD_URL = "https://kw.example/search?q=%s&lang=en"
CHROMIUM_URL = "https://chr.example/s?q={searchTerms}&ia=web"

# Firefox kept offline: no updates, remote settings, telemetry, safe
# browsing or captive-portal checks, and a proxy that leads nowhere.
USER_JS = """
user_pref("marionette.port", 0);
user_pref("network.proxy.type", 1);
user_pref("network.proxy.http", "127.0.0.1");
user_pref("network.proxy.http_port", 9);
user_pref("network.proxy.ssl", "127.0.0.1");
user_pref("network.proxy.ssl_port", 9);
user_pref("network.proxy.no_proxies_on", "");
user_pref("app.update.enabled", false);
user_pref("app.normandy.enabled", false);
user_pref("browser.search.update", false);
user_pref("browser.safebrowsing.malware.enabled", false);
user_pref("browser.safebrowsing.phishing.enabled", false);
user_pref("browser.safebrowsing.downloads.enabled", false);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("datareporting.healthreport.uploadEnabled", false);
user_pref("toolkit.telemetry.enabled", false);
user_pref("network.captive-portal-service.enabled", false);
user_pref("network.connectivity-service.enabled", false);
user_pref("network.dns.disablePrefetch", true);
user_pref("network.prefetch-next", false);
user_pref("services.settings.server", "http://127.0.0.1:9/");
user_pref("extensions.update.enabled", false);
user_pref("extensions.getAddons.cache.enabled", false);
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.aboutwelcome.enabled", false);
"""

CHROMIUM_FLAGS = ["--headless=new", "--disable-gpu", "--no-first-run", "--no-default-browser-check",
                  "--disable-background-networking", "--disable-component-update", "--disable-sync",
                  "--disable-domain-reliability", "--disable-client-side-phishing-detection",
                  "--password-store=basic", "--use-mock-keychain"]
# Chromium's sandbox cannot run as root; elsewhere it stays on.
if os.geteuid() == 0:
    CHROMIUM_FLAGS.append("--no-sandbox")


def png(size, rgb):
    """A square PNG of one colour."""
    row = b"\x00" + bytes(rgb) * size
    raw = zlib.compress(row * size)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", raw) + chunk(b"IEND", b""))


def query_plus_as_space(url):
    """The browsers write a space in a query as "+", Zembra as "%20"."""
    head, sep, query = url.partition("?")
    return head + sep + query.replace("+", "%20")


class Browsers:
    """The two profiles in one HOME, and the browsers running on them."""

    def __init__(self):
        self.home = tempfile.mkdtemp(prefix="zembra-import-")
        self.config = os.path.join(self.home, ".config")
        self.env = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=self.config,
                        XDG_CACHE_HOME=os.path.join(self.home, ".cache"),
                        XDG_DATA_HOME=os.path.join(self.home, ".local", "share"),
                        XDG_DATA_DIRS=os.path.join(self.home, "no-system-data"), MOZ_HEADLESS="1")
        self.env.pop("DISPLAY", None)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.running = []
        self.expected = {}

    def start(self, command):
        log = open(os.path.join(self.home, "browser.log"), "ab")
        proc = subprocess.Popen(command, env=self.env, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                start_new_session=True)
        log.close()
        self.running.append(proc)
        return proc

    def stop(self, proc):
        if proc.poll() is None:
            os.killpg(proc.pid, signal.SIGTERM)
            try:
                proc.wait(20)
            except subprocess.TimeoutExpired:
                os.killpg(proc.pid, signal.SIGKILL)
                proc.wait()
        self.running.remove(proc)

    # Chromium -----------------------------------------------------------

    def chromium_profile(self):
        return os.path.join(self.config, "chromium", "Default")

    def start_chromium(self):
        return self.start([CHROMIUM, "--user-data-dir=" + os.path.join(self.config, "chromium")] +
                          CHROMIUM_FLAGS + ["about:blank"])

    def make_chromium(self):
        proc = self.start_chromium()
        web_data = os.path.join(self.chromium_profile(), "Web Data")
        favicons = os.path.join(self.chromium_profile(), "Favicons")

        def written():
            try:
                with sqlite3.connect("file:%s?immutable=1" % web_data, uri=True) as db:
                    return db.execute("SELECT count(*) FROM keywords").fetchone()[0] > 0 and \
                        os.path.exists(favicons)
            except sqlite3.Error:
                return False
        poll(written, 90, "chromium to write its engines")
        self.stop(proc)
        # A user's engine as Chromium keeps one: a row like the prepopulated
        # ones, not prepopulated and not to be replaced.
        with sqlite3.connect(web_data) as db:
            db.execute("CREATE TEMP TABLE mine AS SELECT * FROM keywords WHERE keyword = 'bing.com'")
            db.execute("UPDATE mine SET id = (SELECT max(id) + 1 FROM keywords), short_name = 'Chr Engine', "
                       "keyword = 'chr', url = ?, favicon_url = 'https://chr.example/favicon.ico', "
                       "prepopulate_id = 0, safe_for_autoreplace = 0, "
                       "sync_guid = '0f6f8e1c-2f54-4a42-9d55-7d0c3e1b2a77'", (CHROMIUM_URL,))
            db.execute("INSERT INTO keywords SELECT * FROM mine")
        with sqlite3.connect(favicons) as db:
            icon = db.execute("INSERT INTO favicons (url, icon_type) VALUES ('https://chr.example/favicon.ico', 1)")
            db.execute("INSERT INTO favicon_bitmaps (icon_id, image_data, width, height) VALUES (?, ?, 32, 32)",
                       (icon.lastrowid, png(32, (200, 30, 30))))
            db.execute("INSERT INTO icon_mapping (page_url, icon_id) VALUES ('https://chr.example/', ?)",
                       (icon.lastrowid,))
        self.expected["chr"] = CHROMIUM_URL.replace("{searchTerms}", PHRASE.replace(" ", "+"))

    # Firefox ------------------------------------------------------------

    def firefox_profile(self):
        return self.firefox_folder

    def start_firefox(self):
        port_file = os.path.join(self.firefox_folder, "MarionetteActivePort")
        if os.path.exists(port_file):
            os.unlink(port_file)
        proc = self.start([FIREFOX, "--headless", "--no-remote", "--profile", self.firefox_folder, "--marionette",
                           "-remote-allow-system-access", "about:blank"])

        def port():
            try:
                with open(port_file, encoding="utf-8") as f:
                    return int(f.read().strip() or 0)
            except (OSError, ValueError):
                return 0
        return proc, poll(port, 90, "firefox to listen for Marionette")

    def make_firefox(self):
        subprocess.run([FIREFOX, "--headless", "-CreateProfile", "zembra"], env=self.env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        root = os.path.join(self.config, "mozilla", "firefox")
        if not os.path.exists(os.path.join(root, "profiles.ini")):
            root = os.path.join(self.home, ".mozilla", "firefox")
        folder = [d for d in os.listdir(root) if d.endswith(".zembra")][0]
        self.firefox_folder = os.path.join(root, folder)
        with open(os.path.join(self.firefox_folder, "user.js"), "w", encoding="utf-8") as f:
            f.write(USER_JS)
        proc, port = self.start_firefox()
        m = Marionette(port)
        icon = "data:image/png;base64," + base64.b64encode(png(32, (30, 30, 200))).decode()
        submissions = m.run("""
            const [slotUrl, keywordUrl, icon, phrase] = arguments;
            const { SearchService } = ChromeUtils.importESModule(
                "moz-src:///toolkit/components/search/SearchService.sys.mjs");
            await SearchService.init();
            await SearchService.addUserEngine({name: "Slot <b>Engine</b>", url: slotUrl, alias: "zst"});
            const { PlacesUtils } = ChromeUtils.importESModule("resource://gre/modules/PlacesUtils.sys.mjs");
            await PlacesUtils.bookmarks.insert({parentGuid: PlacesUtils.bookmarks.unfiledGuid,
                                                url: keywordUrl, title: "Keyword Engine"});
            await PlacesUtils.keywords.insert({keyword: "kwt", url: keywordUrl});
            await PlacesUtils.favicons.setFaviconForPage(Services.io.newURI(keywordUrl),
                Services.io.newURI("https://kw.example/favicon.ico"), Services.io.newURI(icon));
            const engine = SearchService.getEngineByAlias
                ? await SearchService.getEngineByAlias("zst") : null;
            const found = engine || (await SearchService.getEngines()).find(e => e.name.startsWith("Slot"));
            // What the address bar opens for "kwt <phrase>": the keyword's
            // address with the phrase escaped as a URI component.
            return {zst: found.getSubmission(phrase).uri.spec,
                    kwt: keywordUrl.replace("%s", encodeURIComponent(phrase))};
        """, [SLOT_URL, KEYWORD_URL, icon, PHRASE])
        m.close()
        proc.wait(60)
        self.running.remove(proc)
        self.expected.update(submissions)

    def remove(self):
        for proc in list(self.running):
            self.stop(proc)
        shutil.rmtree(self.home, ignore_errors=True)


@unittest.skipUnless(FIREFOX and CHROMIUM, "firefox-esr and chromium are not installed")
class ImportFromBrowsers(Session, unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.browsers = Browsers()
        try:
            cls.browsers.make_chromium()
            cls.browsers.make_firefox()
            # Both run on their profiles while Zembra imports.
            cls.browsers.start_chromium()
            cls.browsers.start_firefox()
            cls.imported = cls.run_import(["--json"])
        except BaseException:
            cls.browsers.remove()
            super().tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.browsers.remove()
        super().tearDownClass()

    @classmethod
    def run_import(cls, args):
        run = subprocess.run([zembra_executable(), "--import-engines"] + args, env=cls.browsers.env,
                             capture_output=True, text=True, timeout=120)
        assert run.returncode == 0, (run.returncode, run.stdout, run.stderr)
        return run

    def page(self):
        with open(os.path.join(self.browsers.config, "Varnholt Software", "Zembra.xml"), encoding="utf-8") as f:
            return f.read()

    def added(self, kind):
        report = json.loads(self.imported.stdout)
        return {e["keyword"]: e for s in report["sources"] if s["kind"] == kind for e in s["added"]}

    def test_the_user_engines_and_keyword_bookmarks_come_with_their_keywords_and_icons(self):
        firefox, chromium = self.added("Firefox"), self.added("Chromium")
        self.assertEqual(firefox["zst"]["url"], SLOT_URL)
        self.assertEqual(firefox["zst"]["name"], "Slot <b>Engine</b>")
        self.assertEqual(firefox["kwt"]["url"], KEYWORD_URL.replace("%s", "{searchTerms}"))
        self.assertTrue(firefox["kwt"]["icon"])
        self.assertEqual(chromium["chr"]["url"], CHROMIUM_URL)
        self.assertTrue(chromium["chr"]["icon"])
        # Chromium's prepopulated engines come too; its Google, whose
        # address only the browser can complete, is skipped with the reason.
        report = json.loads(self.imported.stdout)
        chromium_source = [s for s in report["sources"] if s["kind"] == "Chromium"][0]
        self.assertIn("https://www.bing.com/search?q={searchTerms}", [e["url"] for e in chromium_source["added"]])
        google = [s for s in chromium_source["skipped"] if s["name"] == "Google"]
        self.assertTrue(google and "{google:" in google[0]["reason"], chromium_source["skipped"])
        # The page holds the name as text and each icon beside its engine.
        page = self.page()
        self.assertIn("Slot &lt;b&gt;Engine&lt;/b&gt;", page)
        self.assertNotIn("<b>Engine", page)
        for engine in ("kw.example", "chr.example"):
            block = page[page.rindex("<label", 0, page.index(engine)):]
            block = block[:block.index("</label>")]
            src = block.split('<img class="icon" src="data:image/png;base64,', 1)[1].split('"', 1)[0]
            image = base64.b64decode(src)
            # 32 pixels square, drawn at 16: sharp at scale 2.
            self.assertEqual((image[:8], struct.unpack(">II", image[16:24])), (b"\x89PNG\r\n\x1a\n", (32, 32)))
            self.assertIn('width="16" height="16"', block)

    def test_a_second_import_adds_nothing_again(self):
        before = self.page()
        again = json.loads(self.run_import(["--json"]).stdout)
        self.assertEqual(again["added"], 0)
        self.assertEqual(self.page(), before)

    def test_a_search_through_each_imported_engine_opens_what_the_browser_would(self):
        page = self.page()
        for keyword in ("zst", "kwt", "chr"):
            with self.subTest(keyword=keyword):
                app = self.open(page)
                app.wait_ready()
                app.type("%s %s" % (keyword, PHRASE))
                app.key("Return")
                opened = poll(lambda: self.desktop.records() or None, STEP_BOUND, "the search to open")
                self.assertEqual(opened, [self.web(query_plus_as_space(self.browsers.expected[keyword]))])
                app.stop()


if __name__ == "__main__":
    unittest.main()
