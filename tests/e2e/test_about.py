"""The window menu's About command and the About box with its link, driven
as a person would: keyboard, mouse, the recording browser, the pointer's
cursor and the X server's bell."""

import collections
import ctypes
import json
import os
import subprocess
import time
import unittest

import harness
from desktop_setups import dark, no_caret_blink
from harness import Session, poll, STEP_BOUND
from window_menu import WindowMenu, slow_shift_page

MAKER = "http://www.example.com/?zembra"
OWNERSHIP = "\u00a9 2026 Varnholt Software"
VERSION = "Zembra Version 1.0"
VISITED = (128, 0, 128)
DDG = "https://duckduckgo.com/?q="
# Where to keep pictures of the window menu and the About box, if anywhere.
SHOTS = os.environ.get("ZEMBRA_SHOTS")


THEME_COLOURS = """
import json, sys
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk
window, label = Gtk.Window(), Gtk.Label(label="x")
window.add(label)
style = label.get_style_context()
def rgb(state):
    c = style.get_color(state)
    return [round(v * 255) for v in (c.red, c.green, c.blue)]
print(json.dumps({"link": rgb(Gtk.StateFlags.LINK), "text": rgb(Gtk.StateFlags.NORMAL)}))
"""


def theme_colours(display, env=None):
    """The theme's link and text colours for a label, as GTK gives them on
    this display."""
    out = subprocess.run([harness.ATSPI_PYTHON, "-c", THEME_COLOURS], capture_output=True, text=True,
                         env=dict(env or os.environ, DISPLAY=display.name), timeout=STEP_BOUND, check=True)
    colours = json.loads(out.stdout)
    return tuple(colours["link"]), tuple(colours["text"])


def luminance(rgb):
    def linear(v):
        s = v / 255
        return s / 12.92 if s <= 0.04045 else ((s + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(v) for v in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def walk(node):
    yield node
    for child in node.get("children", []):
        yield from walk(child)


class XWatch:
    """A second connection to the test's X server: the bell and the cursor."""

    class CursorImage(ctypes.Structure):
        _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short),
                    ("width", ctypes.c_ushort), ("height", ctypes.c_ushort),
                    ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                    ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.c_void_p),
                    ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]

    def __init__(self, display_name):
        self.x = ctypes.CDLL("libX11.so.6")
        self.xfixes = ctypes.CDLL("libXfixes.so.3")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        for f in ("XPending", "XFlush", "XCloseDisplay"):
            getattr(self.x, f).argtypes = [ctypes.c_void_p]
        self.x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        self.x.XkbSelectEvents.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
        self.xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(self.CursorImage)
        self.xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
        self.x.XFree.argtypes = [ctypes.c_void_p]
        self.dpy = self.x.XOpenDisplay(display_name.encode())
        assert self.dpy, "cannot open " + display_name
        opcode, self.event_base, error = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
        major, minor = ctypes.c_int(1), ctypes.c_int(0)
        assert self.x.XkbQueryExtension(ctypes.c_void_p(self.dpy), ctypes.byref(opcode), ctypes.byref(self.event_base),
                                        ctypes.byref(error), ctypes.byref(major), ctypes.byref(minor))
        bell_notify_mask = 1 << 8
        self.x.XkbSelectEvents(self.dpy, 0x100, bell_notify_mask, bell_notify_mask)
        self.x.XFlush(self.dpy)
        self.bells = 0

    def count_bells(self):
        event = ctypes.create_string_buffer(192)
        while self.x.XPending(self.dpy):
            self.x.XNextEvent(self.dpy, event)
            kind = ctypes.c_int.from_buffer(event, 0).value
            xkb_type = ctypes.c_int.from_buffer(event, 40).value  # XkbAnyEvent.xkb_type
            if kind == self.event_base.value and xkb_type == 8:  # XkbBellNotify
                self.bells += 1
        return self.bells

    def cursor_name(self):
        image = self.xfixes.XFixesGetCursorImage(self.dpy)
        if not image:
            return None
        name = image.contents.name
        self.x.XFree(image)
        return (name or b"").decode()

    def close(self):
        self.x.XCloseDisplay(self.dpy)


class AboutSession(WindowMenu, Session):
    """Opening the About box and finding its link on the screen."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.link_colour, cls.text_colour = theme_colours(cls.display)

    # Helpers ---------------------------------------------------------------------

    def start(self, **kw):
        app = self.open(**kw)
        app.wait_ready()
        return app

    def link_box(self, app, about, colour):
        return app.display.screenshot().bbox(colour, self.area(app, about))

    def wait_colour(self, app, about, colour, what):
        return poll(lambda: self.link_box(app, about, colour), STEP_BOUND, what)

    def phrase_still_searches(self, app, phrase, opened_before=()):
        app.focus()
        app.key("Return")
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertEqual(self.desktop.records(),
                         list(opened_before) + [self.web(DDG + phrase.replace(" ", "%20"))])


class AboutBox(AboutSession, unittest.TestCase):

    # Tests -------------------------------------------------------------------------

    def test_the_link_is_in_the_themes_link_colour(self):
        # What the other tests look for is the theme's link colour, which is
        # not the colour of plain text.
        self.assertNotEqual(self.link_colour, self.text_colour)
        app = self.start()
        self.open_menu_by_keyboard(app)
        app.key("a")
        about = self.wait_about(app)
        self.wait_colour(app, about, self.link_colour, "the link drawn in the link colour")
        self.assertTrue(self.link_box(app, about, self.text_colour), "the version line in the text colour")


    def test_menu_by_keyboard_mnemonic_opens_about_and_escape_returns_unchanged(self):
        app = self.start()
        app.type("kept phrase")
        menu = self.open_menu_by_keyboard(app)
        if SHOTS:
            os.makedirs(SHOTS, exist_ok=True)
            app.display.save_screenshot(os.path.join(SHOTS, "system-menu.png"))
        # The separator and "About..." come last, below the system's Close.
        mx, my, mw, mh = app.geometry(menu)
        self.assertGreater(mh, 45, "a menu of Close, a separator and About...")
        app.key("a")
        about = self.wait_about(app)
        self.assertTrue(app.transient_for(about))
        self.wait_colour(app, about, self.link_colour, "the link drawn in the link colour")
        self.assertIsNone(self.link_box(app, about, VISITED))
        if SHOTS:
            app.display.save_screenshot(os.path.join(SHOTS, "about-box.png"))
        app.key("Escape")
        self.wait_about_gone(app)
        self.assertEqual(self.desktop.records() if os.path.exists(self.desktop.record) else [], [])
        self.phrase_still_searches(app, "kept phrase")

    def test_f10_shift_f10_and_the_menu_key_open_the_menu_and_reach_about(self):
        # Window managers keep Alt+Space for their own menu; these reach ours.
        app = self.start()
        app.type("keys")
        for key in ("F10", "shift+F10", "Menu"):
            with self.subTest(key=key):
                before = self.visible(app)
                app.focus()
                app.key(key)
                menu = self.menu_open(app, before)
                poll(lambda: self.highlighted(app, menu), STEP_BOUND, "the menu's first item selected")
                app.key("a")
                about = self.wait_about(app)
                self.wait_colour(app, about, self.link_colour, "the link")
                app.key("Escape")
                self.wait_about_gone(app)
        self.phrase_still_searches(app, "keys")

    def test_keys_typed_after_the_menu_reach_the_box(self):
        # On a page slow to take a Shift, as on a loaded machine: Shift+F10's
        # Shift is left alone by the page only once the menu is open.
        for key in ("F10", "shift+F10", "Menu"):
            with self.subTest(key=key):
                app = self.start(page_text=slow_shift_page())
                app.type("menu")
                before = self.visible(app)
                app.focus()
                app.key(key)
                menu = self.menu_open(app, before)
                # Read for a moment, as a person does before Escape; the
                # page is done with the Shift meanwhile.
                time.sleep(1)
                app.key("Escape")
                poll(lambda: app.assert_running() or menu not in self.visible(app), STEP_BOUND, "the menu to close")
                app.type(" keys")
                self.phrase_still_searches(app, "menu keys")

    def test_menu_by_arrow_keys_and_ok_by_enter(self):
        app = self.start()
        app.type("arrows")
        self.open_menu_by_keyboard(app)
        # From Close past "Edit Engines...", "Manage Engines...", "Import
        # Engines...", "Suggestions", "Keep Ready in the Background" and
        # "Keyboard Shortcut..." to "About...", the last item.
        app.key("Down", "Down", "Down", "Down", "Down", "Down", "Down", "Return")
        about = self.wait_about(app)
        self.wait_colour(app, about, self.link_colour, "the link")
        app.key("Return")  # the default button, OK
        self.wait_about_gone(app)
        self.phrase_still_searches(app, "arrows")

    def test_close_item_closes_the_dialog(self):
        app = self.start()
        self.open_menu_by_keyboard(app)
        app.key("c")
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertEqual(self.desktop.records(), [])

    def test_mouse_menu_hand_cursor_click_visits_and_new_box_is_unvisited(self):
        app = self.start()
        app.type("mouse")
        watch = XWatch(app.display.name)
        self.addCleanup(watch.close)
        # The menu button at the left end of the title bar.
        x, y, w, h = app.geometry(app.window)
        title_y = (y + app.origin[1]) // 2
        before = self.visible(app)
        app.display.xdotool("mousemove", "--sync", x + (app.origin[1] - y) // 2, title_y)
        app.display.xdotool("click", 1)
        menu = self.menu_open(app, before)
        mx, my, mw, mh = app.geometry(menu)
        app.display.xdotool("mousemove", "--sync", mx + mw // 3, my + mh - 14)
        poll(lambda: self.highlighted(app, menu), STEP_BOUND, "About... under the pointer")
        app.display.xdotool("click", 1)
        about = self.wait_about(app)

        box = self.wait_colour(app, about, self.link_colour, "the link")
        cx, cy = (box[0] + box[2]) // 2, (box[1] + box[3]) // 2
        app.display.xdotool("mousemove", "--sync", cx, cy)
        poll(lambda: watch.cursor_name() in ("pointer", "hand2", "hand1"), STEP_BOUND, "a hand over the link")
        # Over the version line, a plain static: no hand.
        app.display.xdotool("mousemove", "--sync", cx, box[1] - 20)
        poll(lambda: watch.cursor_name() not in ("pointer", "hand2", "hand1"), STEP_BOUND, "no hand off the link")

        app.display.xdotool("mousemove", "--sync", cx, cy)
        app.display.xdotool("click", 1)
        self.wait_colour(app, about, VISITED, "the visited colour")
        poll(lambda: not self.link_box(app, about, self.link_colour), STEP_BOUND, "no link colour left")
        self.assertEqual(self.desktop.records(), [self.web(MAKER)])

        # The close box, at the right end of the About box's title bar.
        ax, ay, aw, ah = app.geometry(about)
        app.display.xdotool("mousemove", "--sync", ax + aw - 22, ay + 22)
        app.display.xdotool("click", 1)
        self.wait_about_gone(app)

        self.open_menu_by_keyboard(app)
        app.key("a")
        about = self.wait_about(app)
        self.wait_colour(app, about, self.link_colour, "a new About box in the link colour")
        self.assertIsNone(self.link_box(app, about, VISITED))
        app.key("Escape")
        self.wait_about_gone(app)
        self.phrase_still_searches(app, "mouse", [self.web(MAKER)])

    def test_space_on_the_focused_link_opens_it(self):
        app = self.start()
        self.open_menu_by_keyboard(app)
        app.key("a")
        about = self.wait_about(app)
        self.wait_colour(app, about, self.link_colour, "the link")
        # Pressing the mouse button on the link gives it the focus; released
        # elsewhere, it opens nothing.
        box = self.link_box(app, about, self.link_colour)
        ax, ay, aw, ah = app.geometry(about)
        app.display.xdotool("mousemove", "--sync", (box[0] + box[2]) // 2, (box[1] + box[3]) // 2)
        app.display.xdotool("mousedown", 1)
        app.display.xdotool("mousemove", "--sync", ax + 10, ay + ah - 10)
        app.display.xdotool("mouseup", 1)
        app.key("x", "Z", "1")  # other characters do nothing
        self.assertTrue(self.link_box(app, about, self.link_colour))
        self.assertFalse(os.path.exists(self.desktop.record))
        app.key("space")
        self.wait_colour(app, about, VISITED, "the visited colour")
        self.assertEqual(self.desktop.records(), [self.web(MAKER)])
        self.assertTrue(self.about(app), "the About box stays open")

    def test_link_that_cannot_open_beeps_and_stays_unvisited(self):
        app = self.start(web=False, html=False)
        watch = XWatch(app.display.name)
        self.addCleanup(watch.close)
        self.open_menu_by_keyboard(app)
        app.key("a")
        about = self.wait_about(app)
        box = self.wait_colour(app, about, self.link_colour, "the link")
        bells = watch.count_bells()
        app.display.xdotool("mousemove", "--sync", (box[0] + box[2]) // 2, (box[1] + box[3]) // 2)
        app.display.xdotool("click", 1)
        poll(lambda: watch.count_bells() > bells, STEP_BOUND, "the bell")
        self.assertTrue(self.link_box(app, about, self.link_colour))
        self.assertIsNone(self.link_box(app, about, VISITED))
        self.assertEqual(self.desktop.records(), [])


class AboutForAssistiveTechnology(AboutSession, unittest.TestCase):
    """The About box as a screen reader meets it, and its link's contrast
    as the eye meets it, in the light and the dark theme."""

    def reader_bus(self):
        bus = harness.AccessibilityBus(self.display)
        self.addCleanup(bus.stop)
        return bus

    def probe(self, bus, *args):
        return harness.atspi_probe(bus, self.display, *args)

    def about_node(self, bus):
        """The About box's accessible, once its link is there."""
        def found():
            tree = self.probe(bus, "tree", "zembra") or {}
            box = next((n for n in walk(tree) if n["name"] == "About" and n["role"] in ("dialog", "frame")), None)
            return box if box and any(n["role"] == "link" for n in walk(box)) else None
        return poll(found, STEP_BOUND, "the About box over AT-SPI")

    def open_about(self, bus, desktop_setup=None):
        app = self.open(bus_address=bus.address, env=bus.program_env(), desktop_setup=desktop_setup)
        app.wait_ready()
        self.open_menu_by_keyboard(app)
        app.key("a")
        return app, self.wait_about(app)

    def link_of(self, box):
        links = [n for n in walk(box) if n["role"] == "link"]
        self.assertEqual(len(links), 1, links)
        return links[0]

    def test_texts_are_labels_and_the_link_is_a_link_that_opens_the_address(self):
        bus = self.reader_bus()
        app, about = self.open_about(bus)
        box = self.about_node(bus)
        # The controls of the box: the link and what stands beside it (the
        # title bar's own labels are GTK's).
        controls = next(n for n in walk(box) if any(c["role"] == "link" for c in n["children"]))["children"]
        labels = {n["name"]: n.get("text") for n in controls if n["role"] == "label"}
        self.assertEqual(labels, {VERSION: VERSION})
        self.assertEqual(sorted(n["role"] for n in controls), ["icon", "label", "link", "push button"])
        self.assertEqual([n for n in walk(box) if n["role"] == "drawing area"], [])
        link = self.link_of(box)
        self.assertEqual((link["name"], link.get("text"), link.get("uri")), (OWNERSHIP, OWNERSHIP, MAKER))
        self.assertEqual(link["actions"], ["click"])
        self.assertIn("focusable", link["states"])
        # The action does what a click does: the browser gets the address,
        # the link turns visited, the box stays.
        self.assertEqual(self.probe(bus, "activate", "zembra", OWNERSHIP, "link"), {"done": True})
        self.wait_colour(app, about, VISITED, "the visited colour")
        self.assertEqual(self.desktop.records(), [self.web(MAKER)])
        self.assertTrue(self.about(app), "the About box stays open")

    def test_the_link_reads_at_4_5_to_1_in_the_light_and_the_dark_theme_visited_or_not(self):
        for theme, setup in (("light", no_caret_blink), ("dark", dark)):
            with self.subTest(theme=theme):
                bus = self.reader_bus()
                app, about = self.open_about(bus, desktop_setup=setup)
                x, y, w, h = self.link_of(self.about_node(bus))["extents"]
                ax, ay, aw, ah = app.geometry(about)

                def drawn(hue):
                    def found():
                        shot = app.display.screenshot()
                        ground = collections.Counter(shot.pixel(px, py) for py in range(ay, ay + ah, 2)
                                                     for px in range(ax, ax + aw, 2)).most_common(1)[0][0]
                        ink = collections.Counter(shot.pixel(px, py) for py in range(y, y + h)
                                                  for px in range(x, x + w))
                        # The link's own colour: the most distinct colour
                        # that is more than a few anti-aliased pixels.
                        solid = [c for c, n in ink.items() if n >= 8 and c != ground]
                        best = max(solid, key=lambda c: contrast(c, ground)) if solid else None
                        return (ground, best) if best and hue(best) else None
                    return found
                # Link-coloured, not text-coloured: a blue, not a grey; once
                # followed, a purple.
                blue = lambda c: c[2] - max(c[0], c[1]) > 40
                purple = lambda c: min(c[0], c[2]) - c[1] > 40
                ground, ink = poll(drawn(blue), STEP_BOUND, "the link drawn")
                if SHOTS:
                    os.makedirs(SHOTS, exist_ok=True)
                    app.display.save_screenshot(os.path.join(SHOTS, "about-box-%s.png" % theme))
                self.assertTrue(luminance(ground) < 0.1 if theme == "dark" else luminance(ground) > 0.5,
                                "the %s theme's background: %s" % (theme, ground))
                self.assertGreaterEqual(contrast(ink, ground), 4.5, "link %s on %s" % (ink, ground))

                self.assertEqual(self.probe(bus, "activate", "zembra", OWNERSHIP, "link"), {"done": True})
                ground, ink = poll(drawn(purple), STEP_BOUND, "the followed link drawn")
                self.assertGreaterEqual(contrast(ink, ground), 4.5, "followed link %s on %s" % (ink, ground))
                app.key("Escape")
                self.wait_about_gone(app)
                app.stop()


if __name__ == "__main__":
    unittest.main()
