"""A page under faults that leave its form sound: its web process killed
while the person types, its script trying to leave it at load, its
elements nested as deep as the web engine reads and deeper."""

import os
import signal
import unittest

from harness import STEP_BOUND, Session, child_pids, poll
from resident_host import DDG, HostSession
from small_page import ONE, TWO, page
from window_menu import WindowMenu

# What the dialog logs once it has seen its web process go and has asked for
# its page again: from then on, typed keys wait for that page.
RELOADING = "its page is loaded again"


def web_process(app):
    """The dialog's WebKit web process (among the program's descendants),
    once there is one."""
    def found():
        app.assert_running()
        pending = [app.proc.pid]
        while pending:
            for pid in child_pids(pending.pop()):
                try:
                    with open("/proc/%d/comm" % pid, encoding="utf-8") as f:
                        if f.read().strip() == "WebKitWebProces":
                            return pid
                except OSError:
                    continue
                pending.append(pid)
        return None
    return poll(found, STEP_BOUND, "the dialog's web process")


class LostWebProcess(Session, unittest.TestCase):
    """What the person gave the form before its web process died is there
    again in the page loaded in its place, ahead of the keys typed since."""

    def test_the_phrase_engine_and_new_window_box_survive_a_killed_web_process(self):
        no_history = page().replace('name="p" id="p"', 'name="p" id="p" autocomplete="off"', 1)
        self.assertNotEqual(no_history, page())
        cases = [
            # (name, page, keys that choose the engine and the box, what is opened)
            ("history on", page(), ("Tab", "Down", "shift+Tab"),
             self.web(TWO + "typed%20before%20and%20after")),
            ("history off", no_history, ("Tab", "Down", "shift+Tab"),
             self.web(TWO + "typed%20before%20and%20after")),
            ("new window", page(), ("Tab", "Tab", "space", "shift+Tab", "shift+Tab"),
             {"handler": "html", "argv": [ONE + "typed%20before%20and%20after"]}),
        ]
        for name, text, choices, opened in cases:
            with self.subTest(name):
                app = self.open(page_text=text)
                app.wait_ready()
                app.key(*choices)
                app.type("typed before")
                # Once the box shows it, the layer has heard each change.
                self.assertEqual(app.copied_text(), "typed before")
                app.key("End")
                victim = web_process(app)
                os.kill(victim, signal.SIGKILL)
                poll(lambda: app.assert_running() or RELOADING in app.output(), STEP_BOUND,
                     "the dialog to load its page again")
                # Typed while the page comes back: these keys wait for it.
                app.type(" and after")
                app.key("Return")
                self.assertEqual(app.wait_exit(), 0, app.output())
                self.assertEqual(self.desktop.records(), [opened])


    def test_keys_typed_while_the_web_process_hangs_go_to_the_page_in_its_place_once(self):
        # Stopped as a stuck page's process is: it takes the keys given to
        # it and never handles them, until the dialog ends it. Those keys
        # and the ones after it go to the page loaded in its place, each
        # once, and Return searches the whole phrase.
        app = self.open()
        app.wait_ready()
        app.type("typed before")
        self.assertEqual(app.copied_text(), "typed before")
        app.key("End")
        victim = web_process(app)
        os.kill(victim, signal.SIGSTOP)
        self.addCleanup(lambda: os.path.exists("/proc/%d" % victim) and os.kill(victim, signal.SIGCONT))
        app.type(" while it hangs")
        app.key("Return")
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertIn("its web process is ended", app.output())
        self.assertEqual(self.desktop.records(), [self.web(DDG + "typed%20before%20while%20it%20hangs")])


class LostWebProcessInTheHost(HostSession, unittest.TestCase):
    """The resident host's dialogs share one web process: killed while a
    dialog shows, the dialog's page comes back with the phrase typed."""

    def test_the_phrase_survives_the_hosts_web_process_killed(self):
        host = self.host()
        host.ask()
        host.wait_ready()
        host.type("typed before")
        self.assertEqual(host.copied_text(), "typed before")
        host.key("End")
        reloads = host.output().count(RELOADING)
        os.kill(web_process(host), signal.SIGKILL)
        poll(lambda: host.assert_running() or host.output().count(RELOADING) > reloads, STEP_BOUND,
             "the dialog to load its page again")
        host.type(" and after")
        host.key("Return")
        host.wait_dialog_gone()
        self.assertEqual(self.desktop.records(), [self.web(DDG + "typed%20before%20and%20after")])
        self.assertTrue(host.running())


class LeavesAtLoad(Session, unittest.TestCase):
    """A page whose script sets its location as it loads: the view refuses
    to leave, and the page stays the dialog, its members written and its
    phrase box taking typing."""

    def test_the_page_stays_and_searches_what_is_typed(self):
        away = 'location.href = "elsewhere";'
        cases = [
            ("in the head", page().replace("<title>t</title>", "<title>t</title><script>%s</script>" % away)),
            ("at the end of the body",
             page().replace("</body>", "<script>%s</script>\n</body>" % away)),
            ("from the load event",
             page().replace("</body>", '<script>window.addEventListener("load", function () { %s });</script>\n'
                                       "</body>" % away)),
        ]
        for name, text in cases:
            with self.subTest(name):
                app = self.open(page_text=text)
                # Ready means the dialog wrote its members into the page.
                app.wait_ready()
                self.assertEqual(app.message_boxes(), [])
                app.type("stays here")
                app.key("Return")
                self.assertEqual(app.wait_exit(), 0, app.output())
                self.assertEqual(self.desktop.records(), [self.web(ONE + "stays%20here")])


def nested(levels):
    """A well-formed page whose phrase box comes after an element nested
    levels deep (counting html and body)."""
    inner = levels - 2
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<html xmlns="http://www.w3.org/1999/xhtml"><head><title>t</title></head>\n'
            '<body style="margin:0;padding:12px 24px;font:13px sans-serif">'
            + "<span>" * inner + "deep" + "</span>" * inner + "\n"
            '<form method="get">\n<input type="text" name="p" id="p" autofocus="autofocus"/>\n'
            '<label><input type="radio" name="engine" value="0"/>E0</label>\n'
            '<label><input type="radio" name="engine" value="1"/>E1</label>\n'
            '<input type="hidden" name="url" value="%s"/>\n<input type="hidden" name="url" value="%s"/>\n'
            '<input type="submit" value="Go"/>\n</form>\n'
            '<script>document.getElementById("p").focus();</script>\n</body></html>\n' % (ONE, TWO))


class DeepPages(WindowMenu, Session, unittest.TestCase):
    """WebKit reads an XML document to a depth of its own (5,000 elements
    here) and stops there: a page well within it is the dialog; one past it,
    5,000 elements inside its body, says that it is nested too deeply, not
    that its markup is malformed."""

    def test_a_deeply_nested_page_searches(self):
        app = self.open(page_text=nested(2000))
        app.wait_ready()
        app.type("deep one")
        app.key("Return")
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertEqual(self.desktop.records(), [self.web(ONE + "deep%20one")])

    def test_a_page_past_the_engines_depth_says_it_is_nested_too_deeply(self):
        app = self.open(page_text=nested(5002))
        shown = self.shown_text(app, "nested more deeply than the web engine can read")
        self.assertIn(os.path.join(app.folder, "Zembra.xml"), shown)
        self.assertIn("Line 3, column ", shown)
        self.assertNotIn("not well-formed", shown)
        app.key("Return")
        app.key("Escape")
        self.assertEqual(app.wait_exit(), 0, app.output())
        self.assertEqual(self.desktop.records(), [])


if __name__ == "__main__":
    unittest.main()
