"""Phrases as a person types or pastes them, what the program is to make of
them, and the refused launch they can meet: what the phrase's, the real
browser's and the history's tests share."""

# A phrase of 3,000 characters with every kind of character the escaping
# treats specially; its escaped form is far beyond 2,048 characters.
LONG_PIECE = "c# tutorial? a=b&c=d/e\\f 100% 東京 "
LONG_PHRASE = (LONG_PIECE * (3000 // len(LONG_PIECE) + 1))[:3000]

# 44,000 "#" escape to 132,000 bytes: more than the kernel passes to a
# program as one argument (131,072 bytes with the terminator).
TOO_LONG_PHRASE = "#" * 44000


def escape_as_expected(phrase):
    """Percent-encoding of every UTF-8 byte but ASCII letters, digits and
    - . _ ~ (written here independently of the program)."""
    keep = set(b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~")
    return "".join(chr(b) if b in keep else "%%%02X" % b for b in phrase.encode("utf-8"))


def check_newwin_and_submit(app):
    # Phrase box -> engine group -> the check box; Space ticks it.
    app.key("Tab", "Tab", "space", "shift+Tab", "shift+Tab", "Return")


def enter_and_submit(app, phrase, new_window, paste=False):
    """Types the phrase (or pastes it) into the ready page and submits it,
    with "Open in a new window" ticked when asked."""
    app.wait_ready()
    if paste:
        app.paste(phrase)
    else:
        app.type(phrase)
    if new_window:
        check_newwin_and_submit(app)
    else:
        app.key("Return")


def close_the_refusal(test, app):
    """Checks that a refused launch showed one message box captioned with the
    program's title, closes it as a person would, and waits for the page to
    be back with the dialog still open."""
    boxes = app.poll_message_boxes()
    test.assertEqual(len(boxes), 1)
    test.assertEqual(app.name_of(boxes[0]), "Zembra")
    app.focus(boxes[0])
    app.key("Return")
    app.wait_message_boxes_gone()
    app.wait_ready(reloaded=True)
    test.assertTrue(app.running())
