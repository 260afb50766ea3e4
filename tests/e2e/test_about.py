"""The window menu's About command and the About box with its link, driven
as a person would: keyboard, mouse, the recording browser, the pointer's
cursor and the X server's bell."""

import ctypes
import os
import unittest

import harness
from harness import Session, poll, STEP_BOUND
from window_menu import WindowMenu

MAKER = "http://www.example.com/?zembra"
LINK = (0, 0, 255)
VISITED = (128, 0, 128)
DDG = "https://duckduckgo.com/?q="
# Where to keep pictures of the window menu and the About box, if anywhere.
SHOTS = os.environ.get("ZEMBRA_SHOTS")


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


class AboutBox(WindowMenu, Session, unittest.TestCase):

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

    # Tests -------------------------------------------------------------------------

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
        self.wait_colour(app, about, LINK, "the link drawn in the link colour")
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
                self.wait_colour(app, about, LINK, "the link")
                app.key("Escape")
                self.wait_about_gone(app)
        self.phrase_still_searches(app, "keys")

    def test_menu_by_arrow_keys_and_ok_by_enter(self):
        app = self.start()
        app.type("arrows")
        self.open_menu_by_keyboard(app)
        # From Close past "Edit Engines..." and "Keep Ready in the Background"
        # to "About...", the last item.
        app.key("Down", "Down", "Down", "Return")
        about = self.wait_about(app)
        self.wait_colour(app, about, LINK, "the link")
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

        box = self.wait_colour(app, about, LINK, "the link")
        cx, cy = (box[0] + box[2]) // 2, (box[1] + box[3]) // 2
        app.display.xdotool("mousemove", "--sync", cx, cy)
        poll(lambda: watch.cursor_name() in ("pointer", "hand2", "hand1"), STEP_BOUND, "a hand over the link")
        # Over the version line, a plain static: no hand.
        app.display.xdotool("mousemove", "--sync", cx, box[1] - 20)
        poll(lambda: watch.cursor_name() not in ("pointer", "hand2", "hand1"), STEP_BOUND, "no hand off the link")

        app.display.xdotool("mousemove", "--sync", cx, cy)
        app.display.xdotool("click", 1)
        self.wait_colour(app, about, VISITED, "the visited colour")
        poll(lambda: not self.link_box(app, about, LINK), STEP_BOUND, "no link colour left")
        self.assertEqual(self.desktop.records(), [self.web(MAKER)])

        # The close box, at the right end of the About box's title bar.
        ax, ay, aw, ah = app.geometry(about)
        app.display.xdotool("mousemove", "--sync", ax + aw - 22, ay + 22)
        app.display.xdotool("click", 1)
        self.wait_about_gone(app)

        self.open_menu_by_keyboard(app)
        app.key("a")
        about = self.wait_about(app)
        self.wait_colour(app, about, LINK, "a new About box in the link colour")
        self.assertIsNone(self.link_box(app, about, VISITED))
        app.key("Escape")
        self.wait_about_gone(app)
        self.phrase_still_searches(app, "mouse", [self.web(MAKER)])

    def test_space_on_the_focused_link_opens_it(self):
        app = self.start()
        self.open_menu_by_keyboard(app)
        app.key("a")
        about = self.wait_about(app)
        self.wait_colour(app, about, LINK, "the link")
        # Pressing the mouse button on the link gives it the focus; released
        # elsewhere, it opens nothing.
        box = self.link_box(app, about, LINK)
        ax, ay, aw, ah = app.geometry(about)
        app.display.xdotool("mousemove", "--sync", (box[0] + box[2]) // 2, (box[1] + box[3]) // 2)
        app.display.xdotool("mousedown", 1)
        app.display.xdotool("mousemove", "--sync", ax + 10, ay + ah - 10)
        app.display.xdotool("mouseup", 1)
        app.key("x", "Z", "1")  # other characters do nothing
        self.assertTrue(self.link_box(app, about, LINK))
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
        box = self.wait_colour(app, about, LINK, "the link")
        bells = watch.count_bells()
        app.display.xdotool("mousemove", "--sync", (box[0] + box[2]) // 2, (box[1] + box[3]) // 2)
        app.display.xdotool("click", 1)
        poll(lambda: watch.count_bells() > bells, STEP_BOUND, "the bell")
        self.assertTrue(self.link_box(app, about, LINK))
        self.assertIsNone(self.link_box(app, about, VISITED))
        self.assertEqual(self.desktop.records(), [])


if __name__ == "__main__":
    unittest.main()
