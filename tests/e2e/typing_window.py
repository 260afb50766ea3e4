"""A window a person types into (run as its own program): a GTK window with
an entry that writes what it holds to a file after every change, and
creates the ready file once it has the keyboard. GTK tells the window
manager the time of each key typed into it (_NET_WM_USER_TIME), as every
application on a desktop does, which is what focus-stealing prevention
weighs a later window's request against."""

import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402


def main(record, ready):
    window = Gtk.Window(title="typist")
    window.set_default_size(300, 80)
    window.move(600, 500)
    entry = Gtk.Entry()
    window.add(entry)

    def changed(widget):
        with open(record, "w", encoding="utf-8") as f:
            f.write(widget.get_text())

    def focused(*_):
        open(ready, "w").close()
        return False

    entry.connect("changed", changed)
    window.connect("focus-in-event", focused)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    window.present()
    Gtk.main()


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
