"""Suggestions as the person types, against suggestion servers of the test's
own on the loopback (127.0.0.1 and 127.0.0.2) that record every request:
nothing is asked before the person agrees for that host; then one request
at a pause, for the phrase as it would be searched; the answers follow the
earlier phrases in the list, as text, marked as suggestions; Return searches
what the box holds; a server that is slow, too large, broken or silent shows
nothing; turning them off stops them at once; through the resident host the
connection is kept."""

import configparser
import os
import time
import unittest

import suggestion_server
from harness import STEP_BOUND, AccessibilityBus, Desktop, ScreenReader, Session, Zembra, poll
from resident_host import Host, HostSession
from test_hostile_page import with_system_schemas
from window_menu import WindowMenu, message_text

ONE = "https://one.example/?q="
TWO = "https://two.example/?q="
MARK = (0xFE, 0x01, 0xFD)
MARKUP = "<img src=x onerror=document.title='run'>"
ANSWERS = {"zem": ["zembra", "zemlja", MARKUP], "zel": ["zelda"], "zembra": ["zembra browser"]}
# Long enough past the pause (150 ms) and the bound (1.5 s) that a request
# or an answer would have come: for checks that one did not.
QUIET = 2.0
DEBUG = {"G_MESSAGES_DEBUG": "zembra"}


def SuggestionServer(host):
    """The test's server on host, answering from ANSWERS."""
    return suggestion_server.SuggestionServer(host, lambda phrase: ANSWERS.get(phrase, []))


def suggest_page(one, two):
    """Two engines, the first with a keyword; each suggests from its server."""
    return """<?xml version="1.0" encoding="UTF-8"?>
<html xmlns="http://www.w3.org/1999/xhtml"><head><title>t</title></head>
<body style="margin:0;padding:12px 24px;font:13px sans-serif">
<form method="get">
<label for="p">Search for:</label>
<input type="text" name="p" id="p" autofocus="autofocus" style="width:300px"/>
<div style="height:200px"></div>
<label><input type="radio" name="engine" value="one" checked="checked" data-keyword="k"
  data-suggest="http://127.0.0.1:%d/s?q="/>One</label>
<input type="hidden" name="url" value="%s"/>
<label><input type="radio" name="engine" value="two"
  data-suggest="http://127.0.0.2:%d/s?x={searchTerms}&amp;f=1"/>Two</label>
<input type="hidden" name="url" value="%s"/>
<input type="submit" value="Go"/>
</form>
<script>document.getElementById("p").focus();</script>
</body></html>
""" % (one.port, ONE, two.port, TWO)


class SuggestionSetup:
    """Two servers and the page; runs of the program on one desktop."""

    def setUp(self):
        super().setUp()
        self.one = SuggestionServer("127.0.0.1")
        self.addCleanup(self.one.stop)
        self.two = SuggestionServer("127.0.0.2")
        self.addCleanup(self.two.stop)
        self.page = suggest_page(self.one, self.two)

    def profile_path(self):
        return os.path.join(self.desktop.config, "Varnholt Software", "Zembra.conf")

    def profile(self):
        profile = configparser.ConfigParser(interpolation=None)
        profile.optionxform = str
        profile.read(self.profile_path())
        return profile

    def write_profile(self, **groups):
        os.makedirs(os.path.dirname(self.profile_path()), exist_ok=True)
        profile = configparser.ConfigParser(interpolation=None)
        profile.optionxform = str
        for group, values in groups.items():
            profile[group] = values
        with open(self.profile_path(), "w") as f:
            profile.write(f, space_around_delimiters=False)

    def wait_requests(self, app, server, count):
        poll(lambda: app.assert_running() or len(server.requests) >= count, STEP_BOUND,
             "%d requests to the server" % count)

    def wait_taken(self, app, count):
        """Until the program has read count answers of the first server
        (its debug log says so): the page has them before any later key."""
        poll(lambda: app.assert_running() or
             app.output().count(" suggestions from 127.0.0.1") - app.output().count("no suggestions from") >= count,
             STEP_BOUND, "%d answers taken" % count)

    def type_slowly(self, app, text, delay=20):
        app.display.bind_keysyms(text)
        app.display.xdotool("type", "--delay", delay, "--", text)


class Suggestions(SuggestionSetup, WindowMenu, Session, unittest.TestCase):

    def setUp(self):
        super().setUp()
        self.desktop = Desktop()
        self.addCleanup(self.desktop.remove)
        # The network library reads the desktop's proxy settings.
        with_system_schemas(self.desktop)

    def run_program(self, env=None, bus=None):
        """A run of the program on the page, with the phrase box marked, its
        debug log on."""
        self.app = Zembra(self.display, self.desktop, self.page, marks=("#p",), env=dict(DEBUG, **(env or {})))
        self.addCleanup(self.app.stop)
        app = self.app.start(bus)
        app.wait_ready()
        app.mark_centre(0)
        self.box = app.display.screenshot().bbox(MARK)
        return app

    def below_box(self, app):
        """The pixels where the list shows, under the phrase box."""
        x0, _, x1, y1 = self.box
        shot = app.display.screenshot()
        return [shot.pixel(x, y) for y in range(y1 + 4, y1 + 40, 2) for x in range(x0, x1, 4)]

    def wait_list(self, app, before):
        poll(lambda: self.below_box(app) != before, STEP_BOUND, "the list under the phrase box")

    def agree(self, app, host):
        """Suggestions chosen in the window menu; the question names host, and is answered Yes."""
        self.open_menu_by_keyboard(app)
        app.key("g")
        box = poll(lambda: app.assert_running() or app.message_boxes(), STEP_BOUND, "the question")[0]
        return box

    def answer(self, app, box, key):
        text = message_text(app, box)
        app.focus(box)
        app.key(key)
        app.wait_message_boxes_gone()
        app.focus()
        return text

    def test_off_nothing_is_sent_after_yes_one_request_a_pause_whose_entries_follow_the_earlier_phrases(self):
        # Off, as it starts: 30 keys make no request at all.
        app = self.run_program()
        self.type_slowly(app, "zembra suggestions are off now")
        time.sleep(QUIET)
        self.assertEqual(self.one.requests, [])
        app.key("ctrl+a", "BackSpace")

        # Chosen: the question names the engine's host; Yes is kept for it.
        box = self.agree(app, "127.0.0.1")
        text = self.answer(app, box, "alt+y")
        self.assertIn("What you type will be sent to 127.0.0.1 as you type", text)
        self.assertEqual(self.profile()["Suggestions"]["127.0.0.1"], "yes")
        self.assertEqual(self.profile()["Settings"]["Suggestions"], "1")
        self.assertEqual(self.one.requests, [])

        # Three keys 20 ms apart: one pause, one request, for what was typed.
        before = self.below_box(app)
        self.type_slowly(app, "zem")
        self.wait_requests(app, self.one, 1)
        self.wait_taken(app, 1)
        self.wait_list(app, before)
        self.assertLessEqual(len(self.one.requests), 2, self.one.phrases())
        self.assertEqual(self.one.phrases()[-1], "zem")
        # Nothing of the person's goes with it.
        headers = self.one.requests[-1]["headers"]
        for name in ("cookie", "referer", "authorization", "origin"):
            self.assertNotIn(name, headers)
        self.assertEqual(headers.get("user-agent"), "Zembra")
        # Down reaches the first suggestion, Return searches it.
        app.key("Down", "Return")
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertEqual(self.desktop.records()[-1], self.web(ONE + "zembra"))

        # Next run: "zembra" is an earlier phrase now and comes first; the
        # suggestions follow it, without a second "zembra".
        app = self.run_program()
        self.type_slowly(app, "zem")
        self.wait_taken(app, 1)
        app.key("Down", "Down", "Return")
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertEqual(self.desktop.records()[-1], self.web(ONE + "zemlja"))

        # A keyword is never sent, only the phrase it leaves; and Return
        # while an answer is awaited (this server takes 5 s) searches what
        # the box holds, at once.
        self.one.mode = "slow"
        app = self.run_program()
        sent = len(self.one.requests)
        self.type_slowly(app, "k zel")
        self.wait_requests(app, self.one, sent + 1)
        self.assertEqual(self.one.phrases()[sent:], ["zel"])
        app.key("Return")
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertEqual(self.desktop.records()[-1], self.web(ONE + "k%20zel"))

    def test_a_screen_reader_hears_the_suggestions_as_suggestions_with_their_place_and_markup_as_text(self):
        app = self.run_program()
        app.type("zembra")
        app.key("Return")
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.write_profile(Settings={"Suggestions": "1"}, Suggestions={"127.0.0.1": "yes"})
        bus = AccessibilityBus(self.display)
        self.addCleanup(bus.stop)
        reader = ScreenReader(self.display, bus, ["object:active-descendant-changed"], positions=True)
        self.addCleanup(reader.stop)
        app = self.run_program(env=bus.program_env(), bus=bus.address)
        self.type_slowly(app, "zem")
        self.wait_taken(app, 1)

        def reached(name, position):
            return lambda e: (e["type"] == "object:active-descendant-changed" and
                              e.get("object") == {"role": "list item", "name": name, "position": position})

        # The earlier phrase first, then the suggestions, each said as one
        # with its place among the three.
        app.key("Down")
        reader.wait_for("the earlier phrase", reached("zembra", [1, 3]))
        app.key("Down")
        reader.wait_for("the first suggestion", reached("zemlja, suggestion", [2, 3]))
        app.key("Down")
        reader.wait_for("the markup, as text", reached(MARKUP + ", suggestion", [3, 3]))
        # Delete forgets earlier phrases only: the suggestion stays.
        app.key("Delete", "Up")
        reader.wait_for("back up at the first suggestion", reached("zemlja, suggestion", [2, 3]))
        app.key("Escape", "Escape")
        self.assertEqual(app.wait_exit(), 0, app.output())

    def test_a_slow_large_broken_or_silent_server_shows_nothing_and_typing_goes_on(self):
        self.write_profile(Settings={"Suggestions": "1"}, Suggestions={"127.0.0.1": "yes"})
        app = self.run_program()
        reasons = (("slow", "no answer within 1.5 s"), ("big", "larger than 64 KiB"), ("html", "is no JSON"),
                   ("invalid", "is no JSON"), ("500", "status 500"), ("silent", "no answer within 1.5 s"))
        typed = ""
        for n, (mode, reason) in enumerate(reasons):
            with self.subTest(mode):
                self.one.mode = mode
                before = self.below_box(app)
                part = "q%d" % n
                sent = len(self.one.requests)
                self.type_slowly(app, part)
                typed += part
                self.wait_requests(app, self.one, sent + 1)
                self.assertEqual(self.one.phrases()[-1], typed)
                poll(lambda: app.output().count("no suggestions from 127.0.0.1: ") > n, STEP_BOUND,
                     "the debug log's reason for %s" % mode)
                self.assertIn(reason, app.output().split("no suggestions from 127.0.0.1: ")[n + 1].split("\n")[0])
                self.assertEqual(self.below_box(app), before, "a list shown for a %s server" % mode)
        # Everything typed meanwhile is in the box, and searched.
        app.key("Return")
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertEqual(self.desktop.records()[-1], self.web(ONE + typed))

    def test_another_host_is_asked_about_separately_and_off_stops_at_once(self):
        # Agreed for the first engine's host; the second engine chosen.
        self.write_profile(Settings={"Suggestions": "1", "Engine": "1"}, Suggestions={"127.0.0.1": "yes"})
        app = self.run_program()
        self.type_slowly(app, "zem")
        time.sleep(QUIET)
        self.assertEqual(self.two.requests, [])
        self.assertEqual(self.one.requests, [])

        box = self.agree(app, "127.0.0.2")
        text = self.answer(app, box, "alt+y")
        self.assertIn("127.0.0.2", text)
        self.assertNotIn("127.0.0.1", text)
        self.assertEqual(self.profile()["Suggestions"]["127.0.0.2"], "yes")
        # Its own address form, the phrase escaped as one value in it; the
        # keyword of the other engine stays out.
        app.key("ctrl+a", "BackSpace")
        self.type_slowly(app, "k zel&f=2 #1")
        self.wait_requests(app, self.two, 1)
        self.assertEqual(self.two.phrases(), ["zel&f=2 #1"])
        self.assertEqual(self.two.requests[0]["path"], "/s?x=zel%26f%3D2%20%231&f=1")

        # Off: the item is checked now, and choosing it sends nothing more.
        self.open_menu_by_keyboard(app)
        app.key("g")
        poll(lambda: self.profile()["Settings"]["Suggestions"] == "0", STEP_BOUND, "suggestions off")
        self.assertEqual(app.message_boxes(), [])
        app.focus()
        self.type_slowly(app, "da")
        time.sleep(QUIET)
        self.assertEqual(self.two.phrases(), ["zel&f=2 #1"])
        self.assertEqual(self.one.requests, [])
        app.key("Escape")
        self.assertEqual(app.wait_exit(), 0, app.output())


class HostSuggestions(SuggestionSetup, HostSession, unittest.TestCase):

    def test_through_the_host_the_connection_is_kept_for_the_next_showing(self):
        with_system_schemas(self.desktop)
        self.write_profile(Settings={"Suggestions": "1"}, Suggestions={"127.0.0.1": "yes"})
        host = Host(self.display, self.desktop, self.page, env=DEBUG)
        self.addCleanup(host.stop)
        host.start_host(self.bus)
        for n, phrase in enumerate(("zem", "zel")):
            host.ask()
            host.focus()
            self.type_slowly(host, phrase)
            self.wait_requests(host, self.one, n + 1)
            self.wait_taken(host, n + 1)
            # The first closes the list.
            host.key("Escape", "Escape")
            host.wait_dialog_gone()
        self.assertEqual(self.one.phrases(), ["zem", "zel"])
        ports = [r["port"] for r in self.one.requests]
        self.assertEqual(ports[0], ports[1], "a second connection for the second showing")


if __name__ == "__main__":
    unittest.main()
