"""Runs of the program that share one desktop and so one profile, on a page
that fills the dialog's client area with one colour: what the placement
tests and the host's placement test share."""

import os
import shutil
import subprocess

from harness import START_BOUND, Session, Zembra, poll

# The page fills the dialog's client area with one colour, so that the
# screen shows exactly where the client area is, and that it is drawn.
FILL = (0x1B, 0x6E, 0x3C)
# A phrase box, out of sight: a page without one is told as broken.
FILL_PAGE = """<?xml version="1.0" encoding="UTF-8"?>
<html xmlns="http://www.w3.org/1999/xhtml"><head><title>fill</title>
<style>html, body { margin: 0; height: 100%%; background: #%02X%02X%02X; }</style>
</head><body><input type="text" name="p" style="position: absolute; left: -1000px"/></body></html>
""" % FILL


def text_of(rect):
    return ",".join(str(v) for v in rect)


class Placement(Session):
    """Runs of the program that share one desktop and so one profile."""

    def setUp(self):
        from harness import Desktop
        self.desktop = Desktop()
        self.addCleanup(self.desktop.remove)
        self.profile_dir = os.path.join(self.desktop.config, "Varnholt Software")
        self.profile = os.path.join(self.profile_dir, "Zembra.conf")

    # The profile ---------------------------------------------------------------

    def write_profile(self, text):
        os.makedirs(self.profile_dir, exist_ok=True)
        with open(self.profile, "w", encoding="utf-8") as f:
            f.write(text)

    def read_profile(self):
        with open(self.profile, encoding="utf-8") as f:
            return f.read()

    def stored(self, group="Settings", key="WndPos"):
        """A key's value as a key file reader sees it (lines "key=value" in "[group]")."""
        current = None
        for line in self.read_profile().splitlines():
            line = line.strip()
            if line.startswith("[") and line.endswith("]"):
                current = line[1:-1]
            elif current == group and "=" in line and not line.startswith("#"):
                k, v = line.split("=", 1)
                if k.strip() == key:
                    return v.strip()
        return None

    # The program ---------------------------------------------------------------

    def start(self):
        folder = os.path.join(self.desktop.root, "app")
        shutil.rmtree(folder, ignore_errors=True)
        app = Zembra(self.display, self.desktop, extra_files={"Zembra.xml": FILL_PAGE})
        self.addCleanup(app.stop)
        app.start()
        return app

    def frame_rect(self, app):
        """The window's outer rectangle as X has it: left, top, right, bottom."""
        x, y, w, h = app.geometry(app.window)
        left, right, top, bottom = app.cardinals(app.window, "_GTK_FRAME_EXTENTS") or [0, 0, 0, 0]
        return (x + left, y + top, x + w - right, y + h - bottom)

    def client_box(self):
        """Where the page is on the screen: left, top, right, bottom (exclusive)."""
        box = self.display.screenshot().bbox(FILL)
        return (box[0], box[1], box[2] + 1, box[3] + 1) if box else None

    def settled(self, app, want=None):
        """Waits until the page is drawn inside the window's frame as X reports it
        (at want, when given) and both stay put over three looks in a row;
        gives the frame rectangle and the client box."""
        seen = []

        def check():
            app.assert_running()
            frame = self.frame_rect(app)
            client = self.client_box()
            inside = (client is not None and frame[0] <= client[0] and frame[1] < client[1]
                      and client[2] <= frame[2] and client[3] <= frame[3])
            if not inside or (want is not None and frame != tuple(want)):
                seen.clear()
                return None
            seen.append((frame, client))
            if len(seen) >= 3 and len(set(seen[-3:])) == 1:
                return frame, client
            return None
        what = "the window drawn at %s" % (text_of(want) if want else "a steady place")
        return poll(check, START_BOUND, what)

    def close_with_escape(self, app):
        app.focus()
        app.key("Escape")
        self.assertEqual(app.wait_exit(), 0, app.output())

    def close_with_close_box(self, app, client):
        app.origin = client[:2]
        app.click_close_box()
        self.assertEqual(app.wait_exit(), 0, app.output())

    def normal_state(self, app):
        out = subprocess.run(["xprop", "-id", str(app.window), "_NET_WM_STATE"],
                             env=self.display.env(), capture_output=True, text=True).stdout
        return "MAXIMIZED" not in out and "HIDDEN" not in out

    def screen_size(self):
        return self.display.size
