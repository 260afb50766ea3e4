"""The Tab order of the dialog and of its About box as a screen reader
hears it over AT-SPI: each stop announced once as it takes the focus, by
its name, and nothing else taking the focus on the way (the web view's own
wrapper, a second report of a button)."""

import json
import subprocess
import time
import unittest

from harness import (ATSPI_PROBE, ATSPI_PYTHON, STEP_BOUND, AccessibilityBus, ScreenReader, Session, atspi_probe,
                     poll)

FOCUSED = "object:state-changed:focused"
PHRASE_BOX = {"role": "combo box", "name": "Search for:"}
STOPS = [PHRASE_BOX,
         {"role": "radio button", "name": "DuckDuckGo"},
         {"role": "check box", "name": "Open in a new window"},
         {"role": "push button", "name": "Search"},
         {"role": "push button", "name": "Window menu"}]
# Time for a late second report of a stop to arrive before the next key.
# Nothing is asserted about time: a report that comes later still shows in
# the list of everything heard, checked at the end.
LATE_REPORT = 0.4
# How long after the person's last key the program still takes a search for
# theirs (html_view_gesture.cpp).
INPUT_BOUND = 5


OK = {"role": "push button", "name": "OK"}
LINK = {"role": "link", "name": "\u00a9 2026 Varnholt Software"}


def gains(stop):
    return lambda e: e["type"] == FOCUSED and e["detail1"] == 1 and e["source"] == stop


class TabStops(Session, unittest.TestCase):
    window_manager = True

    def setUp(self):
        bus = AccessibilityBus(self.display)
        self.addCleanup(bus.stop)
        self.reader = ScreenReader(self.display, bus, [FOCUSED])
        self.addCleanup(self.reader.stop)
        self.app = self.open(bus_address=bus.address, env=bus.program_env())
        self.app.wait_ready()

        # The page's first focus may come before its accessibles are on the
        # bus (a loaded machine): the start is the phrase box seen focused.
        def phrase_box_focused():
            out = subprocess.run([ATSPI_PYTHON, ATSPI_PROBE, "tree", "zembra"], env=bus.reader_env(self.display),
                                 capture_output=True, text=True, timeout=STEP_BOUND)
            stack = [json.loads(out.stdout or "null") or {}]
            while stack:
                node = stack.pop()
                stack += node.get("children", [])
                if {"role": node.get("role"), "name": node.get("name")} == PHRASE_BOX:
                    return "focused" in node.get("states", [])
            return False
        poll(phrase_box_focused, STEP_BOUND, "the phrase box focused over AT-SPI")
        time.sleep(LATE_REPORT)

    def tab_through(self, key, stops):
        """Each key, then its stop's report; gives every stop that reported
        taking the focus meanwhile."""
        heard_from = len(self.reader.events())
        for stop in stops:
            self.app.key(key)
            self.reader.wait_for("%s to %s" % (key, stop["name"]), gains(stop))
            time.sleep(LATE_REPORT)
        return [e["source"] for e in self.reader.events()[heard_from:] if e["type"] == FOCUSED and e["detail1"] == 1]

    def test_each_tab_stop_is_announced_once_by_name_around_the_cycle_and_back(self):
        forward = STOPS[1:] + STOPS + STOPS[:1]  # twice around, from the phrase box
        self.assertEqual(self.tab_through("Tab", forward), forward)
        backward = list(reversed(STOPS))  # from the phrase box back to it
        self.assertEqual(self.tab_through("shift+Tab", backward), backward)
        self.app.key("Escape")
        self.assertEqual(self.app.wait_exit(), 0, self.app.output())

    def test_the_about_boxs_ok_and_link_are_each_announced_once(self):
        # F10 opens the window menu (the window manager keeps Alt+Space).
        self.app.key("F10")
        self.reader.wait_for("the window menu's first item", gains({"role": "menu item", "name": "Close"}))
        heard_from = len(self.reader.events())
        self.app.key("a")
        self.reader.wait_for("the About box's OK", gains(OK))
        time.sleep(LATE_REPORT)
        opened = [e["source"] for e in self.reader.events()[heard_from:] if e["type"] == FOCUSED and e["detail1"] == 1]
        self.assertEqual(opened, [OK])
        stops = [LINK, OK, LINK, OK]
        self.assertEqual(self.tab_through("Tab", stops), stops)
        self.app.key("Escape")
        self.app.key("Escape")
        self.assertEqual(self.app.wait_exit(), 0, self.app.output())


class Activation(Session, unittest.TestCase):
    window_manager = True

    def test_a_screen_readers_activate_of_search_searches_long_after_the_last_key(self):
        # A screen reader presses the button in the web process: the window
        # sees no key or click for it, and the last key was long before.
        bus = AccessibilityBus(self.display)
        self.addCleanup(bus.stop)
        app = self.open(bus_address=bus.address, env=bus.program_env())
        app.wait_ready()
        app.type("cats")
        poll(lambda: atspi_probe(bus, self.display, "tree", "zembra") is not None, STEP_BOUND, "the tree")
        time.sleep(INPUT_BOUND + 1)  # the time itself is the case: past the launch's bound for a key
        self.assertEqual(atspi_probe(bus, self.display, "activate", "zembra", "Search", "push button"),
                         {"done": True})
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertEqual(self.desktop.records(), [self.web("https://duckduckgo.com/?q=cats")])


if __name__ == "__main__":
    unittest.main()
