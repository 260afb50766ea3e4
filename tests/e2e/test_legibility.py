"""The dialog for people who need large text or high contrast, read off the
screen: under the desktop's font sizes (Xft.dpi 120, 144 and 192, set on
the test's X server with xrdb as a desktop without a settings daemon
delivers it; GNOME's text scaling factor reaches GTK the same way, as
Xft/DPI) and the HighContrast and HighContrastInverse themes, with the six
engines of the default page:

- no engine's hint is cut short: the ink of each hint as the dialog lays it
  out is the ink of the same text laid out with no bound;
- in high contrast the page takes the theme's side (a dark page in the
  inverse theme) and everything drawn on it stands out from it by 4.5:1;
- every Tab stop, the title bar's menu button included, shows a focus mark
  of 3:1 against what was there before.

Contrast is WCAG's: (L1 + 0.05) / (L2 + 0.05) of the relative luminances."""

import os
import re
import subprocess
import time
import unittest

import harness
import many_engines
from desktop_setups import no_caret_blink
from harness import Session, poll, STEP_BOUND

# What the test adds to the page. F2 (which the dialog leaves alone) paints
# the hints in a marker colour and puts copies of them, free of any bound,
# above the form in the same colour (the text's antialiasing differs from
# one colour channel to the next): the copies are what the hints would show
# if nothing cut them. Colours change no layout.
MEASURE = """
<style>
  html.measure .hint.measured, html.measure .hint-copies .hint { color: #FF00FF !important; }
  .hint-copies { position: fixed; top: 24px; left: 0; right: 0; z-index: 1; display: flex;
                 flex-wrap: wrap; gap: 2px 30px; padding: 2px 10px; background: var(--bg); }
  html.measure .hint-copies .hint { flex: none; overflow: visible; text-overflow: clip; max-width: none;
                       margin: 0; }
</style>
<script>
//<![CDATA[
  document.addEventListener("keydown", function (event) {
    if (event.key !== "F2" || document.documentElement.classList.contains("measure")) {
      return;
    }
    event.preventDefault();
    // The hints in sight in the engines' box (all of them when it does not
    // scroll), and not under the copies.
    var box = document.querySelector(".engines").getBoundingClientRect();
    var hints = Array.prototype.filter.call(document.querySelectorAll("label .hint"), function (hint) {
      var r = hint.getBoundingClientRect();
      return r.top >= box.top && r.bottom <= box.bottom;
    });
    var copies = document.createElement("div");
    copies.className = "hint-copies";
    document.body.appendChild(copies);
    var measured = [];
    for (var round = 0; round < 2; round++) {
      copies.textContent = "";
      var below = round ? copies.getBoundingClientRect().bottom : 0;
      measured = hints.filter(function (hint) { return hint.getBoundingClientRect().top >= below; });
      for (var i = 0; i < measured.length; i++) {
        var copy = document.createElement("span");
        copy.className = "hint";
        copy.textContent = measured[i].textContent;
        copies.appendChild(copy);
      }
    }
    for (var j = 0; j < measured.length; j++) {
      measured[j].classList.add("measured");
    }
    document.documentElement.classList.add("measure");
  });
//]]>
</script>
"""
MARK = (0xFF, 0x00, 0xFF)
ACCENT = (0x1F, 0x5F, 0xA8)  # the Search button


def luminance(rgb):
    def channel(c):
        c /= 255.0
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def settled(display, bound=STEP_BOUND):
    """A screenshot once two taken a moment apart agree."""
    def same():
        first = display.screenshot()
        time.sleep(0.3)
        second = display.screenshot()
        return second if first.data == second.data else None
    return poll(same, bound, "the screen to settle")


def region_pixels(shot, region, skip=None):
    """{(x, y): (r, g, b)} of a region of a screenshot; without the pixels
    of the colour skip."""
    x0, y0, x1, y1 = region
    stride = shot.width * 3
    pixels = {}
    for y in range(y0, y1 + 1):
        row = shot.data[y * stride + x0 * 3:y * stride + (x1 + 1) * 3]
        for i in range(0, len(row), 3):
            rgb = (row[i], row[i + 1], row[i + 2])
            if rgb != skip:
                pixels[(x0 + i // 3, y)] = rgb
    return pixels


def most_common(shot, region):
    x0, y0, x1, y1 = region
    counts = {}
    for y in range(y0, y1 + 1, 2):
        for x in range(x0, x1 + 1, 2):
            rgb = shot.pixel(x, y)
            counts[rgb] = counts.get(rgb, 0) + 1
    return max(counts, key=counts.get)


def changed(first, second, region):
    """The pixels of a region that differ between two screenshots."""
    x0, y0, x1, y1 = region
    stride = first.width * 3
    found = set()
    for y in range(y0, y1 + 1):
        a = first.data[y * stride + x0 * 3:y * stride + (x1 + 1) * 3]
        b = second.data[y * stride + x0 * 3:y * stride + (x1 + 1) * 3]
        if a == b:
            continue
        for i in range(0, len(a), 3):
            if a[i:i + 3] != b[i:i + 3]:
                found.add((x0 + i // 3, y))
    return found


def marker_ink(pixels, background, mark):
    """{(x, y): coverage} of text drawn in the marker colour over the
    background: a pixel on the line between the two, as antialiasing
    blends them."""
    d = [m - b for m, b in zip(mark, background)]
    norm = sum(c * c for c in d)
    ink = {}
    for p, rgb in pixels.items():
        v = [c - b for c, b in zip(rgb, background)]
        alpha = sum(a * b for a, b in zip(v, d)) / norm
        if alpha < 0.15:
            continue
        residual = sum((a - alpha * b) ** 2 for a, b in zip(v, d)) ** 0.5
        if residual < 40:
            ink[p] = min(alpha, 1.0)
    return ink


def runs(ink, gap):
    """The ink cut into texts: lines of rows with ink, cut where more than
    gap columns between two inked columns are empty. Each text's total
    ink, in reading order."""
    rows = sorted({y for _, y in ink})
    lines, line = [], []
    for y in rows:
        if line and y > line[-1] + 1:
            lines.append(line)
            line = []
        line.append(y)
    if line:
        lines.append(line)
    texts = []
    for line in lines:
        columns = {}
        for (x, y), a in ink.items():
            if line[0] <= y <= line[-1]:
                columns[x] = columns.get(x, 0.0) + a
        xs = sorted(columns)
        start = 0
        for i in range(1, len(xs) + 1):
            if i == len(xs) or xs[i] - xs[i - 1] > gap:
                texts.append(sum(columns[x] for x in xs[start:i]))
                start = i
    # Not the stray pixels of other colours that happen to lie near the
    # marker's line (a blue focus ring's edge).
    return [t for t in texts if t >= 0.1 * max(texts)] if texts else []


def components(points):
    """The 8-connected groups of a set of points."""
    left, groups = set(points), []
    while left:
        seed = left.pop()
        group, todo = [seed], [seed]
        while todo:
            x, y = todo.pop()
            for dx in (-1, 0, 1):
                for dy in (-1, 0, 1):
                    q = (x + dx, y + dy)
                    if q in left:
                        left.remove(q)
                        group.append(q)
                        todo.append(q)
        groups.append(group)
    return groups


def large_text(dpi):
    def setup(display, desktop):
        subprocess.run(["xrdb", "-merge"], input="Xft.dpi: %d\n" % dpi, text=True, env=display.env(),
                       check=True)
    return setup


def theme(name):
    def setup(display, desktop):
        env = desktop.env
        desktop.env = lambda: dict(env(), GTK_THEME=name)
    return setup


CASES = [
    ("Xft.dpi 120", large_text(120), False),
    ("Xft.dpi 144", large_text(144), False),
    ("Xft.dpi 192", large_text(192), False),
    ("HighContrast", theme("HighContrast"), True),
    ("HighContrastInverse", theme("HighContrastInverse"), True),
]


class Checks:
    """What every look is checked for; mixed into the test classes."""

    def open_with(self, setup, dpi_reset=True, engines=0, marks=()):
        if dpi_reset:
            self.addCleanup(lambda: subprocess.run(["xrdb", "-remove"], env=self.display.env()))

        def desktop_setup(desktop):
            no_caret_blink(desktop)
            setup(self.display, desktop)
        with open(harness.default_page(), encoding="utf-8") as f:
            page = f.read()
        # The six engines of their own; the example group's hint sits so
        # close to its neighbour's that the measure cannot tell them apart.
        page = re.sub(r'\s*<label class="engine" for="e-wikipedia-wiktionary">.*?</label>', "", page, flags=re.S)
        if engines:
            page = many_engines.page(page, engines)
        at = page.rfind("</body>")
        app = self.open(page_text=page[:at] + MEASURE + page[at:], desktop_setup=desktop_setup, marks=marks)
        x0, y0 = app.wait_ready()
        x, y, w, h = app.geometry(app.window)
        # The page's zoom, from the probe's badge (8 pixels a half at 96 dpi).
        _, badge, _ = app.badge()
        self.zoom = (badge[2] - badge[0] + 1) / 8.0
        self.origin = (x0, y0)
        # Below the probe's badge (8 pixels at 96 dpi), inside the edge.
        self.page = (x0, y0 + 20, x + w - 6, y + h - 6)
        self.title = (x, y, x + w - 1, y0 - 1)
        return app

    def check_focus_marks(self, app):
        """Tab round the dialog and back: each stop's own mark (what differs
        from the stops before and after it) stands out 3:1 from what was
        there; one stop is in the title bar."""
        x, y, w, h = app.geometry(app.window)
        region = (x, y, x + w - 1, y + h - 1)
        # From the phrase box: an engine, the check box, the Search button,
        # the title bar's menu button, the phrase box again.
        keys = ["Tab"] * 6
        pictures = [settled(app.display)]
        for key in keys:
            app.key(key)
            pictures.append(settled(app.display))
        in_title = False
        for i in range(1, len(pictures) - 1):
            before, here, after = pictures[i - 1], pictures[i], pictures[i + 1]
            own = [p for p in changed(before, here, region) & changed(here, after, region)
                   if not (p[0] < self.origin[0] + 40 and self.origin[1] <= p[1] < self.page[1])]  # the badge
            with self.subTest(stop=i):
                self.assertTrue(own, "nothing shows the focus at this stop")
                ratios = sorted(contrast(here.pixel(*p), before.pixel(*p)) for p in own)
                mark = ratios[len(ratios) // 2]
                self.assertGreaterEqual(mark, 3.0, "the focus mark stands out only %.2f:1" % mark)
            in_title = in_title or any(p[1] < self.origin[1] for p in own)
        self.assertTrue(in_title, "no Tab stop in the title bar")

    def check_hints_whole(self, app, shot, hints=6):
        """hints: how many are measured, or None for as many as are in
        sight (at least six)."""
        app.key("F2")
        measured = settled(app.display)
        self.assertNotEqual(measured.data, shot.data, "the hints' copies did not come")
        background = most_common(measured, self.page)
        pixels = region_pixels(measured, self.page, skip=background)
        gap = int(12 * self.zoom)
        texts = runs(marker_ink(pixels, background, MARK), gap)
        # The copies come first, above the form.
        count = hints if hints is not None else len(texts) // 2
        self.assertGreaterEqual(count, 6, texts)
        self.assertEqual(len(texts), 2 * count, "the %d hints' copies and the hints: %s" % (count, texts))
        copies, hints = sorted(texts[:count]), sorted(texts[count:])
        for hint, copy in zip(hints, copies):
            self.assertGreater(hint, 0.9 * copy, "a hint cut short: %s against %s whole" % (hints, copies))

    def check_high_contrast(self, shot):
        background = most_common(shot, self.page)
        page = region_pixels(shot, self.page, skip=background)
        title = most_common(shot, self.title)
        # The page is on the theme's side: light in HighContrast, dark in
        # HighContrastInverse, as the title bar is.
        self.assertLess(contrast(background, title), 2.0,
                        "the page's background %s against the title bar's %s" % (background, title))
        # Whatever is drawn on the page (text, borders, marks) stands out:
        # each connected drawing's strongest pixel. (Not the odd piece of a
        # glyph that its antialiasing leaves on its own, a few pixels of a
        # thin stroke between two pixel rows.)
        drawn = [p for p, rgb in page.items() if contrast(rgb, background) >= 1.5]
        weak = []
        for group in components(drawn):
            peak = max(contrast(page[p], background) for p in group)
            if peak < 4.5 and len(group) >= 30:
                weak.append((min(group), len(group), round(peak, 2)))
        self.assertEqual(weak, [], "drawings below 4.5:1 (first pixel, size, contrast)")


class Legibility(Checks, Session, unittest.TestCase):

    def test_large_text_and_high_contrast(self):
        for name, setup, high_contrast in CASES:
            with self.subTest(look=name):
                app = self.open_with(setup)
                try:
                    shot = settled(app.display)
                    if high_contrast:
                        self.check_high_contrast(shot)
                    self.check_focus_marks(app)
                    self.check_hints_whole(app, settled(app.display))
                finally:
                    app.stop()
                    subprocess.run(["xrdb", "-remove"], env=self.display.env())


class ManyEngines(Checks, Session, unittest.TestCase):
    """Thirty imported engines with their icons beside the default page's
    six: the engines scroll in their box, the phrase box and the Search
    button stay in sight, no hint in sight is cut, and the engine checked
    (by the profile, by a keyword) is brought into sight."""

    def test_thirty_engines_scroll_in_their_box_with_their_hints_whole(self):
        for name, setup in (("96 dpi", lambda display, desktop: None), ("Xft.dpi 144", large_text(144))):
            with self.subTest(look=name):
                app = self.open_with(setup, engines=30)
                try:
                    self.assertTrue(app.fits(), "the page scrolls as a whole")
                    shot = settled(app.display)
                    self.assertTrue(shot.bbox(ACCENT, self.page), "the Search button out of sight")
                    self.check_hints_whole(app, shot, hints=None)
                finally:
                    app.stop()
                    subprocess.run(["xrdb", "-remove"], env=self.display.env())

    def test_the_checked_engine_is_brought_into_sight(self):
        last = 'label[for="e-i29"]'

        def stored(display, desktop):
            folder = os.path.join(desktop.config, "Varnholt Software")
            os.makedirs(folder)
            with open(os.path.join(folder, "Zembra.conf"), "w", encoding="utf-8") as f:
                f.write("[Settings]\nEngine=36\nEngineValue=i29\n")
        app = self.open_with(lambda display, desktop: None, engines=30, marks=(last,))
        self.assertIsNone(settled(app.display).bbox(harness.MARKS[0], self.page), "the last engine in sight at first")
        app.type("ya ")
        poll(lambda: app.display.screenshot().bbox(harness.MARKS[0], self.page), STEP_BOUND,
             "the engine a keyword checked to come into sight")
        app.stop()
        app = self.open_with(stored, engines=30, marks=(last,))
        poll(lambda: app.display.screenshot().bbox(harness.MARKS[0], self.page), STEP_BOUND,
             "the engine of the last search to be in sight")


class DesktopTitleBar(Checks, Session, unittest.TestCase):
    """GTK_CSD=0 asks for the window manager's own title bar: openbox would
    draw one. GTK keeps drawing its own for a window with a title bar
    widget, so the menu button stays in it; either way it is a Tab stop."""

    window_manager = True

    def test_the_menu_button_is_a_tab_stop_with_the_desktop_asked_for_its_title_bar(self):
        def setup(display, desktop):
            env = desktop.env
            desktop.env = lambda: dict(env(), GTK_CSD="0")
        app = self.open_with(setup, dpi_reset=False)
        self.check_focus_marks(app)


if __name__ == "__main__":
    unittest.main()
