"""Types and clicks through mutter's own input path: a session of
org.gnome.Mutter.RemoteDesktop on the session bus (what a remote desktop
service uses), so that the keys come from the compositor as a person's do.
Run with the system's Python (GObject introspection); reads one command a
line on stdin, answers one line on stdout once it is done:

  keys TEXT_AS_JSON SECONDS   each character pressed and released, one every
                              SECONDS, the first SECONDS from now (as a
                              person types after the key that ran zembra)
  chord KEYSYM...             the keys (X keysyms, in hex) pressed in this
                              order and released the other way: shift+F10
  click BUTTON                the pointer's button pressed and released
"""

import json
import sys
import time

from gi.repository import Gio, GLib

NAME = "org.gnome.Mutter.RemoteDesktop"
# The last two: Escape, and Shift_L (which types nothing).
SPECIAL = {" ": 0x20, "\n": 0xff0d, "\x1b": 0xff1b, "\N{NO-BREAK SPACE}": 0xffe1}


def keysym(character):
    if character in SPECIAL:
        return SPECIAL[character]
    code = ord(character)
    # Latin-1 keysyms are the characters' own codes; the rest are 0x01000000 + the code.
    return code if code < 0x100 else 0x01000000 + code


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    path = bus.call_sync(NAME, "/org/gnome/Mutter/RemoteDesktop", NAME, "CreateSession", None,
                         GLib.VariantType("(o)"), Gio.DBusCallFlags.NONE, 10000, None).unpack()[0]
    session = NAME + ".Session"

    def call(method, args=None):
        bus.call_sync(NAME, path, session, method, args, None, Gio.DBusCallFlags.NONE, 10000, None)

    call("Start")
    print("ready", flush=True)
    for line in sys.stdin:
        words = line.split(" ", 1)
        if words[0] == "keys":
            text_json, every = words[1].rsplit(" ", 1)
            text, every = json.loads(text_json), float(every)
            start = time.monotonic()
            stamps = []
            for i, character in enumerate(text):
                wait = start + (i + 1) * every - time.monotonic()
                if wait > 0:
                    time.sleep(wait)
                stamps.append(time.monotonic())
                call("NotifyKeyboardKeysym", GLib.Variant("(ub)", (keysym(character), True)))
                call("NotifyKeyboardKeysym", GLib.Variant("(ub)", (keysym(character), False)))
            print(json.dumps(stamps), flush=True)
        elif words[0] == "chord":
            keys = [int(word, 16) for word in words[1].split()]
            for key in keys:
                call("NotifyKeyboardKeysym", GLib.Variant("(ub)", (key, True)))
            for key in reversed(keys):
                call("NotifyKeyboardKeysym", GLib.Variant("(ub)", (key, False)))
            print("[]", flush=True)
        elif words[0] in ("down", "up"):
            call("NotifyKeyboardKeysym", GLib.Variant("(ub)", (int(words[1], 16), words[0] == "down")))
            print("[]", flush=True)
        elif words[0] == "click":
            button = int(words[1])
            call("NotifyPointerButton", GLib.Variant("(ib)", (button, True)))
            call("NotifyPointerButton", GLib.Variant("(ib)", (button, False)))
            print("[]", flush=True)
    call("Stop")


if __name__ == "__main__":
    main()
