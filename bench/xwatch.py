"""A few Xlib calls through ctypes, for watching windows without spawning tools.

Spawning xdotool or import for every look costs tens of milliseconds, more
than the things being timed; a direct connection answers in well under one.
"""

import ctypes
import ctypes.util

_x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
_xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")

Window = ctypes.c_ulong
Atom = ctypes.c_ulong

IS_VIEWABLE = 2
Z_PIXMAP = 2
ALL_PLANES = ctypes.c_ulong(0xFFFFFFFFFFFFFFFF)
XA_CARDINAL = 6
XK_RETURN = 0xFF0D
XK_CONTROL_L = 0xFFE3
XK_ALT_L = 0xFFE9
XK_SPACE = 0x20
CONTROL_MASK = 1 << 2
GRAB_MODE_ASYNC = 1
BAD_ACCESS = 10
REVERT_TO_PARENT = 2
CURRENT_TIME = 0


class XWindowAttributes(ctypes.Structure):
    _fields_ = [
        ("x", ctypes.c_int), ("y", ctypes.c_int),
        ("width", ctypes.c_int), ("height", ctypes.c_int),
        ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
        ("visual", ctypes.c_void_p), ("root", Window),
        ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
        ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
        ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
        ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
        ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int),
        ("all_event_masks", ctypes.c_long), ("your_event_mask", ctypes.c_long),
        ("do_not_propagate_mask", ctypes.c_long), ("override_redirect", ctypes.c_int),
        ("screen", ctypes.c_void_p),
    ]


class XImage(ctypes.Structure):
    # Only the leading fields are read; the image is freed by XDestroyImage.
    _fields_ = [
        ("width", ctypes.c_int), ("height", ctypes.c_int),
        ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
        ("data", ctypes.c_void_p),
        ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
        ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
        ("bits_per_pixel", ctypes.c_int),
    ]


class XErrorEvent(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int), ("display", ctypes.c_void_p), ("resourceid", ctypes.c_ulong),
        ("serial", ctypes.c_ulong), ("error_code", ctypes.c_ubyte), ("request_code", ctypes.c_ubyte),
        ("minor_code", ctypes.c_ubyte),
    ]


class XModifierKeymap(ctypes.Structure):
    _fields_ = [("max_keypermod", ctypes.c_int), ("modifiermap", ctypes.POINTER(ctypes.c_ubyte))]


_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.POINTER(XErrorEvent))
# Windows come and go while we look; the default handler would end this
# process on the first BadWindow, so errors are ignored and calls fail
# instead. The last error's code is kept for the few calls that ask.
_last_error = [0]


def _note_error(display, event):
    _last_error[0] = event.contents.error_code
    return 0


_ignore_errors = _ERROR_HANDLER(_note_error)

_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
_x11.XSetErrorHandler.argtypes = [_ERROR_HANDLER]
_x11.XSetErrorHandler.restype = ctypes.c_void_p
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XDefaultRootWindow.restype = Window
_x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_x11.XInternAtom.restype = Atom
_x11.XQueryTree.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
                            ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint)]
_x11.XFree.argtypes = [ctypes.c_void_p]
_x11.XGetWindowProperty.argtypes = [
    ctypes.c_void_p, Window, Atom, ctypes.c_long, ctypes.c_long, ctypes.c_int, Atom,
    ctypes.POINTER(Atom), ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
    ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
_x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(XWindowAttributes)]
_x11.XGetImage.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                           ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
_x11.XGetImage.restype = ctypes.POINTER(XImage)
_x11.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
_x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XKeysymToKeycode.restype = ctypes.c_ubyte
_x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
_x11.XSetInputFocus.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_ulong]
_x11.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(Window), ctypes.POINTER(ctypes.c_int)]
_x11.XGrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, Window, ctypes.c_int, ctypes.c_int,
                          ctypes.c_int]
_x11.XUngrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, Window]
_x11.XGetModifierMapping.argtypes = [ctypes.c_void_p]
_x11.XGetModifierMapping.restype = ctypes.POINTER(XModifierKeymap)
_x11.XFreeModifiermap.argtypes = [ctypes.POINTER(XModifierKeymap)]
_xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

_x11.XSetErrorHandler(_ignore_errors)


class XConnection:
    def __init__(self, display_name):
        self.dpy = _x11.XOpenDisplay(display_name.encode())
        if not self.dpy:
            raise RuntimeError("cannot open display %s" % display_name)
        self.root = _x11.XDefaultRootWindow(self.dpy)
        self.pid_atom = _x11.XInternAtom(self.dpy, b"_NET_WM_PID", 0)

    def close(self):
        if self.dpy:
            _x11.XCloseDisplay(self.dpy)
            self.dpy = None

    def children(self, window):
        root, parent = Window(), Window()
        kids = ctypes.POINTER(Window)()
        count = ctypes.c_uint()
        if not _x11.XQueryTree(self.dpy, window, ctypes.byref(root), ctypes.byref(parent),
                               ctypes.byref(kids), ctypes.byref(count)):
            return []
        found = [kids[i] for i in range(count.value)]
        if kids:
            _x11.XFree(kids)
        return found

    def top_levels(self):
        """Children of the root and, for a window manager's frames, theirs."""
        tops = self.children(self.root)
        return tops + [c for t in tops for c in self.children(t)]

    def pid_of(self, window):
        actual_type, actual_format = Atom(), ctypes.c_int()
        items, after = ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.c_void_p()
        status = _x11.XGetWindowProperty(self.dpy, window, self.pid_atom, 0, 1, 0, XA_CARDINAL,
                                         ctypes.byref(actual_type), ctypes.byref(actual_format),
                                         ctypes.byref(items), ctypes.byref(after), ctypes.byref(data))
        if status != 0 or not data.value:
            return None
        try:
            if actual_format.value != 32 or items.value < 1:
                return None
            # Format-32 properties come back as C longs.
            return ctypes.cast(data, ctypes.POINTER(ctypes.c_long))[0]
        finally:
            _x11.XFree(data)

    def attributes(self, window):
        attrs = XWindowAttributes()
        if not _x11.XGetWindowAttributes(self.dpy, window, ctypes.byref(attrs)):
            return None
        return attrs

    def viewable(self, window):
        attrs = self.attributes(window)
        return attrs is not None and attrs.map_state == IS_VIEWABLE

    def contains_colour(self, window, rgb):
        """Whether any pixel of the window has exactly this colour (24-bit visuals)."""
        attrs = self.attributes(window)
        if attrs is None or attrs.map_state != IS_VIEWABLE:
            return False
        image = _x11.XGetImage(self.dpy, window, 0, 0, attrs.width, attrs.height, ALL_PLANES.value,
                               Z_PIXMAP)
        if not image:
            return False
        try:
            img = image.contents
            if img.bits_per_pixel != 32:
                raise RuntimeError("expected a 32-bit image, got %d" % img.bits_per_pixel)
            data = ctypes.string_at(img.data, img.bytes_per_line * img.height)
        finally:
            _x11.XDestroyImage(image)
        # Little-endian 32-bit pixels: blue, green, red, padding.
        pattern = bytes((rgb[2], rgb[1], rgb[0]))
        at = data.find(pattern)
        while at != -1:
            if at % 4 == 0:
                return True
            at = data.find(pattern, at + 1)
        return False

    def parent_of(self, window):
        root, parent = Window(), Window()
        kids = ctypes.POINTER(Window)()
        count = ctypes.c_uint()
        if not _x11.XQueryTree(self.dpy, window, ctypes.byref(root), ctypes.byref(parent),
                               ctypes.byref(kids), ctypes.byref(count)):
            return None
        if kids:
            _x11.XFree(kids)
        return parent.value

    def has_focus(self, window):
        """Whether the keyboard focus is on the window or inside it."""
        focus, revert = Window(), ctypes.c_int()
        _x11.XGetInputFocus(self.dpy, ctypes.byref(focus), ctypes.byref(revert))
        current = focus.value
        while current and current != self.root:
            if current == window:
                return True
            current = self.parent_of(current)
        return False

    def focus(self, window):
        _x11.XSetInputFocus(self.dpy, window, REVERT_TO_PARENT, CURRENT_TIME)
        _x11.XSync(self.dpy, 0)

    def press_keys(self, keysyms):
        """Presses the keys in order as one chord and releases them in the
        reverse order; returns once the server has taken them all."""
        codes = [_x11.XKeysymToKeycode(self.dpy, k) for k in keysyms]
        for code in codes:
            _xtst.XTestFakeKeyEvent(self.dpy, code, 1, CURRENT_TIME)
        for code in reversed(codes):
            _xtst.XTestFakeKeyEvent(self.dpy, code, 0, CURRENT_TIME)
        _x11.XSync(self.dpy, 0)

    def modifier_of(self, keysym):
        """The modifier bit the key sets (Alt is Mod1 on most maps, not all)."""
        code = _x11.XKeysymToKeycode(self.dpy, keysym)
        mapping = _x11.XGetModifierMapping(self.dpy)
        mask = 0
        try:
            per = mapping.contents.max_keypermod
            for m in range(8):
                if code and any(mapping.contents.modifiermap[m * per + k] == code for k in range(per)):
                    mask = 1 << m
        finally:
            _x11.XFreeModifiermap(mapping)
        return mask

    def key_held_elsewhere(self, keysym, modifiers):
        """Whether another client has grabbed the key with these modifiers on
        the root window: ours is refused then (and let go at once when not)."""
        code = _x11.XKeysymToKeycode(self.dpy, keysym)
        _x11.XSync(self.dpy, 0)
        _last_error[0] = 0
        _x11.XGrabKey(self.dpy, code, modifiers, self.root, 0, GRAB_MODE_ASYNC, GRAB_MODE_ASYNC)
        _x11.XSync(self.dpy, 0)
        if _last_error[0] == BAD_ACCESS:
            return True
        _x11.XUngrabKey(self.dpy, code, modifiers, self.root)
        _x11.XSync(self.dpy, 0)
        return False

    def press_return(self):
        """Presses and releases Return; returns once the server has taken both."""
        code = _x11.XKeysymToKeycode(self.dpy, XK_RETURN)
        _xtst.XTestFakeKeyEvent(self.dpy, code, 1, CURRENT_TIME)
        _xtst.XTestFakeKeyEvent(self.dpy, code, 0, CURRENT_TIME)
        _x11.XSync(self.dpy, 0)
