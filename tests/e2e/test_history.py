"""Earlier phrases offered again, engine keywords and keys, and the engine of
the last search: several runs of the real program on one desktop."""

import configparser
import json
import os
import stat
import subprocess
import unittest

from harness import ATSPI_PROBE, ATSPI_PYTHON, STEP_BOUND, AccessibilityBus, ScreenReader, Session, Zembra, default_page, poll
from phrases import TOO_LONG_PHRASE, close_the_refusal

DDG = "https://duckduckgo.com/?q="
WIKIPEDIA = "https://en.wikipedia.org/wiki/Special:Search?search="
GITHUB = "https://github.com/search?q="
YOUTUBE = "https://www.youtube.com/results?search_query="
MARK = (0xFE, 0x01, 0xFD)


def page_text():
    with open(default_page(), encoding="utf-8") as f:
        return f.read()


class Runs(Session):
    """One desktop, several runs of the program on it."""

    def history_path(self):
        return os.path.join(self.desktop.home, ".local", "state", "Varnholt Software", "Zembra.history")

    def history_text(self):
        if not os.path.exists(self.history_path()):
            return ""
        with open(self.history_path(), "rb") as f:
            return f.read().decode("utf-8", "replace")

    def profile_path(self):
        return os.path.join(self.desktop.config, "Varnholt Software", "Zembra.conf")

    def search(self, phrase, keys=(), first=False, page=None):
        """One run: keys, then the phrase typed, then Return; gives what was
        opened by this run."""
        app = self.open(page) if first else self.open_again(page)
        app.wait_ready()
        before = len(self.desktop.records())
        if keys:
            app.key(*keys)
        app.type(phrase)
        app.key("Return")
        self.assertEqual(app.wait_exit(), 0, app.output())
        return self.desktop.records()[before:]


class History(Runs, unittest.TestCase):

    def test_a_phrase_searched_once_is_offered_in_the_next_run(self):
        self.assertEqual(self.search("cats and dogs", first=True), [self.web(DDG + "cats%20and%20dogs")])
        self.assertIn("cats and dogs", self.history_text())

        # Its first letters, Down (the newest match), Return: it is searched,
        # even with Return sent at once after Down, before the list has had
        # its answer from the history.
        app = self.open_again()
        app.wait_ready()
        app.type("ca")
        app.display.xdotool("key", "--delay", 0, "Down", "Return")
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertEqual(self.desktop.records()[-1], self.web(DDG + "cats%20and%20dogs"))

        # The list shows under the box while typing: a click on its first
        # line takes the entry into the box, and Return searches it. Without
        # the list the click would land on the engines and Return would
        # search "CA".
        app = self.open_again(marks=("#p",))
        app.wait_ready()
        x, _ = app.mark_centre(0)
        box = app.display.screenshot().bbox(MARK)
        app.type("CA")
        before = app.display.screenshot()
        app.display.xdotool("mousemove", "--sync", x, box[3] + 12)
        # The list comes with the answer from the history; until then the
        # click would miss it.
        self.wait_changed_below(app, box, before)
        app.display.xdotool("click", 1)
        app.key("Return")
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertEqual(self.desktop.records()[-1], self.web(DDG + "cats%20and%20dogs"))

    def wait_changed_below(self, app, box, before):
        region = (box[0], box[3] + 4, box[2], box[3] + 20)

        def changed():
            now = app.display.screenshot()
            return any(now.pixel(x, y) != before.pixel(x, y)
                       for y in range(region[1], region[3]) for x in range(region[0], region[2], 3))
        poll(changed, STEP_BOUND, "the suggestion list under the phrase box")

    def test_delete_forgets_the_highlighted_entry_for_the_next_runs_too(self):
        self.search("cats", first=True)
        self.search("cars")
        self.assertIn("cars", self.history_text())

        app = self.open_again()
        app.wait_ready()
        app.type("ca")
        # Down highlights the newest match, "cars"; Delete forgets it; Escape
        # closes only the list, a second Escape the dialog.
        app.key("Down", "Delete", "Escape")
        self.assertTrue(app.running(), "Escape with the list open closed the dialog")
        app.key("Escape")
        self.assertEqual(app.wait_exit(), 0, app.output())
        text = self.history_text()
        self.assertNotIn("cars", text)
        self.assertIn("cats", text)

        app = self.open_again()
        app.wait_ready()
        app.type("ca")
        app.key("Down", "Return")
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertEqual(self.desktop.records()[-1], self.web(DDG + "cats"))

    def test_a_screen_reader_hears_the_list_open_each_phrase_reached_and_the_list_close(self):
        self.search("cats", first=True)
        self.search("cars")
        bus = AccessibilityBus(self.display)
        self.addCleanup(bus.stop)
        reader = ScreenReader(self.display, bus, ["object:active-descendant-changed", "object:state-changed:expanded"])
        self.addCleanup(reader.stop)
        self.app = Zembra(self.display, self.desktop, page_text(), env=bus.program_env())
        self.addCleanup(self.app.stop)
        app = self.app.start(bus.address)
        app.wait_ready()
        app.type("ca")

        def expanded(state):
            return lambda e: (e["type"] == "object:state-changed:expanded" and e["detail1"] == state and
                              e["source"] == {"role": "combo box", "name": "Search for:"})

        def reached(phrase):
            return lambda e: (e["type"] == "object:active-descendant-changed" and
                              e["source"] == {"role": "combo box", "name": "Search for:"} and
                              e.get("object") == {"role": "list item", "name": phrase})

        # Each move names the phrase it reached, as the phrase box's active
        # descendant: Down opens the list at the newest, "cars"; Down, Up;
        # Delete forgets "cars", and "cats" is the one left.
        app.key("Down")
        reader.wait_for("the list opened", expanded(1))
        reader.wait_for("Down reaching cars", reached("cars"))
        for key, phrase in (("Down", "cats"), ("Up", "cars"), ("Delete", "cats")):
            app.key(key)
            reader.wait_for("%s reaching %s" % (key, phrase), reached(phrase))
        app.key("Escape")
        reader.wait_for("the list closed", expanded(0))
        self.assertTrue(app.running(), "Escape with the list open closed the dialog")
        app.key("Escape")
        self.assertEqual(app.wait_exit(), 0, app.output())

    def test_fields_with_autocomplete_off_are_neither_recorded_nor_offered(self):
        original = page_text()
        field = original.replace('name="p"', 'name="p" autocomplete="off"', 1)
        form = original.replace('<form id="search"', '<form id="search" autocomplete="off"', 1)
        self.assertNotEqual(field, original)
        self.assertNotEqual(form, original)
        for what, page in (("on the field", field), ("on its form", form)):
            with self.subTest(what):
                self.assertEqual(self.search("private words", first=True, page=page),
                                 [self.web(DDG + "private%20words")])
                self.assertNotIn("private", self.history_text())
                # Nor is anything offered there that the default page kept.
                self.search("public words")
                self.assertIn("public words", self.history_text())
                app = self.open_again(page)
                app.wait_ready()
                app.type("pu")
                app.key("Down", "Return")
                self.assertEqual(app.wait_exit(), 0, app.output())
                self.assertEqual(self.desktop.records()[-1], self.web(DDG + "pu"))

    def test_the_page_itself_can_neither_record_nor_read_the_history(self):
        # The page's own script tries the channel the layer's script uses.
        probe = """<script>
//<![CDATA[
  (function () {
    var handlers = window.webkit && window.webkit.messageHandlers;
    var channel = handlers && handlers.zembraForms;
    if (channel) {
      channel.postMessage({ op: "record", fields: ["p", "planted by the page"] });
    }
  })();
//]]>
</script>
</body>"""
        page = page_text().replace("</body>", probe, 1)
        self.search("earlier", first=True)
        self.assertEqual(self.search("abc", page=page), [self.web(DDG + "abc")])
        text = self.history_text()
        self.assertNotIn("planted", text)
        self.assertIn("abc", text)

    def test_the_history_file_is_private(self):
        self.search("cats", first=True)
        path = self.history_path()
        self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o600)
        self.assertEqual(stat.S_IMODE(os.stat(os.path.dirname(path)).st_mode), 0o700)
        # Nothing of it reached the program's output.
        self.assertNotIn("cats", self.app.output())

    def test_an_existing_wider_history_folder_is_made_private(self):
        def widen(desktop):
            folder = os.path.join(desktop.home, ".local", "state", "Varnholt Software")
            os.makedirs(folder)
            os.chmod(folder, 0o755)
        app = self.open(desktop_setup=widen)
        app.wait_ready()
        app.type("cats")
        app.key("Return")
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertIn("cats", self.history_text())
        self.assertEqual(stat.S_IMODE(os.stat(os.path.dirname(self.history_path())).st_mode), 0o700)
        self.assertEqual(stat.S_IMODE(os.stat(self.history_path()).st_mode), 0o600)

    def test_a_phrase_whose_launch_was_refused_is_not_recorded(self):
        # (what refuses it, the phrase, how it is entered, the desktop, what
        # is typed over it in the same dialog afterwards: None for Escape)
        cases = (("no browser", "nowhere to go", False, dict(web=False, html=False), None),
                 ("too long for a program's argument", TOO_LONG_PHRASE, True, {}, "then found"))
        for why, phrase, paste, desktop, then in cases:
            with self.subTest(why):
                app = self.open(**desktop)
                app.wait_ready()
                if paste:
                    app.paste(phrase)
                else:
                    app.type(phrase)
                app.key("Return")
                close_the_refusal(self, app)
                if then is None:
                    app.key("Escape")
                else:
                    # The same dialog then searches something else: that
                    # launch goes through and only it is recorded.
                    app.key("ctrl+a")
                    app.type(then)
                    app.key("Return")
                self.assertEqual(app.wait_exit(), 0, app.output())
                self.assertEqual(self.desktop.records(), [self.web(DDG + then.replace(" ", "%20"))] if then else [])
                history = self.history_text()
                self.assertNotIn(phrase[:40], history)
                if then:
                    self.assertIn(then, history)

    def test_a_damaged_history_file_neither_stops_the_program_nor_survives(self):
        garbage = b"\x00\xffnot a history\n[Settings]\np\tleftover\n" + bytes(range(256))
        for what, data in (("garbage", garbage), ("empty", b"")):
            with self.subTest(what):
                def damage(desktop, data=data):
                    folder = os.path.join(desktop.home, ".local", "state", "Varnholt Software")
                    os.makedirs(folder, mode=0o700)
                    with open(os.path.join(folder, "Zembra.history"), "wb") as f:
                        f.write(data)
                app = self.open(desktop_setup=damage)
                app.wait_ready()
                app.type("le")
                app.key("Down", "Return")
                self.assertEqual(app.wait_exit(), 0, app.output())
                # Nothing was offered from the damaged file: "le" was searched.
                self.assertEqual(self.desktop.records(), [self.web(DDG + "le")])
                with open(self.history_path(), "rb") as f:
                    written = f.read()
                self.assertNotIn(b"not a history", written)
                self.assertNotIn(b"leftover", written)
                self.assertIn(b"\tle\n", written)


class Engines(Runs, unittest.TestCase):

    def test_a_screen_reader_hears_each_engines_keyword_and_alt_key_as_its_description(self):
        bus = AccessibilityBus(self.display)
        self.addCleanup(bus.stop)
        app = self.open(bus_address=bus.address, env=bus.program_env())
        app.wait_ready()
        expected = {"DuckDuckGo": "Keyword dd, Alt+1", "Wikipedia": "Keyword w, Alt+2",
                    "GitHub": "Keyword gh, Alt+3", "Wiktionary": "Keyword wt, Alt+4",
                    "OpenStreetMap": "Keyword osm, Alt+5", "YouTube": "Keyword yt, Alt+6",
                    "Wikipedia + Wiktionary": "Keyword ww, Alt+7"}

        def radios():
            out = subprocess.run([ATSPI_PYTHON, ATSPI_PROBE, "tree", "zembra"], env=bus.reader_env(self.display),
                                 capture_output=True, text=True, timeout=STEP_BOUND)
            found = {}
            stack = [json.loads(out.stdout or "null") or {}]
            while stack:
                node = stack.pop()
                stack += node.get("children", [])
                if node.get("role") == "radio button":
                    found[node["name"]] = node["description"]
            return found if len(found) == len(expected) else None
        self.assertEqual(poll(radios, STEP_BOUND, "the engines over AT-SPI"), expected)

    def test_a_keyword_and_a_space_select_its_engine_and_are_not_searched(self):
        cases = [
            ("w cats", WIKIPEDIA + "cats"),
            ("W Cats", WIKIPEDIA + "Cats"),
            ("gh tiny http", GITHUB + "tiny%20http"),
            # Not a keyword, or not at the start: searched as typed.
            ("x cats", DDG + "x%20cats"),
            ("cats w dogs", DDG + "cats%20w%20dogs"),
            ("w", DDG + "w"),
        ]
        for phrase, url in cases:
            with self.subTest(phrase=phrase):
                self.assertEqual(self.search(phrase, first=True), [self.web(url)])

    def test_the_engine_shows_as_soon_as_the_space_is_typed(self):
        app = self.open(marks=('label[for="e-wikipedia"]',))
        app.wait_ready()
        # The radio button sits at the left end of its marked label; its
        # picture changes when it is checked, and only then.
        box = poll(lambda: app.display.screenshot().bbox(MARK), STEP_BOUND, "the marked label")
        region = [(x, y) for x in range(box[0], box[0] + 18) for y in range(box[1], box[3] + 1)]
        before = app.display.screenshot()

        def button_changed():
            now = app.display.screenshot()
            return any(now.pixel(x, y) != before.pixel(x, y) for x, y in region)
        app.type("w")
        self.assertFalse(button_changed(), "the engine changed before the space")
        app.type(" ")
        poll(button_changed, STEP_BOUND, "the encyclopedia's button to show checked")
        app.type("dogs")
        app.key("Return")
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertEqual(self.desktop.records(), [self.web(WIKIPEDIA + "dogs")])

    def test_backspace_right_after_a_keyword_gives_it_back_as_text(self):
        app = self.open()
        app.wait_ready()
        app.type("w ")
        app.key("BackSpace")
        app.type("bush")
        app.key("Return")
        self.assertEqual(app.wait_exit(), 0, app.output())
        # The engine chosen before, and the keyword searched as typed.
        self.assertEqual(self.desktop.records(), [self.web(DDG + "w%20bush")])

    def test_alt_and_a_digit_select_that_engine(self):
        cases = [
            (("alt+3",), GITHUB + "tiny%20http"),
            (("alt+6",), YOUTUBE + "tiny%20http"),
            (("alt+2", "alt+1"), DDG + "tiny%20http"),
            # There is no ninth engine: the selection stays.
            (("alt+2", "alt+9"), WIKIPEDIA + "tiny%20http"),
        ]
        for keys, url in cases:
            with self.subTest(keys=keys):
                self.assertEqual(self.search("tiny http", keys=keys, first=True), [self.web(url)])

    def test_the_last_engine_is_selected_at_the_next_start(self):
        self.assertEqual(self.search("abc", keys=("alt+3",), first=True), [self.web(GITHUB + "abc")])
        profile = configparser.ConfigParser(interpolation=None)
        profile.optionxform = str
        profile.read(self.profile_path(), encoding="utf-8")
        self.assertEqual(profile["Settings"]["Engine"], "2")
        self.assertEqual(profile["Settings"]["EngineValue"], "github")
        self.assertEqual(self.search("def"), [self.web(GITHUB + "def")])
        # Chosen by keyword, it is kept the same way.
        self.assertEqual(self.search("w ghi"), [self.web(WIKIPEDIA + "ghi")])
        self.assertEqual(self.search("jkl"), [self.web(WIKIPEDIA + "jkl")])

    def test_a_stored_engine_the_page_does_not_have_gives_the_first(self):
        for stored in ("7", "99", "-1", "2147483648", "two", ""):
            with self.subTest(stored=stored):
                def store(desktop, stored=stored):
                    folder = os.path.join(desktop.config, "Varnholt Software")
                    os.makedirs(folder)
                    with open(os.path.join(folder, "Zembra.conf"), "w", encoding="utf-8") as f:
                        f.write("[Settings]\nEngine=%s\n" % stored)
                app = self.open(desktop_setup=store)
                app.wait_ready()
                app.type("abc")
                app.key("Return")
                self.assertEqual(app.wait_exit(), 0, app.output())
                self.assertEqual(self.desktop.records(), [self.web(DDG + "abc")])
        # And one it has is taken.
        def store_fifth(desktop):
            folder = os.path.join(desktop.config, "Varnholt Software")
            os.makedirs(folder)
            with open(os.path.join(folder, "Zembra.conf"), "w", encoding="utf-8") as f:
                f.write("[Settings]\nEngine=5\n")
        app = self.open(desktop_setup=store_fifth)
        app.wait_ready()
        app.type("abc")
        app.key("Return")
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertEqual(self.desktop.records(), [self.web(YOUTUBE + "abc")])

    def test_the_stored_value_wins_over_the_position_and_the_position_stands_in(self):
        cases = [
            # A profile from before the value was kept.
            ("Engine=2\n", GITHUB),
            ("Engine=2\nEngineValue=nosuch\n", GITHUB),
            ("Engine=2\nEngineValue=\n", GITHUB),
            ("Engine=5\nEngineValue=github\n", GITHUB),
            ("EngineValue=wikipedia\n", WIKIPEDIA),
            ("Engine=99\nEngineValue=youtube\n", YOUTUBE),
        ]
        # YouTube's block copied from GitHub's by hand, its value kept: of
        # the two, the one at the stored position.
        with open(default_page(), encoding="utf-8") as f:
            twice = f.read().replace('value="youtube"', 'value="github"', 1)
        cases += [("Engine=5\nEngineValue=github\n", YOUTUBE, twice),
                  ("Engine=0\nEngineValue=github\n", GITHUB, twice)]
        for stored, address, *page in cases:
            with self.subTest(stored=stored, page=bool(page)):
                def store(desktop, stored=stored):
                    folder = os.path.join(desktop.config, "Varnholt Software")
                    os.makedirs(folder)
                    with open(os.path.join(folder, "Zembra.conf"), "w", encoding="utf-8") as f:
                        f.write("[Settings]\n" + stored)
                app = self.open(page[0] if page else None, desktop_setup=store)
                app.wait_ready()
                app.type("abc")
                app.key("Return")
                self.assertEqual(app.wait_exit(), 0, app.output())
                self.assertEqual(self.desktop.records(), [self.web(address + "abc")])


if __name__ == "__main__":
    unittest.main()
