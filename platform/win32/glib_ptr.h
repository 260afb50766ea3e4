// The layer's .cpp files own what GLib hands out as the desktop side does.
// GLib types stay out of the layer's public headers; include this only where
// GLib is used already.
#pragma once

#include "desktop/glib_ptr.h"

namespace win32 {

using desktop::g_free_deleter;
using desktop::g_object_deleter;
using desktop::g_object_ptr;
using desktop::gchar_ptr;

} // namespace win32
