// What tells one version of a file from another, so that what was read from
// it is read again once it has changed: a dialog prepared earlier loads its
// page again, the profile is read again. Times to the nanosecond, the size,
// the device and the inode (a file saved by writing a new one and renaming
// it over the old has another).
#pragma once

#include <glib/gstdio.h>

namespace desktop {

struct file_stamp {
    bool exists = false; // all else zero when the file is not there
    unsigned long long device = 0, inode = 0;
    long long size = 0, mtime_s = 0, mtime_ns = 0, ctime_s = 0, ctime_ns = 0;
    bool operator==(const file_stamp&) const = default;
};

// The file at path as it is now (a file name in the file system's encoding).
inline file_stamp stamp_of(const char* path)
{
    GStatBuf info;
    if (g_stat(path, &info) != 0)
        return file_stamp{};
    return file_stamp{true,
                      static_cast<unsigned long long>(info.st_dev),
                      static_cast<unsigned long long>(info.st_ino),
                      static_cast<long long>(info.st_size),
                      info.st_mtim.tv_sec,
                      info.st_mtim.tv_nsec,
                      info.st_ctim.tv_sec,
                      info.st_ctim.tv_nsec};
}

// Whether the file at path is no longer what was stamped: changed, gone or
// come to be.
inline bool changed_since(const char* path, const file_stamp& stamped) { return stamp_of(path) != stamped; }

} // namespace desktop
