"""The dialog's Tab order as a screen reader hears it over AT-SPI: each
stop announced once as it takes the focus, by its name, and nothing else
taking the focus on the way (the web view's own wrapper, a second report of
the title bar's button)."""

import time
import unittest

from harness import AccessibilityBus, ScreenReader, Session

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


class TabStops(Session, unittest.TestCase):
    window_manager = True

    def test_each_tab_stop_is_announced_once_by_name_around_the_cycle_and_back(self):
        bus = AccessibilityBus(self.display)
        self.addCleanup(bus.stop)
        reader = ScreenReader(self.display, bus, [FOCUSED])
        self.addCleanup(reader.stop)
        app = self.open(bus_address=bus.address, env=bus.program_env())
        app.wait_ready()

        def gains(stop):
            return lambda e: e["type"] == FOCUSED and e["detail1"] == 1 and e["source"] == stop
        reader.wait_for("the phrase box's focus", gains(PHRASE_BOX))
        time.sleep(LATE_REPORT)

        forward = STOPS[1:] + STOPS + STOPS[:1]  # twice around, from the phrase box
        backward = list(reversed(STOPS))  # from the phrase box back to it
        heard_from = len(reader.events())
        for key, stops in (("Tab", forward), ("shift+Tab", backward)):
            for stop in stops:
                app.key(key)
                reader.wait_for("%s to %s" % (key, stop["name"]), gains(stop))
                time.sleep(LATE_REPORT)

        gained = [e["source"] for e in reader.events()[heard_from:] if e["type"] == FOCUSED and e["detail1"] == 1]
        self.assertEqual(gained, forward + backward)
        app.key("Escape")
        self.assertEqual(app.wait_exit(), 0, app.output())


if __name__ == "__main__":
    unittest.main()
