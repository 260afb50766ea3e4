"""A native Wayland window that writes down what is typed into it: the window
a person was typing in before Zembra came up, on a Wayland session. One line
per key press, as key_recorder.cpp writes them; the ready file appears once
the window has the keyboard, and READY.left once it has lost it to another.
Run with the system's Python (GTK 3).

  wayland_recorder.py RECORD READY
"""

import os
import sys

os.environ["GDK_BACKEND"] = "wayland"
import gi  # noqa: E402
gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402


def main(record, ready):
    window = Gtk.Window(title="key recorder")
    window.set_default_size(300, 200)

    def focused(*_):
        if window.props.has_toplevel_focus and not os.path.exists(ready):
            with open(ready, "w") as f:
                f.write("ready\n")
        elif not window.props.has_toplevel_focus and os.path.exists(ready):
            with open(ready + ".left", "w") as f:
                f.write("left\n")

    def pressed(_, event):
        text = event.string if event.string and ord(event.string[0]) >= 0x20 else None
        with open(record, "a", encoding="utf-8") as f:
            f.write((text or "<%s>" % Gdk.keyval_name(event.keyval)) + "\n")
        return True

    window.connect("notify::has-toplevel-focus", focused)
    window.connect("key-press-event", pressed)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
