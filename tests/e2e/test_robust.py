"""Bad pages and hung handlers: the dialog says what is wrong, keeps what was
typed, and never hangs."""

import os
import subprocess
import time
import unittest

from harness import MARKS, STEP_BOUND, Session, SessionBus, poll, stop_process
from small_page import ONE, page
from window_menu import WindowMenu, message_text

SILENT_NAME = "org.zembra.SilentBrowser"

SILENT_ENTRY = """[Desktop Entry]
Type=Application
Name=Silent browser
Exec=/bin/false %u
DBusActivatable=true
MimeType=x-scheme-handler/http;x-scheme-handler/https;
NoDisplay=true
"""

# Two colours a page script alternates a few times a second: seeing both on
# the screen, one after the other, shows that the window is being repainted.
BEAT = [(0x2A, 0x7B, 0x3C), (0x3C, 0x7B, 0x2A)]
BEATING = """<div id="beat" style="width:48px;height:24px;background:#2A7B3C"></div>
<script>
var beat = 0;
setInterval(function () {
  beat = 1 - beat;
  document.getElementById("beat").style.background = beat ? "#3C7B2A" : "#2A7B3C";
}, 150);
</script>
"""

# Painted by a submit handler just before its script goes busy.
BUSY = (0x12, 0x34, 0x56)


def with_body(text, extra):
    at = text.rfind("</body>")
    return text[:at] + extra + text[at:]


def close_message_box(app, box):
    app.focus(box)
    app.key("Return")
    app.wait_message_boxes_gone()


class HungHandler(Session, unittest.TestCase):
    """The desktop's handler for web addresses is activated over D-Bus and
    never answers."""

    def start_silent_service(self, bus):
        self.calls = os.path.join(self.desktop_root, "calls.txt")
        ready = os.path.join(self.desktop_root, "service-ready")
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=bus.address)
        service = subprocess.Popen([os.environ["ZEMBRA_SILENT_SERVICE"], SILENT_NAME, self.calls, ready],
                                   env=env, stdin=subprocess.DEVNULL)
        self.addCleanup(stop_process, service)
        poll(lambda: os.path.exists(ready), STEP_BOUND, "the silent service to own its name")

    def calls_made(self):
        if not os.path.exists(self.calls):
            return []
        with open(self.calls, encoding="utf-8") as f:
            return [line.strip() for line in f if line.strip()]

    def test_the_dialog_keeps_repainting_then_says_the_browser_did_not_respond_and_keeps_the_phrase(self):
        bus = SessionBus()
        self.addCleanup(bus.stop)

        def register(desktop):
            self.desktop_root = desktop.root
            with open(os.path.join(desktop.data, "applications", SILENT_NAME + ".desktop"), "w") as f:
                f.write(SILENT_ENTRY)
            with open(os.path.join(desktop.config, "mimeapps.list"), "w") as f:
                f.write("[Default Applications]\n"
                        "x-scheme-handler/http=%s.desktop\n"
                        "x-scheme-handler/https=%s.desktop\n" % (SILENT_NAME, SILENT_NAME))
            self.start_silent_service(bus)

        app = self.open(page_text=with_body(page(), BEATING), web=False, desktop_setup=register,
                        bus_address=bus.address)
        app.wait_ready()
        app.type("stuck phrase")
        app.key("Return")
        poll(lambda: self.calls_made(), STEP_BOUND, "the handler to be asked to open the search")
        # Input while the launch waits is held off: this Enter launches
        # nothing more, and these letters do not reach the phrase.
        app.key("Return")
        app.type("zz")

        x, y, w, h = app.geometry(app.window)
        seen = []

        def beat_changes():
            self.assertEqual(app.message_boxes(), [], "the wait ended before the dialog was seen repainting")
            shot = self.display.screenshot()
            for colour in BEAT:
                if shot.bbox(colour, (x, y, x + w - 1, y + h - 1)) and (not seen or seen[-1] != colour):
                    seen.append(colour)
            return len(seen) >= 3
        poll(beat_changes, STEP_BOUND, "the dialog to repaint while the launch waits")

        boxes = app.poll_message_boxes()
        self.assertEqual(len(boxes), 1)
        self.assertIn("did not respond", message_text(app, boxes[0]))
        close_message_box(app, boxes[0])
        self.assertTrue(app.running())
        app.wait_ready(reloaded=True)
        self.assertEqual(app.copied_text(), "stuck phrase")
        self.assertEqual(self.calls_made(), ["org.freedesktop.Application.Open"])
        app.key("Escape")
        self.assertEqual(app.wait_exit(), 0, app.output())


class TheViewStaysOnItsPage(Session, unittest.TestCase):
    """Navigations elsewhere are seen by the dialog (the search is launched)
    and then refused; here the launch fails, and the form is still there."""

    def check_refused_launch_keeps_the_form(self, app, phrase, refocus=lambda: None):
        boxes = app.poll_message_boxes()
        self.assertEqual(len(boxes), 1)
        close_message_box(app, boxes[0])
        refocus()
        # The same document, not one loaded after a navigation.
        app.wait_ready(reloaded=False)
        self.assertEqual(app.copied_text(), phrase)
        app.key("Escape")
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertEqual(self.desktop.records(), [])

    def test_a_form_posting_to_another_address_keeps_the_form_after_a_failed_launch(self):
        app = self.open(page_text=page(action="http://127.0.0.1:38429/search"), web=False)
        app.wait_ready()
        app.type("posted away")
        app.key("Return")
        self.check_refused_launch_keeps_the_form(app, "posted away")

    def test_a_script_setting_the_location_keeps_the_form_after_a_failed_launch(self):
        button = ('<button type="button" id="away" '
                  'onclick="location.href=\'http://127.0.0.1:38429/elsewhere\'">Away</button>\n')
        app = self.open(page_text=with_body(page(), button), marks=("#away", "#p"), web=False)
        app.wait_ready()
        app.type("moved away")
        app.click_mark(0)
        # The button keeps the focus; the phrase box gets it back for the check.
        self.check_refused_launch_keeps_the_form(app, "moved away", lambda: app.click_mark(1))


class BusyScripts(Session, unittest.TestCase):
    """A page whose script is busy still closes at once, and launches nothing."""

    def busy_page(self, then):
        handler = ("document.body.style.background='rgb(18,52,86)';"
                   "requestAnimationFrame(function(){setTimeout(function(){%s},0)});return false;" % then)
        return page().replace('<form method="get"', '<form method="get" onsubmit="%s"' % handler)

    def close_while_busy(self, then, close):
        app = self.open(page_text=self.busy_page(then))
        app.wait_ready()
        app.type("never sent")
        app.key("Return")
        poll(lambda: self.display.screenshot().bbox(BUSY), STEP_BOUND, "the page to go busy")
        close(app)
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertEqual(self.desktop.records(), [])

    def test_escape_and_the_close_box_end_the_dialog_during_an_endless_script(self):
        for name, close in (("Escape", lambda app: app.key("Escape")),
                            ("close box", lambda app: app.click_close_box())):
            with self.subTest(name):
                self.close_while_busy("for(;;){}", close)

    def test_a_dialog_closed_during_a_slow_submit_handler_launches_nothing_afterwards(self):
        slow = "var t=Date.now();while(3000>Date.now()-t){}document.forms[0].submit();"
        self.close_while_busy(slow, lambda app: app.click_close_box())


class BusyScriptsUnderWindowManager(BusyScripts):
    window_manager = True


class BrokenPages(WindowMenu, Session, unittest.TestCase):
    """Pages that cannot serve as the dialog say so in plain words."""

    def enter_searches_nothing(self, app):
        app.key("Return")
        app.key("Escape")
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertEqual(self.desktop.records(), [])

    def test_an_empty_page_says_it_is_empty(self):
        app = self.open(extra_files={"Zembra.xml": ""})
        text = self.shown_text(app, "is empty")
        self.assertIn(os.path.join(app.folder, "Zembra.xml"), text)
        self.enter_searches_nothing(app)

    def test_a_bare_ampersand_names_the_line_and_the_fix(self):
        # Line 9 holds the first "url" input.
        text = page(urls=("https://one.example/?lang=en&q=", ONE))
        self.assertIn("&q=", text.splitlines()[8])
        app = self.open(page_text=text)
        shown = self.shown_text(app, "Line 9,")
        self.assertIn(os.path.join(app.folder, "Zembra.xml"), shown)
        self.assertIn('"&amp;"', shown)
        self.enter_searches_nothing(app)

    def test_a_page_without_a_phrase_box_says_so(self):
        text = page().replace('<input type="text" name="p" id="p" autofocus="autofocus"/>', "")
        app = self.open(page_text=text)
        boxes = app.poll_message_boxes()
        self.assertEqual(len(boxes), 1)
        shown = message_text(app, boxes[0])
        self.assertIn('named "p"', shown)
        self.assertIn(os.path.join(app.folder, "Zembra.xml"), shown)
        close_message_box(app, boxes[0])
        self.assertTrue(app.running())
        app.focus()
        app.key("Escape")
        self.assertEqual(app.wait_exit(), 0, app.output())


class TallPage(Session, unittest.TestCase):

    def test_a_page_taller_than_the_dialog_scrolls_to_its_search_button(self):
        app = self.open(page_text=page(engines=500), marks=('input[type="submit"]',))
        app.wait_ready()
        self.assertFalse(app.fits())
        app.type("tall one")
        x, y, w, h = app.geometry(app.window)
        app.display.xdotool("mousemove", "--sync", x + w // 2, y + h // 2)

        def button_in_sight():
            box = self.display.screenshot().bbox(MARKS[0], (x, y, x + w - 1, y + h - 1))
            if box:
                return box
            app.display.xdotool("click", "--repeat", 5, 5)  # the wheel, downwards
            return None
        poll(button_in_sight, STEP_BOUND, "the Search button to scroll into sight", cadence=0.3)
        app.click_mark(0)
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertEqual(self.desktop.records(), [self.web(ONE + "tall%20one")])


class StrayProfileFiles(Session, unittest.TestCase):

    def test_a_temporary_file_left_by_an_interrupted_write_is_gone_after_the_next_close(self):
        def leave_stray(desktop):
            folder = os.path.join(desktop.config, "Varnholt Software")
            os.makedirs(folder)
            self.stray = os.path.join(folder, "Zembra.conf.k1Ll3d")
            with open(self.stray, "w") as f:
                f.write("[Settings]\nWndPos=1,2")
            hour_ago = time.time() - 3600
            os.utime(self.stray, (hour_ago, hour_ago))
            self.profile = os.path.join(folder, "Zembra.conf")

        app = self.open(desktop_setup=leave_stray)
        app.wait_ready()
        app.key("Escape")
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertTrue(os.path.exists(self.profile))
        self.assertFalse(os.path.exists(self.stray))


if __name__ == "__main__":
    unittest.main()
