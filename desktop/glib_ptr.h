// Ownership of what GLib hands out: strings to be freed with g_free and
// objects to be released with g_object_unref. Include this only where GLib
// is used already.
#pragma once

#include <glib-object.h>

#include <memory>

namespace desktop {

struct g_free_deleter {
    void operator()(void* p) const { g_free(p); }
};

// A string (or any block) that GLib allocated and the caller owns.
using gchar_ptr = std::unique_ptr<gchar, g_free_deleter>;

struct g_object_deleter {
    void operator()(void* object) const { g_object_unref(object); }
};

// A reference to a GObject (or to an interface a GObject implements) that
// the caller owns.
template <class T>
using g_object_ptr = std::unique_ptr<T, g_object_deleter>;

} // namespace desktop
