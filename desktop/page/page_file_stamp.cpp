/*
 * Stamps a file from its metadata alone and compares a fresh stamp with an earlier one, without
 * reading the contents.
 */
#include "desktop/page/page_file_stamp.h"

#include <glib/gstdio.h>

namespace desktop::page {

file_stamp stamp_of(const char* path)
{
    GStatBuf info;
    // Any failure, not only absence, gives the empty stamp, so two failed calls compare as
    // unchanged.
    if (g_stat(path, &info) != 0)
        return file_stamp{};
    return file_stamp{true,
                      info.st_mtim.tv_sec,
                      info.st_mtim.tv_nsec,
                      info.st_ctim.tv_sec,
                      info.st_ctim.tv_nsec,
                      static_cast<long long>(info.st_size),
                      static_cast<unsigned long long>(info.st_ino)};
}

bool changed_since(const char* path, const file_stamp& stamped)
{
    return stamp_of(path) != stamped;
}

} // namespace desktop::page
