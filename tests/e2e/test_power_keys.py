"""The keys of people who search many times a day, typed as they type them:
bangs anywhere at the ends of the phrase, a private window, a browser of an
engine's own, the selection as the phrase, several engines at once; in a
dialog of its own and in the resident host's."""

import os
import subprocess
import unittest

from harness import (STEP_BOUND, AccessibilityBus, Desktop, Session, Zembra, atspi_probe, default_page, own_primary,
                     poll, silent_primary_owner, stop_process)
from phrases import close_the_refusal
from resident_host import Host, HostSession

DDG = "https://duckduckgo.com/?q="
WIKIPEDIA = "https://en.wikipedia.org/wiki/Special:Search?search="
WIKTIONARY = "https://en.wiktionary.org/wiki/Special:Search?search="
GITHUB = "https://github.com/search?q="

# phrase typed -> the address opened
BANGS = [
    ("!w cats", WIKIPEDIA + "cats"),
    ("cats !w", WIKIPEDIA + "cats"),
    ("W! cats", WIKIPEDIA + "cats"),
    ("big cats wt!", WIKTIONARY + "big%20cats"),
    # One that is no keyword, or a bang between other words: searched as typed.
    ("!nokeyword cats", DDG + "%21nokeyword%20cats"),
    ("cats !w dogs", DDG + "cats%20%21w%20dogs"),
    # A bang at each end: the last one typed decides, neither is searched.
    ("!gh cats !w", WIKIPEDIA + "cats"),
]


def page_text():
    with open(default_page(), encoding="utf-8") as f:
        return f.read()


class Bangs(Session, unittest.TestCase):

    def typed(self, *steps, args=()):
        """One run (with the phrase's words on the command line, if any):
        each step typed (a str) or pressed (a tuple of keys); gives what was
        opened."""
        app = self.open_with(args) if args else self.open()
        app.wait_ready()
        for step in steps:
            if isinstance(step, tuple):
                app.key(*step)
            else:
                app.type(step)
        self.assertEqual(app.wait_exit(), 0, app.output())
        return self.desktop.records()

    def open_with(self, args):
        self.desktop = Desktop()
        self.addCleanup(self.desktop.remove)
        self.app = Zembra(self.display, self.desktop, page_text())
        self.addCleanup(self.app.stop)
        return self.app.start(args=["--", *args])

    def test_a_bang_at_either_end_selects_its_engine_and_is_not_searched(self):
        for phrase, url in BANGS:
            with self.subTest(phrase=phrase):
                self.assertEqual(self.typed(phrase, ("Return",)), [self.web(url)])

    def test_a_phrase_from_the_command_line_is_resolved_at_enter(self):
        for words, url in ((["cats", "!w"], WIKIPEDIA + "cats"), (["W!", "cats"], WIKIPEDIA + "cats"),
                           (["!nokeyword", "cats"], DDG + "%21nokeyword%20cats")):
            with self.subTest(words=words):
                self.assertEqual(self.typed(("Return",), args=words), [self.web(url)])

    def test_backspace_right_after_a_bang_gives_it_back(self):
        cases = [
            # At the start: the bang comes back as text, and the engine before.
            (("!w ", ("BackSpace",), "bush", ("Return",)), DDG + "%21w%20bush"),
            # At the end: the engine it showed goes with it.
            (("cats !w", ("BackSpace",), ("Return",)), DDG + "cats%20%21"),
            (("cats !w", ("BackSpace", "BackSpace", "BackSpace"), ("Return",)), DDG + "cats"),
        ]
        for steps, url in cases:
            with self.subTest(steps=steps):
                self.assertEqual(self.typed(*steps), [self.web(url)])

    def test_a_bang_alone_searches_nothing_and_leaves_its_engine_selected(self):
        app = self.open()
        app.wait_ready()
        app.type("!w")
        app.key("Return")
        # As an empty phrase: the page comes back, nothing is opened.
        app.wait_ready(reloaded=True)
        self.assertTrue(app.running())
        app.type("cats")
        app.key("Return")
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertEqual(self.desktop.records(), [self.web(WIKIPEDIA + "cats")])


WEB_ENTRY = """[Desktop Entry]
Type=Application
Name={name}
Exec={exec_line}
MimeType=x-scheme-handler/http;x-scheme-handler/https;
NoDisplay=true
{actions}"""


def browser_entry(entry_id, exec_line, private_exec=None, name="Test web browser", programs=()):
    """A desktop setup that writes a browser's entry (entry_id
    "zembra-test-web" replaces the default browser's) whose lines may name
    {bin}, the folder of the test's scripts, with the recorder under each
    of the programs' names."""
    def setup(desktop):
        with open(os.path.join(desktop.bin, "web-browser"), encoding="utf-8") as f:
            script = f.read()
        for program in ("action-browser",) + tuple(programs):
            path = os.path.join(desktop.bin, program)
            with open(path, "w", encoding="utf-8") as f:
                f.write(script)
            os.chmod(path, 0o755)
        actions = ""
        if private_exec is not None:
            actions = ("Actions=new-private-window;\n\n[Desktop Action new-private-window]\n"
                       "Name=New Private Window\nExec=%s\n" % private_exec.format(bin=desktop.bin))
        with open(os.path.join(desktop.data, "applications", entry_id + ".desktop"), "w", encoding="utf-8") as f:
            f.write(WEB_ENTRY.format(name=name, exec_line=exec_line.format(bin=desktop.bin), actions=actions))
    return setup


def with_engine_attributes(page, engine, attributes):
    """The page with attributes added to the radio of the engine (its value)."""
    radio = 'value="%s"' % engine
    assert radio in page
    return page.replace(radio, radio + " " + attributes, 1)


def walk(node):
    yield node
    for child in node.get("children", []):
        yield from walk(child)


class Told(Session):
    """Runs whose message boxes are read as a screen reader reads them."""

    def open_read(self, page=None, **kw):
        self.bus = AccessibilityBus(self.display)
        self.addCleanup(self.bus.stop)
        return self.open(page, bus_address=self.bus.address, env=self.bus.program_env(), **kw)

    def assert_told(self, app, *words):
        """A message box shows, and its text holds all the words."""
        app.poll_message_boxes()

        def said():
            tree = atspi_probe(self.bus, self.display, "tree", "zembra") or {}
            return [n["name"] for n in walk(tree)
                    if n.get("role") == "label" and all(w in n.get("name", "") for w in words)]
        return poll(said, STEP_BOUND, "a message box saying %r" % (words,))


class PrivateWindow(Told, unittest.TestCase):

    PHRASE = "quiet search"
    URL = DDG + "quiet%20search"

    def test_shift_enter_opens_a_private_window_of_the_browser(self):
        url = self.URL
        cases = [
            ("the entry's private-window action",
             browser_entry("zembra-test-web", "{bin}/web-browser %u", "{bin}/action-browser --private-window %u"),
             [{"handler": "action", "argv": ["--private-window", url]}]),
            # An action with no place for the address is given it at its end,
            # never a normal window instead.
            ("an action that takes no URL",
             browser_entry("zembra-test-web", "{bin}/web-browser %u", "{bin}/action-browser -private-window"),
             [{"handler": "action", "argv": ["-private-window", url]}]),
            ("a known browser's switch, after a wrapper",
             browser_entry("zembra-test-web", "env ZEMBRA_TEST_VAR=1 {bin}/chromium %U", programs=("chromium",)),
             [{"handler": "chromium", "argv": ["--incognito", url]}]),
        ]
        for name, setup, expected in cases:
            with self.subTest(name):
                app = self.open(desktop_setup=setup)
                app.wait_ready()
                app.type(self.PHRASE)
                app.key("shift+Return")
                self.assertEqual(app.wait_exit(), 0, app.output())
                self.assertEqual(self.desktop.records(), expected)

    def test_shift_and_a_click_on_search_too_and_a_plain_enter_stays_normal(self):
        setup = browser_entry("zembra-test-web", "{bin}/web-browser %u", "{bin}/action-browser --private-window %u")
        app = self.open(desktop_setup=setup, marks=('button[type="submit"]',))
        app.wait_ready()
        app.type(self.PHRASE)
        app.display.xdotool("keydown", "shift")
        try:
            app.click_mark(0)
        finally:
            app.display.xdotool("keyup", "shift")
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertEqual(self.desktop.records(), [{"handler": "action", "argv": ["--private-window", self.URL]}])
        app = self.open(desktop_setup=setup)
        app.wait_ready()
        app.type(self.PHRASE)
        app.key("Return")
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertEqual(self.desktop.records(), [self.web(self.URL)])

    def test_an_engine_that_asks_for_it_always_opens_in_a_private_window(self):
        page = with_engine_attributes(page_text(), "wikipedia", 'data-private="true"')
        setup = browser_entry("zembra-test-web", "{bin}/web-browser %u", "{bin}/action-browser --private-window %u")
        app = self.open(page, desktop_setup=setup)
        app.wait_ready()
        app.type("w cats")
        app.key("Return")
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertEqual(self.desktop.records(),
                         [{"handler": "action", "argv": ["--private-window", WIKIPEDIA + "cats"]}])

    def test_a_browser_without_a_private_window_is_said_and_nothing_opens(self):
        app = self.open_read()
        app.wait_ready()
        app.type(self.PHRASE)
        app.key("shift+Return")
        self.assert_told(app, "private window", "Test web browser")
        close_the_refusal(self, app)
        self.assertEqual(app.copied_text(), self.PHRASE)
        app.key("Escape")
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertEqual(self.desktop.records(), [])


class BrowserPerEngine(Told, unittest.TestCase):

    def test_an_engine_opens_in_the_browser_it_names(self):
        page = with_engine_attributes(page_text(), "github", 'data-browser="zembra-test-work"')
        setup = browser_entry("zembra-test-work", "{bin}/work-browser --profile=work %u", name="Work browser",
                              programs=("work-browser",))
        cases = [
            ("gh tiny http", [{"handler": "work", "argv": ["--profile=work", GITHUB + "tiny%20http"]}]),
            # The other engines still go to the desktop's browser.
            ("tiny http", [self.web(DDG + "tiny%20http")]),
        ]
        for phrase, expected in cases:
            with self.subTest(phrase=phrase):
                app = self.open(page, desktop_setup=setup)
                app.wait_ready()
                app.type(phrase)
                app.key("Return")
                self.assertEqual(app.wait_exit(), 0, app.output())
                self.assertEqual(self.desktop.records(), expected)

    def test_a_browser_not_installed_is_named_and_the_phrase_stays(self):
        page = with_engine_attributes(page_text(), "github", 'data-browser="no-such-browser.desktop"')
        app = self.open_read(page)
        app.wait_ready()
        app.type("gh tiny http")
        app.key("Return")
        self.assert_told(app, "no-such-browser.desktop", "not installed")
        close_the_refusal(self, app)
        self.assertEqual(app.copied_text(), "tiny http")
        app.key("Escape")
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertEqual(self.desktop.records(), [])


ALL_URLS_ENTRY = browser_entry("zembra-test-web", "{bin}/tabs-browser %U", programs=("tabs-browser",))


def many_engines_page(count):
    """The default page with count more engines, e1 ... e<count>, and a
    group "many" of them all."""
    page = page_text()
    blocks = "".join(
        '<label class="engine" for="e-e{n}"><input type="radio" name="engine" id="e-e{n}" value="e{n}"/>'
        '<input type="hidden" name="url" value="https://e{n}.example/?q="/>E{n}</label>\n'.format(n=n)
        for n in range(1, count + 1))
    group = ('<label class="engine" for="e-many"><input type="radio" name="engine" id="e-many" value="many" '
             'data-keyword="many" data-group="%s"/><input type="hidden" name="url" value="https://many.example/?q="/>'
             'Many</label>\n' % " ".join("e%d" % n for n in range(1, count + 1)))
    at = page.index("    </div>\n  </fieldset>")
    return page[:at] + blocks + group + page[at:]


class Groups(Told, unittest.TestCase):

    def test_a_group_opens_its_engines_in_order_in_one_launch(self):
        app = self.open(desktop_setup=ALL_URLS_ENTRY)
        app.wait_ready()
        app.type("ww cats")
        app.key("Return")
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertEqual(self.desktop.records(),
                         [{"handler": "tabs", "argv": [WIKIPEDIA + "cats", WIKTIONARY + "cats"]}])

    def test_a_browser_that_takes_one_address_is_started_for_each(self):
        app = self.open()
        app.wait_ready()
        # Its bang too, and in a private window.
        app.type("cats !ww")
        app.key("Return")
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertEqual(sorted(r["argv"][0] for r in self.desktop.records()),
                         [WIKIPEDIA + "cats", WIKTIONARY + "cats"])
        # The history and the last engine have the group once.
        with open(os.path.join(self.desktop.home, ".local", "state", "Varnholt Software", "Zembra.history"),
                  encoding="utf-8") as f:
            self.assertEqual(f.read().count("cats"), 1)
        with open(os.path.join(self.desktop.config, "Varnholt Software", "Zembra.conf"), encoding="utf-8") as f:
            self.assertIn("Engine=6", f.read())

    def test_a_group_of_50_opens_the_first_10_and_says_so(self):
        app = self.open_read(many_engines_page(50), desktop_setup=ALL_URLS_ENTRY)
        app.wait_ready()
        app.type("many x")
        app.key("Return")
        self.assert_told(app, "50", "10")
        boxes = app.message_boxes()
        app.focus(boxes[0])
        app.key("Return")
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertEqual(self.desktop.records(),
                         [{"handler": "tabs", "argv": ["https://e%d.example/?q=x" % n for n in range(1, 11)]}])

    def test_a_group_naming_itself_or_no_engine_is_explained_and_opens_nothing(self):
        cases = [
            ('data-group="wikipedia github-x"', ("github-x", "no engine")),
            ('data-group="wikipedia selfish"', ("selfish", "itself")),
        ]
        for attributes, words in cases:
            with self.subTest(attributes):
                page = with_engine_attributes(page_text(), "github", attributes)
                page = page.replace('value="github"', 'value="selfish"') if "selfish" in attributes else page
                app = self.open_read(page)
                app.wait_ready()
                app.type("gh tiny")
                app.key("Return")
                self.assert_told(app, *words)
                close_the_refusal(self, app)
                self.assertEqual(app.copied_text(), "tiny")
                app.key("Escape")
                self.assertEqual(app.wait_exit(), 0, app.output())
                self.assertEqual(self.desktop.records(), [])


class Selection(Told, unittest.TestCase):

    def own_primary(self, text):
        own_primary(self, text)

    def run_selection(self, read=False):
        """zembra --selection on the test's desktop, its dialog there (and
        its message boxes readable with read)."""
        self.desktop = Desktop()
        self.addCleanup(self.desktop.remove)
        env = {}
        if read:
            self.bus = AccessibilityBus(self.display)
            self.addCleanup(self.bus.stop)
            env = self.bus.program_env()
        self.app = Zembra(self.display, self.desktop, page_text(), env=env)
        self.addCleanup(self.app.stop)
        self.app.start(bus_address=self.bus.address if read else None, args=["--selection"])
        return self.app

    def test_the_primary_selection_is_the_phrase_and_typing_replaces_it(self):
        cases = [
            ("big cats", (("Return",),), DDG + "big%20cats"),
            # Typed at once, before the page is ready: the keys replace it.
            ("big cats", ("dogs", ("Return",)), DDG + "dogs"),
            # Lines, tabs and control characters become single spaces; a bang works.
            ("  big\n\n cats\t\x01\x7f !w\r\n", (("Return",),), WIKIPEDIA + "big%20cats"),
        ]
        for selected, steps, url in cases:
            with self.subTest(selected=selected, steps=steps):
                self.own_primary(selected)
                app = self.run_selection()
                for step in steps:
                    app.type(step) if isinstance(step, str) else app.key(*step)
                self.assertEqual(app.wait_exit(), 0, app.output())
                self.assertEqual(self.desktop.records(), [self.web(url)])

    def test_the_clipboard_when_nothing_is_selected(self):
        probe = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-i"], env=self.display.env(),
                                 stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(stop_process, probe)
        probe.stdin.write(b"copied words")
        probe.stdin.close()
        poll(lambda: subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=self.display.env(),
                                    capture_output=True).stdout == b"copied words", STEP_BOUND, "the clipboard")
        # No owner of the primary selection (the last test's has gone).
        owner = subprocess.run(["xclip", "-o", "-selection", "primary"], env=self.display.env(), capture_output=True)
        self.assertNotEqual(owner.returncode, 0)
        app = self.run_selection()
        app.wait_ready()
        app.key("Return")
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertEqual(self.desktop.records(), [self.web(DDG + "copied%20words")])

    def test_an_owner_that_never_answers_leaves_an_empty_box(self):
        silent_primary_owner(self)
        app = self.run_selection()
        app.type("late")
        app.key("Return")
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertEqual(self.desktop.records(), [self.web(DDG + "late")])

    def test_a_selection_of_1_mb_is_cut_at_a_word_and_said(self):
        words = ("lorem ipsum dolor sit amet " * 40000)[:1 << 20]
        self.own_primary(words)
        app = self.run_selection(read=True)
        self.assert_told(app, "longer than 2,000")
        app.focus(app.message_boxes()[0])
        app.key("Return")
        app.wait_message_boxes_gone()
        app.wait_ready()
        app.key("Return")
        self.assertEqual(app.wait_exit(), 0, app.output())
        [record] = self.desktop.records()
        phrase = record["argv"][0][len(DDG):].replace("%20", " ")
        self.assertLessEqual(len(phrase), 2000)
        self.assertGreater(len(phrase), 1900)
        self.assertTrue(words.startswith(phrase + " "), phrase[-40:])


class InTheHost(HostSession, unittest.TestCase):

    def test_browser_and_group_as_in_a_dialog_of_its_own(self):
        browser_entry("zembra-test-web", "{bin}/web-browser %U", "{bin}/action-browser --private-window %u")(self.desktop)
        browser_entry("zembra-test-work", "{bin}/work-browser %u", name="Work browser",
                      programs=("work-browser",))(self.desktop)
        page = with_engine_attributes(page_text(), "github", 'data-browser="zembra-test-work"')
        host = self.host(page)
        cases = [
            ("gh tiny", ("Return",), [{"handler": "work", "argv": [GITHUB + "tiny"]}]),
            ("ww cats", ("Return",), [{"handler": "web", "argv": [WIKIPEDIA + "cats", WIKTIONARY + "cats"]}]),
            # Shift+Enter: a private window, as in a dialog of its own.
            ("dd quiet", ("shift+Return",), [{"handler": "action", "argv": ["--private-window", DDG + "quiet"]}]),
        ]
        for phrase, keys, expected in cases:
            with self.subTest(phrase=phrase):
                before = len(self.desktop.records())
                self.search(host, phrase, keys)
                self.assertEqual(self.desktop.records()[before:], expected)
        self.assertTrue(host.running())



class SelectionInTheHost(HostSession, Told, unittest.TestCase):
    """zembra --selection asking the resident host: its dialog takes the
    selection as a dialog of its own does. Its message boxes are read as a
    screen reader reads them."""

    def setUp(self):
        self.bus = AccessibilityBus(self.display)
        self.addCleanup(self.bus.stop)
        self.desktop = Desktop()
        self.addCleanup(self.desktop.remove)

    def host(self):
        host = Host(self.display, self.desktop, page_text(), env=self.bus.program_env())
        self.addCleanup(host.stop)
        host.start_host(self.bus)
        return host

    def ask_with_selection(self, host):
        host.wait_host_answers()
        asked = host.run("--selection")
        self.assertEqual(asked.returncode, 0, asked.stderr)
        host.window = host.find_dialog()
        host.focus()

    def test_the_selection_shows_selected_and_typing_replaces_it(self):
        host = self.host()
        cases = [
            ("selected\nwords", (("Return",),), DDG + "selected%20words"),
            # Typed at once, while the dialog made for it loads: the keys replace it.
            ("selected\nwords", ("dogs", ("Return",)), DDG + "dogs"),
            # Or follow it, as typed.
            ("selected  words", (("End",), " more", ("Return",)), DDG + "selected%20words%20more"),
        ]
        for selected, steps, url in cases:
            with self.subTest(selected=selected, steps=steps):
                own_primary(self, selected)
                before = len(self.desktop.records())
                self.ask_with_selection(host)
                for step in steps:
                    host.type(step) if isinstance(step, str) else host.key(*step)
                host.wait_dialog_gone()
                poll(lambda: len(self.desktop.records()) > before, STEP_BOUND, "the search to open")
                self.assertEqual(self.desktop.records()[before:], [self.web(url)])
        self.assertTrue(host.running())

    def test_a_selection_over_2000_characters_is_cut_at_a_word_and_said(self):
        host = self.host()
        words = "lorem ipsum dolor sit amet " * 300
        own_primary(self, words)
        self.ask_with_selection(host)
        self.assert_told(host, "longer than 2,000")
        host.focus(host.message_boxes()[0])
        host.key("Return")
        host.wait_message_boxes_gone()
        host.wait_ready()
        host.key("Return")
        host.wait_dialog_gone()
        [record] = poll(lambda: self.desktop.records(), STEP_BOUND, "the search to open")
        phrase = record["argv"][0][len(DDG):].replace("%20", " ")
        self.assertLessEqual(len(phrase), 2000)
        self.assertGreater(len(phrase), 1900)
        self.assertTrue(words.startswith(phrase + " "), phrase[-40:])

    def test_an_owner_that_never_answers_leaves_the_box_empty(self):
        host = self.host()
        silent_primary_owner(self)
        self.ask_with_selection(host)
        host.type("late")
        host.key("Return")
        host.wait_dialog_gone()
        poll(lambda: self.desktop.records(), STEP_BOUND, "the search to open")
        self.assertEqual(self.desktop.records(), [self.web(DDG + "late")])


class BangsInTheHost(HostSession, unittest.TestCase):

    def test_bangs_as_in_a_dialog_of_its_own(self):
        host = self.host()
        # The engine of the last search is the next one's: the phrase without
        # a bang comes first.
        for phrase, url in BANGS[4:5] + BANGS[:3]:
            with self.subTest(phrase=phrase):
                before = len(self.desktop.records())
                self.search(host, phrase)
                self.assertEqual(self.desktop.records()[before:], [self.web(url)])
        self.assertTrue(host.running())


if __name__ == "__main__":
    unittest.main()
