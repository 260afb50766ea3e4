"""Desktop setups (Session.open's desktop_setup) for tests that read colours
off the screen: a caret that does not blink, and the dark theme. What the
looks' and the About box's tests share."""

import os


def no_caret_blink(desktop):
    # A blinking caret would keep the screen from ever settling.
    folder = os.path.join(desktop.config, "gtk-3.0")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "settings.ini"), "w") as f:
        f.write("[Settings]\ngtk-cursor-blink=false\n")


def dark(desktop):
    no_caret_blink(desktop)
    env = desktop.env
    desktop.env = lambda: dict(env(), GTK_THEME="Adwaita:dark")
