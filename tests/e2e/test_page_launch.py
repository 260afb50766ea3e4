"""A page's script cannot start a search by itself: what it submits from a
timer of its own, in a dialog shown or prepared hidden, launches nothing; a
search starts only from the person's key or click. The hostile page is the
user's own page file."""

import os
import shutil
import unittest

from harness import MARKS, PROBE, START_BOUND, STEP_BOUND, Session, poll, probed_page
from resident_host import Host, HostSession
from small_page import ONE, page

NS = "http://www.w3.org/1999/xhtml"

# What the page does to start a search, each after filling the phrase box.
ATTACKS = {
    "form.submit()": "form.submit();",
    "requestSubmit()": "form.requestSubmit();",
    "click() on a button it made": ('var b = document.createElementNS("%s", "button"); b.type = "submit"; '
                                    'form.appendChild(b); b.click();' % NS),
    "a new location": 'location.href = "https://one.example/?q=chosen";',
    # The engine itself clicks the button for the label: a click of its own
    # making, as a screen reader's "activate" is.
    "click() on a label of a button": ('var b = document.createElementNS("%s", "button"); b.type = "submit"; '
                                       'var l = document.createElementNS("%s", "label"); l.appendChild(b); '
                                       'form.appendChild(l); l.click(); phrase.focus();' % (NS, NS)),
}

# The page attacks every 150 ms while it is hidden and three times once it
# shows (from its load, or from the person's first key when armed by it),
# and then paints a square in the first mark's colour: its attempts are over.
HOSTILE = """<div id="done" style="width:16px;height:16px"></div>
<script>//<![CDATA[
(function () {
  var form = document.forms[0], phrase = document.getElementById("p");
  var shown = 0;
  function attack() {
    phrase.value = "chosen by the page";
    %(attack)s
  }
  function start() {
    var timer = setInterval(function () {
      attack();
      if (document.visibilityState !== "hidden" && ++shown >= 3) {
        clearInterval(timer);
        document.getElementById("done").style.background = "%(mark)s";
      }
    }, %(interval)d);
  }
  %(start)s
})();
//]]></script>
"""

AT_LOAD = "start();"
# From the person's key, but fired well after WebKit stops counting the
# page's timers as part of that key's handling.
ON_FIRST_KEY = ('var armed = false; window.addEventListener("keydown", function () {'
                ' if (!armed) { armed = true; setTimeout(start, 1500); } });')

REFUSED = "a navigation the person did not ask for is refused"


def hostile_page(attack, start=AT_LOAD, interval=150):
    mark = "#%02X%02X%02X" % MARKS[0]
    script = HOSTILE % {"attack": attack, "mark": mark, "start": start, "interval": interval}
    text = page()
    at = text.rfind("</body>")
    return text[:at] + script + text[at:]


def write_user_page(desktop, text):
    """The page as the user's own, with the probe beside it."""
    folder = os.path.join(desktop.config, "Varnholt Software")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "Zembra.xml"), "w", encoding="utf-8") as f:
        f.write(probed_page(text))
    shutil.copy(PROBE, os.path.join(folder, "probe.js"))


class PersonSearches:
    """What every case ends with: once the page's attempts are over, the
    person replaces the phrase and presses Enter, and only that is opened."""

    def attempts_over(self, app):
        def over():
            if not app.running() or (isinstance(app, Host) and not app.windows()):
                self.fail("the dialog ended before the person searched; opened: %s" % self.desktop.records())
            return self.display.screenshot().bbox(MARKS[0])
        poll(over, STEP_BOUND, "the page's attempts to end")

    def person_searches(self, app, wait_exit):
        app.focus()
        # The refused attempts left the page as it was, with the page's own
        # filling of the box (copying selects the whole box).
        self.assertEqual(app.copied_text(), "chosen by the page")
        app.type("mine")
        app.key("Return")
        wait_exit()
        self.assertEqual(self.desktop.records(), [self.web(ONE + "mine")])


class ColdStart(PersonSearches, Session, unittest.TestCase):

    def open_hostile(self, text):
        return self.open(extra_files={}, desktop_setup=lambda desktop: write_user_page(desktop, text))

    def test_a_page_script_launches_nothing_from_its_timer(self):
        for name, attack in ATTACKS.items():
            with self.subTest(name):
                app = self.open_hostile(hostile_page(attack))
                app.wait_ready()
                self.attempts_over(app)
                self.person_searches(app, lambda: self.assertEqual(app.wait_exit(), 0, app.output()))

    def test_a_timer_set_at_the_persons_key_launches_nothing_once_it_fires_later(self):
        app = self.open_hostile(hostile_page(ATTACKS["form.submit()"], start=ON_FIRST_KEY))
        app.wait_ready()
        app.key("Right")
        self.attempts_over(app)
        self.person_searches(app, lambda: self.assertEqual(app.wait_exit(), 0, app.output()))

    def test_a_submission_from_the_pages_own_enter_handler_searches(self):
        # The submission that follows the person's Enter is theirs, whatever
        # the page's script fills in on the way.
        handler = ('<script>//<![CDATA[\nvar form = document.forms[0];'
                   'form.addEventListener("submit", function (e) { e.preventDefault();'
                   ' document.getElementById("p").value += " too";'
                   ' setTimeout(function () { form.submit(); }, 100); });\n//]]></script>\n')
        text = page()
        at = text.rfind("</body>")
        app = self.open_hostile(text[:at] + handler + text[at:])
        app.wait_ready()
        app.type("mine")
        app.key("Return")
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertEqual(self.desktop.records(), [self.web(ONE + "mine%20too")])


class ResidentHost(PersonSearches, HostSession, unittest.TestCase):
    """The host prepares its dialog hidden, long before anyone asks for it:
    the page attacks there first, then once it shows."""

    def test_a_page_script_launches_nothing_from_the_hidden_dialog_nor_once_it_shows(self):
        for name, attack in ATTACKS.items():
            with self.subTest(name):
                write_user_page(self.desktop, hostile_page(attack))
                host = Host(self.display, self.desktop, None, extra_files={}, env={"G_MESSAGES_DEBUG": "zembra"})
                self.addCleanup(host.stop)
                host.start_host(self.bus)
                # The hidden dialog's page has tried a few times (the host
                # says what it refused), or it has launched.
                poll(lambda: host.output().count(REFUSED) >= 3 or os.path.exists(self.desktop.record),
                     START_BOUND, "the hidden page's attempts")
                self.assertFalse(os.path.exists(self.desktop.record), self.desktop.records())
                host.ask()
                self.attempts_over(host)
                self.person_searches(host, host.wait_dialog_gone)
                host.stop()
                os.remove(self.desktop.record)


if __name__ == "__main__":
    unittest.main()
