"""Manage Engines... from the window menu, by keyboard alone with real keys:
an engine added (its name with markup in it), a keyword edited, an engine
moved and one removed; the user's page holds them with the rest of a
hand-edited page unchanged to the byte; the dialog shows them at once, the
next cold start and the resident host's next dialog too; Escape changes
nothing."""

import html
import os
import re
import unittest

import shutil
import subprocess
from urllib.parse import unquote, urlparse

from harness import PROBE, START_BOUND, STEP_BOUND, Session, default_page, poll, probed_page
import many_engines
from resident_host import HostSession
from test_user_page import register_editor
from window_menu import WindowMenu, message_text

MINE = "https://mine.example/s/{searchTerms}/x"


def hand_edited():
    """The default page as a person may have made it their own: a comment,
    a style and markup of theirs among and around the engines."""
    with open(default_page(), encoding="utf-8") as f:
        text = f.read()
    text = text.replace('<div class="engines">',
                        '<div class="engines">\n      <!-- mine:   keep   me -->', 1)
    text = text.replace("</head>", "<style>/* my &amp; own */ .x { color: red }</style>\n</head>", 1)
    text = text.replace("</fieldset>", "</fieldset>\n  <p class=\"x\">My own <b>note</b></p>", 1)
    # The probe tells the tests when the dialog is ready.
    return probed_page(text)


def user_page(desktop):
    return os.path.join(desktop.config, "Varnholt Software", "Zembra.xml")


def write_user_page(desktop, text):
    os.makedirs(os.path.dirname(user_page(desktop)), exist_ok=True)
    with open(user_page(desktop), "w", encoding="utf-8") as f:
        f.write(text)
    shutil.copy(PROBE, os.path.dirname(user_page(desktop)))


def read(path):
    with open(path, "rb") as f:
        return f.read().decode("utf-8")


BLOCK = re.compile(r'<label\s+class="engine".*?</label>', re.S)


def without_blocks(text):
    """The page without its engine blocks and the white space before each."""
    return re.sub(r'\s*<label\s+class="engine".*?</label>', "", text, flags=re.S)


def engines(text):
    """(name, keyword, address) of each engine block, in order."""
    out = []
    for block in BLOCK.findall(text[text.index('<div class="engines">'):]):
        keyword = re.search(r'data-keyword="([^"]*)"', block)
        url = re.search(r'name="url" value="([^"]*)"', block).group(1)
        name = re.sub(r"<[^>]*>", "", block.split(">", 1)[1]).strip()
        out.append((html.unescape(name), html.unescape(keyword.group(1)) if keyword else "", html.unescape(url)))
    return out


class Manage(WindowMenu):
    menu_key = "F10"

    def manage(self, app):
        self.open_menu_by_keyboard(app, self.menu_key)
        app.key("m")

        def found():
            app.assert_running()
            for w in app.windows():
                try:
                    if app.name_of(w) == "Manage Engines":
                        return w
                except Exception:
                    pass
            return None
        return poll(found, START_BOUND, "the Manage Engines dialog")

    def wait_gone(self, app, window):
        try:
            poll(lambda: app.assert_running() or window not in app.windows(), STEP_BOUND, "Manage Engines to close")
        except AssertionError as e:
            raise AssertionError("%s\n%s" % (e, app.output()))

    def add_mine(self, app, page):
        dialog = self.manage(app)
        # Insert adds an engine and puts the keyboard in its name.
        app.key("End", "Insert")
        app.type("Mine <b>bold</b>")
        app.key("Tab")
        app.type("mk")
        app.key("Tab", "ctrl+a")
        app.type(MINE)
        app.key("Return")
        self.wait_gone(app, dialog)
        return poll(lambda: (lambda t: t if "mk" in t else None)(read(page)), STEP_BOUND, "the page written")

    def launched(self, url):
        return poll(lambda: [r for r in self.desktop.records() if r["argv"] == [url]] or None, STEP_BOUND,
                    "the browser asked for " + url)


class ColdManage(Manage, Session, unittest.TestCase):
    window_manager = True

    def test_add_edit_move_remove_by_keyboard_and_the_next_start_has_them(self):
        original = hand_edited()
        app = self.open(desktop_setup=lambda d: write_user_page(d, original))
        app.wait_ready()
        page = user_page(self.desktop)
        default = engines(original)

        added = self.add_mine(app, page)
        self.assertEqual(engines(added), default + [("Mine <b>bold</b>", "mk", MINE)])
        # The markup in a name is text in the page, never an element.
        self.assertIn("Mine &lt;b&gt;bold&lt;/b&gt;", added)
        self.assertEqual(without_blocks(added), without_blocks(original))

        # DuckDuckGo's keyword edited, then moved below Wikipedia; the
        # default page's last engine (above the new one) removed.
        dialog = self.manage(app)
        app.key("Home", "Tab", "Tab", "ctrl+a")
        app.type("ddg")
        app.key("shift+Tab", "shift+Tab", "alt+Down", "End", "Up", "Delete", "Return")
        self.wait_gone(app, dialog)
        edited = poll(lambda: (lambda t: t if "ddg" in t else None)(read(page)), STEP_BOUND, "the page written")
        expected = [default[1], ("DuckDuckGo", "ddg", default[0][2])] + default[2:-1] + [("Mine <b>bold</b>", "mk", MINE)]
        self.assertEqual(engines(edited), expected)
        self.assertEqual(without_blocks(edited), without_blocks(original))
        # Blocks not edited keep their bytes.
        blocks = BLOCK.findall(original[original.index('<div class="engines">'):])
        for block in blocks[:-1]:
            if "duckduckgo" not in block:
                self.assertIn(block, edited)
        self.assertNotIn(blocks[-1], edited)

        # Escape leaves the page as it is.
        dialog = self.manage(app)
        app.key("Delete", "Delete", "Insert")
        app.type("Gone")
        app.key("Escape")
        self.wait_gone(app, dialog)
        self.assertEqual(read(page), edited)

        # The dialog shows the engines as saved, and so does the next start.
        app.focus()
        app.type("mk cats")
        app.key("Return")
        self.launched("https://mine.example/s/cats/x")
        self.assertEqual(app.wait_exit(), 0, app.output())
        app = self.open_again()
        app.wait_ready()
        app.type("ddg dogs")
        app.key("Return")
        self.launched(default[0][2] + "dogs")
        self.assertEqual(app.wait_exit(), 0, app.output())

    def test_the_last_engine_stays_selected_when_it_is_moved(self):
        original = hand_edited()
        default = engines(original)
        app = self.open(desktop_setup=lambda d: write_user_page(d, original))
        app.wait_ready()
        app.type("gh abc")
        app.key("Return")
        self.launched("https://github.com/search?q=abc")
        self.assertEqual(app.wait_exit(), 0, app.output())
        page = user_page(self.desktop)

        # GitHub, the third, moved to the top; the dialog closed unsearched.
        app = self.open_again()
        app.wait_ready()
        dialog = self.manage(app)
        app.key("Home", "Down", "Down", "alt+Up", "alt+Up", "Return")
        self.wait_gone(app, dialog)
        moved = [default[2]] + default[:2] + default[3:]
        poll(lambda: engines(read(page)) == moved or None, STEP_BOUND, "the page written")
        app.focus()
        app.key("Escape")
        self.assertEqual(app.wait_exit(), 0, app.output())

        # The next start selects GitHub where it is now, and so does the
        # dialog that shows the page anew after GitHub is moved once more.
        app = self.open_again()
        app.wait_ready()
        dialog = self.manage(app)
        app.key("Home", "alt+Down", "alt+Down", "alt+Down", "Return")
        self.wait_gone(app, dialog)
        moved = moved[1:4] + [moved[0]] + moved[4:]
        poll(lambda: engines(read(page)) == moved or None, STEP_BOUND, "the page written")
        app.focus()
        app.type("def")
        app.key("Return")
        self.launched("https://github.com/search?q=def")
        self.assertEqual(app.wait_exit(), 0, app.output())

    def test_an_engines_browser_chosen_among_the_installed_ones(self):
        # GitHub names a browser that is not installed: it keeps it.
        original = hand_edited().replace('value="github"', 'value="github" data-browser="gone.desktop"', 1)

        def setup(desktop):
            write_user_page(desktop, original)
            # Two browsers the menus show, and one they do not.
            for entry, name, shown in (("zembra-test-other", "Other browser", True),
                                       ("zembra-test-third", "Third browser", True),
                                       ("zembra-test-hidden", "Hidden browser", False)):
                program = os.path.join(desktop.bin, entry.replace("zembra-test-", "") + "-browser")
                shutil.copy(os.path.join(desktop.bin, "web-browser"), program)
                with open(os.path.join(desktop.data, "applications", entry + ".desktop"), "w",
                          encoding="utf-8") as f:
                    f.write("[Desktop Entry]\nType=Application\nName=%s\nExec=%s %%u\n"
                            "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n%s"
                            % (name, program, "" if shown else "NoDisplay=true\n"))
            # The index of types that installing a desktop entry brings.
            subprocess.run(["update-desktop-database", os.path.join(desktop.data, "applications")], check=True)
        app = self.open(desktop_setup=setup)
        app.wait_ready()
        page = user_page(self.desktop)

        def radio(text, value):
            # The edited radio is written anew, its attributes on one line.
            found = re.search(r'<input type="radio"[^>]*value="%s"[^>]*/>' % value, text).group(0)
            return re.sub(r"\s+", " ", found)

        # DuckDuckGo's browser: the first after the default one, Other
        # browser, by keyboard from its Address; GitHub shown on the way.
        dialog = self.manage(app)
        app.key("Down", "Down", "Home", "Tab", "Tab", "Tab", "Tab", "Down", "Return")
        self.wait_gone(app, dialog)
        chosen = poll(lambda: (lambda t: t if t != original else None)(read(page)), STEP_BOUND, "the page written")
        self.assertEqual(radio(chosen, "duckduckgo"),
                         radio(original, "duckduckgo").replace("/>", ' data-browser="zembra-test-other.desktop"/>'))
        self.assertEqual(without_blocks(chosen), without_blocks(original))
        blocks = BLOCK.findall(original[original.index('<div class="engines">'):])
        for block in blocks[1:]:
            self.assertIn(block, chosen)
        app.focus()
        app.type("dd cats")
        app.key("Return")
        try:
            poll(lambda: [r for r in self.desktop.records()
                          if r == {"handler": "other", "argv": ["https://duckduckgo.com/?q=cats"]}] or None,
                 STEP_BOUND, "the other browser asked for the search")
        except AssertionError as e:
            raise AssertionError("%s\nrecords: %r\nboxes: %r\n%s" % (e, self.desktop.records(), app.message_boxes(),
                                                                   app.output()))
        self.assertEqual(app.wait_exit(), 0, app.output())

        # Three browsers offered after the desktop's own: End reaches Third
        # browser; Home the desktop's browser again, which is no attribute.
        for keys, expected in ((("End",), ' data-browser="zembra-test-third.desktop"/>'), (("Home",), "/>")):
            with self.subTest(keys=keys):
                app = self.open_again()
                app.wait_ready()
                before = read(page)
                dialog = self.manage(app)
                app.key("Home", "Tab", "Tab", "Tab", "Tab", *keys)
                app.key("Return")
                self.wait_gone(app, dialog)
                written = poll(lambda: (lambda t: t if t != before else None)(read(page)), STEP_BOUND,
                               "the page written")
                self.assertEqual(radio(written, "duckduckgo"), radio(original, "duckduckgo").replace("/>", expected))
                app.focus()
                app.key("Escape")
                self.assertEqual(app.wait_exit(), 0, app.output())
        # Back to the page as it was, but for the line breaks between the
        # edited radio's attributes.
        def one_line_radios(text):
            return re.sub(r'<input type="radio"[^>]*/>', lambda m: re.sub(r"\s+", " ", m.group(0)), text)
        self.assertEqual(one_line_radios(read(page)), one_line_radios(original))

    def test_thirty_imported_engines_with_icons_moved_by_keyboard(self):
        original = many_engines.page(hand_edited(), 30)
        app = self.open(desktop_setup=lambda d: write_user_page(d, original))
        app.wait_ready()
        page = user_page(self.desktop)
        # The last one, far down the list, moved above the one before it.
        dialog = self.manage(app)
        app.key("End", "alt+Up", "Return")
        self.wait_gone(app, dialog)
        moved = poll(lambda: (lambda t: t if t != original else None)(read(page)), STEP_BOUND, "the page written")
        blocks = BLOCK.findall(original[original.index('<div class="engines">'):])
        self.assertEqual(BLOCK.findall(moved[moved.index('<div class="engines">'):]),
                         blocks[:-2] + [blocks[-1], blocks[-2]])
        self.assertEqual(without_blocks(moved), without_blocks(original))
        app.focus()
        app.type("ya cats")
        app.key("Return")
        self.launched("https://yandex.com/search/?text=cats")


KDE_SHORTCUTS = {
    # One new, one whose keyword the page has, one the page has already.
    "kdemine.desktop": "[Desktop Entry]\nType=Service\nName=KDE <i>mine</i>\nKeys=km\n"
                       "Query=https://kde.example/?q=\\{@}&x=1\n",
    "kdeclash.desktop": "[Desktop Entry]\nType=Service\nName=Clash\nKeys=w\nQuery=https://clash.example/\\{@}\n",
    "kdeddg.desktop": "[Desktop Entry]\nType=Service\nName=DDG\nKeys=ddgk\nQuery=https://duckduckgo.com/?q=\\{@}\n",
}


def write_shortcuts(desktop):
    folder = os.path.join(desktop.data, "kf5", "searchproviders")
    os.makedirs(folder, exist_ok=True)
    for name, text in KDE_SHORTCUTS.items():
        with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
            f.write(text)


class ColdImport(Manage, Session, unittest.TestCase):
    window_manager = True

    def importer(self, app):
        self.open_menu_by_keyboard(app, self.menu_key)
        app.key("i")

        def found():
            app.assert_running()
            for w in app.windows():
                try:
                    if app.name_of(w) == "Import Engines":
                        return w
                except Exception:
                    pass
            return None
        return poll(found, START_BOUND, "the Import Engines dialog")

    def test_import_adds_the_ticked_engines_and_escape_adds_none(self):
        original = hand_edited()

        def setup(desktop):
            write_user_page(desktop, original)
            write_shortcuts(desktop)
        app = self.open(desktop_setup=setup)
        app.wait_ready()
        page = user_page(self.desktop)
        dialog = self.importer(app)
        app.key("Escape")
        self.wait_gone(app, dialog)
        self.assertEqual(read(page), original)

        # The engines come in the order of their files' names; the one the
        # page has is not ticked. Enter adds the other two.
        dialog = self.importer(app)
        app.key("Return")
        self.wait_gone(app, dialog)
        added = poll(lambda: (lambda t: t if "kde.example" in t else None)(read(page)), STEP_BOUND,
                     "the page written")
        found = engines(added)[len(engines(original)):]
        self.assertEqual(sorted(found), [("Clash", "", "https://clash.example/{searchTerms}"),
                                         ("KDE <i>mine</i>", "km", "https://kde.example/?q={searchTerms}&x=1")])
        self.assertEqual(without_blocks(added), without_blocks(original))
        app.focus()
        app.type("km owls")
        app.key("Return")
        self.launched("https://kde.example/?q=owls&x=1")


def loose_radio(text):
    """GitHub's radio and url taken out of its label, into the box: the
    dialog still searches with it, Manage Engines cannot edit it."""
    block = BLOCK.findall(text[text.index('<div class="engines">'):])[2]
    assert "github" in block
    loose = ('<input type="radio" name="engine" id="e-github" value="github" data-keyword="gh"/>'
             '<input type="hidden" name="url" value="https://github.com/search?q="/>'
             '<label for="e-github">GitHub</label>')
    return text.replace(block, loose, 1)


def split_box(text):
    """The last engine in a box of its own within the engines' box."""
    block = BLOCK.findall(text[text.index('<div class="engines">'):])[-1]
    return text.replace(block, "<div>" + block + "</div>", 1)


class NotTheUsualForm(Manage, Session, unittest.TestCase):
    """A page whose engines are not in the usual form: Manage and Import
    Engines say why and open it in the editor, changing nothing."""
    window_manager = True

    def test_the_page_opens_in_the_editor_with_the_reason(self):
        cases = [
            ("m", loose_radio, 'input outside a <label class="engine">'),
            ("i", split_box, "the engines are not side by side in one box"),
        ]
        for item, change, reason in cases:
            with self.subTest(item=item):
                text = change(hand_edited())

                def setup(desktop, text=text):
                    write_user_page(desktop, text)
                    register_editor(desktop)
                app = self.open(desktop_setup=setup)
                app.wait_ready()
                page = user_page(self.desktop)
                self.open_menu_by_keyboard(app, self.menu_key)
                app.key(item)
                boxes = app.poll_message_boxes()
                said = message_text(app, boxes[0])
                self.assertIn("cannot find the engines of your page in the usual form", said)
                self.assertIn(reason, said)
                # Not before the person has read why.
                self.assertEqual([r for r in self.desktop.records() if r["handler"] == "editor"], [])
                app.key("Return")
                edits = poll(lambda: [r for r in self.desktop.records() if r["handler"] == "editor"] or None,
                             STEP_BOUND, "the editor to be asked")
                self.assertEqual(len(edits), 1, edits)
                argv = edits[0]["argv"]
                opened = unquote(urlparse(argv[0]).path) if argv[0].startswith("file:") else argv[0]
                self.assertEqual([opened], [page] + argv[1:])
                self.assertEqual(read(page), text)
                # The dialog goes on searching with the page as it is.
                app.focus()
                app.type("gh abc")
                app.key("Return")
                self.launched("https://github.com/search?q=abc")
                self.assertEqual(app.wait_exit(), 0, app.output())


class HostManage(Manage, HostSession, unittest.TestCase):

    def test_the_hosts_next_dialog_has_what_was_saved(self):
        original = hand_edited()
        write_user_page(self.desktop, original)
        host = self.host()
        host.ask()
        added = self.add_mine(host, user_page(self.desktop))
        self.assertEqual(without_blocks(added), without_blocks(original))
        host.focus()
        host.key("Escape")
        host.wait_dialog_gone()
        self.search(host, "mk owls")
        self.launched("https://mine.example/s/owls/x")

    def test_the_hosts_next_dialog_keeps_the_last_engine_moved(self):
        original = hand_edited()
        default = engines(original)
        write_user_page(self.desktop, original)
        host = self.host()
        self.search(host, "gh abc")
        self.launched("https://github.com/search?q=abc")
        # GitHub moved to the top in the next dialog, which closes unsearched.
        host.ask()
        host.wait_ready()
        dialog = self.manage(host)
        host.key("Home", "Down", "Down", "alt+Up", "alt+Up", "Return")
        self.wait_gone(host, dialog)
        moved = [default[2]] + default[:2] + default[3:]
        poll(lambda: engines(read(user_page(self.desktop))) == moved or None, STEP_BOUND, "the page written")
        host.focus()
        host.key("Escape")
        host.wait_dialog_gone()
        self.search(host, "def")
        self.launched("https://github.com/search?q=def")


if __name__ == "__main__":
    unittest.main()
