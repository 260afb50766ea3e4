"""The program in the user's language: --help, the window menu, a message
box, read as the user (and a screen reader) meets them, under German and
French locales; a text that no catalogue translates stays English."""

import os
import subprocess
import tempfile
import unittest

import harness
from harness import Session, poll, STEP_BOUND


# What each language must show, and the English it replaces.
LANGUAGES = [
    {"lang": "de_DE.UTF-8",
     "help": ["Aufruf:", "[SUCHBEGRIFF…]", "Öffnet den Suchdialog", "Die Version des Programms anzeigen",
              "Ohne Fenster weiterlaufen", "X-Anzeige, die verwendet werden soll"],
     "menu": ["Schließen", "Tastenkürzel …", "Suchvorschläge", "Info …"],
     "no_browser": "Es ist kein Webbrowser eingerichtet",
     "menu_button": "Fenstermenü"},
    {"lang": "fr_FR.UTF-8",
     "help": ["Utilisation\u00a0:", "[RECHERCHE…]", "Ouvre la boîte de dialogue de recherche",
              "Afficher la version du programme", "Rester lancé sans fenêtre"],
     "menu": ["Fermer", "Raccourci clavier…", "Suggestions", "À propos…"],
     "no_browser": "Aucun navigateur web n'est configuré",
     "menu_button": "Menu de la fenêtre"},
]
# Texts of the help in English, ours, GLib's and GTK's: none may be left.
ENGLISH_HELP = ["Usage:", "Help Options:", "Application Options:", "Show help options", "PHRASE",
                "Show the program's version", "Opens the search dialog", "Stay running without a window",
                "End the Zembra running", "X display to use", "Show all help options"]
ENGLISH_MENU = ["Close", "Keyboard Shortcut...", "About..."]


def walk(node):
    yield node
    for child in node.get("children", []):
        yield from walk(child)


class Translations(Session, unittest.TestCase):

    def probe(self, *args, bus):
        return harness.atspi_probe(bus, self.display, *args)

    def tree(self, bus):
        return self.probe("tree", "zembra", bus=bus) or {}

    def start_in(self, lang, bus, **kw):
        env = dict(bus.program_env(), LANG=lang, LC_ALL=lang)
        env.update(kw.pop("env", {}))
        app = self.open(bus_address=bus.address, env=env, **kw)
        app.wait_ready()
        return app

    def shared_bus(self):
        bus = harness.AccessibilityBus(self.display)
        self.addCleanup(bus.stop)
        return bus

    def menu_item_names(self, app, bus):
        app.focus()
        app.key("alt+space")
        return poll(lambda: [n["name"] for n in walk(self.tree(bus))
                             if n["role"] in ("menu item", "check menu item") and n["name"]],
                    STEP_BOUND, "the window menu's items")

    # Tests -------------------------------------------------------------------

    def test_help_is_wholly_in_the_language(self):
        for case in LANGUAGES:
            with self.subTest(lang=case["lang"]):
                env = dict(os.environ, LANG=case["lang"], LC_ALL=case["lang"])
                env.pop("LANGUAGE", None)
                out = subprocess.run([harness.zembra_executable(), "--help-all"], env=env,
                                     capture_output=True, text=True, timeout=STEP_BOUND)
                self.assertEqual(out.returncode, 0, out.stderr)
                for text in case["help"]:
                    self.assertIn(text, out.stdout)
                for text in ENGLISH_HELP:
                    self.assertNotIn(text, out.stdout)

    def test_window_menu_and_message_box_are_translated(self):
        for case in LANGUAGES:
            with self.subTest(lang=case["lang"]):
                bus = self.shared_bus()
                app = self.start_in(case["lang"], bus, web=False)
                names = self.menu_item_names(app, bus)
                for text in case["menu"]:
                    self.assertIn(text, names)
                for text in ENGLISH_MENU:
                    self.assertNotIn(text, names)
                self.assertIn(case["menu_button"], [n["name"] for n in walk(self.tree(bus))])
                app.key("Escape")
                # No browser: the message box says so in the language.
                app.focus()
                app.type("kein")
                app.key("Return")
                app.poll_message_boxes()
                texts = poll(lambda: [n["name"] for n in walk(self.tree(bus))
                                      if n["role"] == "label" and case["no_browser"] in n["name"]],
                             STEP_BOUND, "the message box's text")
                self.assertEqual(len(texts), 1, texts)
                app.stop()

    def test_a_text_without_translation_stays_english(self):
        # A catalogue that translates the Close item only.
        folder = tempfile.mkdtemp()
        self.addCleanup(subprocess.run, ["rm", "-rf", folder])
        messages = os.path.join(folder, "de", "LC_MESSAGES")
        os.makedirs(messages)
        po = os.path.join(folder, "partial.po")
        with open(po, "w", encoding="utf-8") as f:
            f.write('msgid ""\nmsgstr "Content-Type: text/plain; charset=UTF-8\\n"\n\n'
                    'msgid "&Close"\nmsgstr "&Schließen"\n')
        subprocess.run(["msgfmt", "-o", os.path.join(messages, "zembra.mo"), po], check=True)
        cases = [
            # The catalogue lacks the About item.
            ("de_DE.UTF-8", folder, {}, ["Schließen", "About..."]),
            # A language without any catalogue of the program's.
            ("de_DE.UTF-8", None, {"LANGUAGE": "es"}, ["Close", "About..."]),
        ]
        for lang, catalogues, env, expected in cases:
            with self.subTest(catalogues=catalogues, env=env):
                bus = self.shared_bus()
                app = self.start_in(lang, bus, catalogues=catalogues, env=env)
                names = self.menu_item_names(app, bus)
                for text in expected:
                    self.assertIn(text, names)
                app.stop()


if __name__ == "__main__":
    unittest.main()
