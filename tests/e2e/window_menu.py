"""The dialog's window menu and its About box as a person reaches them
(Alt+Space, the menu's items, the box that opens), and the dialog's text as
a person copies it: what the About box's, the host's, the user page's and
the broken pages' tests share."""

from harness import STEP_BOUND, default_page, poll

# What a page slow to take a Shift (a quarter of a second of work on it)
# has after the build's page: on a loaded machine the page leaves
# Shift+F10's Shift alone only once F10 has opened the menu.
SLOW_SHIFT = """<script>document.addEventListener("keydown", function (event) {
  if (event.key === "Shift") { var end = Date.now() + 250; while (end > Date.now()) { } }
}, true);</script>
"""


def slow_shift_page():
    """The build's page, slow to take a Shift."""
    with open(default_page(), encoding="utf-8") as f:
        page = f.read()
    at = page.rfind("</body>")
    return page[:at] + SLOW_SHIFT + page[at:]


def message_text(app, box):
    """The message box's text, copied as a person would (Ctrl+C)."""
    marker = "(nothing copied yet)"
    app.own_clipboard(marker)
    app.focus(box)
    app.key("ctrl+c")
    return poll(lambda: (lambda t: t if t != marker else None)(app.clipboard()),
                STEP_BOUND, "the message to reach the clipboard")


class WindowMenu:
    """A mixin for Session tests."""

    def about(self, app):
        boxes = [w for w in app.message_boxes() if app.name_of(w) == "About"]
        return boxes[0] if boxes else None

    def wait_about(self, app):
        return poll(lambda: app.assert_running() or self.about(app), STEP_BOUND, "the About box")

    def wait_about_gone(self, app):
        poll(lambda: app.assert_running() or not self.about(app), STEP_BOUND, "the About box to close")

    def menu_open(self, app, before):
        """The window menu: a new override-redirect window on the screen."""
        def new_window():
            app.assert_running()
            out = app.display.xdotool("search", "--onlyvisible", "--name", "", check=False)
            now = set(int(w) for w in out.split())
            fresh = [w for w in now - before if self.is_menu(app, w)]
            return fresh[0] if fresh else None
        return poll(new_window, STEP_BOUND, "the window menu to open")

    def is_menu(self, app, window):
        try:
            x, y, w, h = app.geometry(window)
        except Exception:
            return False
        return 40 < w < 600 and 30 < h < 300

    def visible(self, app):
        out = app.display.xdotool("search", "--onlyvisible", "--name", "", check=False)
        return set(int(w) for w in out.split())

    def highlighted(self, app, menu):
        """Whether an item of the menu shows the selection, so that it has the keyboard."""
        x0, y0, x1, y1 = self.area(app, menu)
        shot = app.display.screenshot()
        return any(b > 150 and r < 120 and g < 200 for r, g, b in shot.colours((x0, y0, x1, y1)))

    def open_menu_by_keyboard(self, app, key="alt+space"):
        before = self.visible(app)
        app.focus()
        app.key(key)
        menu = self.menu_open(app, before)
        poll(lambda: self.highlighted(app, menu), STEP_BOUND, "the menu's first item selected")
        return menu

    def area(self, app, window):
        x, y, w, h = app.geometry(window)
        return x, y, x + w - 1, y + h - 1

    def shown_text(self, app, wanted):
        """The view's text, copied as a person would, once it says wanted."""
        marker = "(nothing copied yet)"

        def text():
            app.assert_running()
            app.own_clipboard(marker)
            app.focus()
            app.key("ctrl+a", "ctrl+c")
            try:
                copied = poll(lambda: (lambda t: t if t != marker else None)(app.clipboard()), 2.0,
                              "a copy")
            except AssertionError:
                return None  # nothing to select yet
            return copied if wanted in copied else None
        return poll(text, STEP_BOUND, "the dialog to say %r" % wanted, cadence=0.5)
