// A window that takes the keyboard and writes down what is typed into it:
// the window a person was typing in before Zembra came up. One line per key
// press, with the text the key gives ("a", "A", " ") or, for a key without
// text, its keysym's name in angle brackets ("<Return>"). The ready file
// appears once the window has the focus.
//
//   key_recorder RECORD READY
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <utility>

#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: key_recorder RECORD READY\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 10, 10, 200, 100, 0, 0, 0xffffff);
    XStoreName(display, window, "key recorder");
    XSelectInput(display, window, KeyPressMask | FocusChangeMask | ExposureMask | StructureNotifyMask);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    const Atom activate = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    bool activation_asked = false;
    // Mapped by the server itself, not through the window manager: a loaded
    // manager was seen to leave a new window unmapped for a minute. Focus
    // asked for before the window is viewable fails (BadMatch), so it is
    // asked again until the window has it; and a person's window keeps it,
    // so it is taken back from any change but a grab's own (the quick
    // start's hold), also from one made while the keyboard is held (the
    // window manager's focus fallback, late after an earlier window went),
    // except the one that follows a program's request to be made active
    // (_NET_ACTIVE_WINDOW, sent to the root window): a person's desktop
    // grants that one, as the dialog's request for the person's key press.
    XSetWindowAttributes unmanaged{};
    unmanaged.override_redirect = True;
    XChangeWindowAttributes(display, window, CWOverrideRedirect, &unmanaged);
    XMapWindow(display, window);
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    bool ready = false;
    for (;;) {
        while (!ready && !XPending(display)) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)
                XSetInputFocus(display, window, RevertToParent, CurrentTime);
            XSync(display, False);
            if (!XPending(display))
                usleep(20 * 1000);
        }
        XEvent e;
        XNextEvent(display, &e);
        if (e.type == FocusIn && e.xfocus.mode == NotifyNormal && !ready) {
            if (std::FILE* f = std::fopen(argv[2], "w")) {
                std::fputs("ready\n", f);
                std::fclose(f);
            }
            ready = true;
        } else if (e.type == ClientMessage && e.xclient.message_type == activate && e.xclient.window != window) {
            activation_asked = true;
        } else if (e.type == FocusOut && (e.xfocus.mode == NotifyNormal || e.xfocus.mode == NotifyWhileGrabbed) &&
                   e.xfocus.detail != NotifyInferior) {
            if (!std::exchange(activation_asked, false)) {
                XSetInputFocus(display, window, RevertToParent, CurrentTime);
                XSync(display, False);
            }
        } else if (e.type == KeyPress) {
            char text[16] = {};
            KeySym sym = NoSymbol;
            const int n = XLookupString(&e.xkey, text, sizeof text - 1, &sym, nullptr);
            std::FILE* f = std::fopen(argv[1], "a");
            if (!f)
                continue;
            if (n > 0 && static_cast<unsigned char>(text[0]) >= 0x20)
                std::fprintf(f, "%s\n", text);
            else if (const char* name = XKeysymToString(sym))
                std::fprintf(f, "<%s>\n", name);
            std::fclose(f);
        }
    }
}
