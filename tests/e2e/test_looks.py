"""How the dialog looks: rows that stay put, controls in the dark scheme,
message boxes as dialogs to the window manager, and every Tab stop showing
where the focus is."""

import os
import subprocess
import time
import unittest

import harness
from desktop_setups import dark, no_caret_blink
from harness import Session, poll, STEP_BOUND

ACCENT_LIGHT = (0x1F, 0x5F, 0xA8)  # the page's Search button and focus ring


def settled(display, bound=STEP_BOUND):
    """A screenshot once two taken a second apart agree."""
    def same():
        first = display.screenshot()
        time.sleep(1.0)
        second = display.screenshot()
        return second if first.data == second.data else None
    return poll(same, bound, "the screen to settle")


class Looks(Session, unittest.TestCase):

    def test_rows_stay_where_they_are_at_the_first_keystroke(self):
        # The page as installed, without the probe: the probe's own
        # repainting would hide a layout that is drawn late.
        with open(harness.default_page(), encoding="utf-8") as f:
            page = f.read()
        app = self.open(extra_files={"Zembra.xml": page}, desktop_setup=no_caret_blink)
        x, y, w, h = app.geometry(app.window)
        # The lower half of the window: the Search button (and a radio's dot).
        button = lambda shot: shot.bbox(ACCENT_LIGHT, (x, y + h // 2, x + w - 1, y + h - 1))
        before = poll(lambda: button(settled(app.display)), harness.START_BOUND, "the Search button")
        app.focus()
        app.type("a")
        after = button(settled(app.display))
        self.assertEqual(after, before)

    def test_controls_follow_the_dark_scheme(self):
        app = self.open(desktop_setup=dark)
        x0, y0 = app.wait_ready()
        x, y, w, h = app.geometry(app.window)
        shot = settled(app.display)
        glaring = [(px, py) for py in range(y0, y + h - 8) for px in range(x0, x + w - 8)
                   if min(shot.pixel(px, py)) >= 0xF0]
        self.assertEqual(glaring[:10], [], "%d near-white pixels on the dark page" % len(glaring))


def opaque_pixels(png):
    """{(x, y): (r, g, b)} of the fully opaque pixels of a PNG."""
    size = subprocess.run(["identify", "-format", "%w %h", png], capture_output=True, text=True,
                          check=True).stdout.split()
    w, h = int(size[0]), int(size[1])
    data = subprocess.run(["convert", png, "-depth", "8", "rgba:-"], capture_output=True, check=True).stdout
    return {(i % w, i // w): tuple(data[4 * i:4 * i + 3]) for i in range(w * h) if data[4 * i + 3] == 255}


class DoubleScale(Session, unittest.TestCase):

    def test_the_title_bar_icon_is_the_image_drawn_for_its_device_size(self):
        def scale_2(desktop):
            env = desktop.env
            desktop.env = lambda: dict(env(), GDK_SCALE="2")
        app = self.open(desktop_setup=scale_2)
        x0, y0 = app.wait_ready()
        x, y, w, h = app.geometry(app.window)
        shot = settled(app.display)
        # 16 pixels at scale 2: the 32-pixel image, pixel for pixel, not the
        # 16-pixel one enlarged.
        icon = opaque_pixels(os.path.join(os.environ.get("ZEMBRA_SOURCE_DIR", os.path.join(harness.HERE, "..", "..")),
                                          "res/icons/hicolor/32x32/apps/zembra.png"))
        self.assertGreater(len(icon), 100)

        def matches(dx, dy):
            return all(max(abs(a - b) for a, b in zip(shot.pixel(dx + px, dy + py), rgb)) <= 3
                       for (px, py), rgb in icon.items())
        found = [(dx, dy) for dy in range(y, y0 - 32) for dx in range(x, x + 200) if matches(dx, dy)]
        self.assertTrue(found, "the 32-pixel icon is not in the title bar")


class MessageBoxes(Session, unittest.TestCase):

    window_manager = True

    def test_a_message_box_is_a_dialog_without_minimise_or_maximise(self):
        app = self.open(web=False, html=False)
        app.wait_ready()
        app.type("no browser")
        app.key("Return")
        box = app.poll_message_boxes()[0]

        def prop(name):
            return subprocess.run(["xprop", "-id", str(box), name], env=app.display.env(),
                                  capture_output=True, text=True).stdout
        self.assertIn("_NET_WM_WINDOW_TYPE_DIALOG", prop("_NET_WM_WINDOW_TYPE"))
        out = prop("_MOTIF_WM_HINTS")
        self.assertIn("=", out)
        hints = [int(v, 0) for v in out.split("=", 1)[1].replace(",", " ").split()]
        functions_given, functions = hints[0] & 1, hints[1]
        self.assertTrue(functions_given)
        minimise, maximise = 0x8, 0x10
        self.assertEqual(functions & (minimise | maximise), 0, hints)
        # The window manager draws no frame of its own (whose buttons it
        # chooses itself); the box's title bar has the close box only.
        frame = poll(lambda: app.cardinals(box, "_NET_FRAME_EXTENTS"), STEP_BOUND, "openbox to frame the box")
        self.assertEqual(frame, [0, 0, 0, 0])
        app.key("Return")
        app.wait_message_boxes_gone()


class TabStops(Session, unittest.TestCase):

    def test_every_tab_stop_shows_where_the_focus_is_and_the_menu_button_is_one(self):
        app = self.open(desktop_setup=no_caret_blink)
        x0, y0 = app.wait_ready()
        x, y, w, h = app.geometry(app.window)
        region = (x, y, x + w - 1, y + h - 1)

        def picture():
            shot = settled(app.display)
            return {(px, py): shot.pixel(px, py) for py in range(region[1], region[3] + 1)
                    for px in range(region[0] + 20, region[2] + 1)}  # not the probe's badge
        # The phrase box, the engines, the check box, the Search button, the
        # title bar's menu button, and round again; then back.
        keys = ["Tab"] * 6 + ["shift+Tab"] * 6
        pictures = [picture()]
        for key in keys:
            app.key(key)
            pictures.append(picture())
        for i in range(1, len(pictures) - 1):
            with self.subTest(stop=i, key=keys[i - 1]):
                before, here, after = pictures[i - 1], pictures[i], pictures[i + 1]
                own = [p for p in here if here[p] != before[p] and here[p] != after[p]]
                self.assertTrue(own, "nothing shows the focus at this stop")
        title_bar = [i for i in range(1, len(pictures))
                     if any(pictures[i][p] != pictures[i - 1][p] for p in pictures[i] if p[1] < y0)]
        self.assertTrue(title_bar, "no Tab stop in the title bar")


if __name__ == "__main__":
    unittest.main()
