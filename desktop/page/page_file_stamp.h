// What tells one version of the page file from another, so that a dialog
// prepared earlier loads the page again when the file has changed since.
// Times to the nanosecond, the size and the inode (a file saved by writing
// a new one and renaming it over the old has another).
#pragma once

namespace desktop::page {

struct file_stamp {
    bool exists = false; // all else zero when the file is not there
    long long mtime_s = 0, mtime_ns = 0, ctime_s = 0, ctime_ns = 0, size = 0;
    unsigned long long inode = 0;
    bool operator==(const file_stamp&) const = default;
};

// The file at path as it is now (a file name in the file system's encoding).
file_stamp stamp_of(const char* path);

// Whether the file at path is no longer what was stamped: changed, gone or
// come to be.
bool changed_since(const char* path, const file_stamp& stamped);

} // namespace desktop::page
