// The application profile: the small per-user store behind the application
// object's profile strings. On Linux it is a key file at
// $XDG_CONFIG_HOME/<registry key>/<application title>.conf (~/.config when
// that is unset or relative), one group per section.
#pragma once

#include <memory>
#include <string>

namespace ui {

class app_profile {
public:
    // Names the profile. Until this is called with a non-empty key and
    // application name there is no profile: reads give the default and
    // writes fail.
    void set_registry_key(const std::wstring& key, const std::wstring& app_name);

    // The stored text, or default_value when the profile, the section or the
    // entry is missing, or the file cannot be read or parsed. The file is
    // read and parsed once and kept until it changes (its size, times or
    // inode), so that reading several values costs one look at the file.
    // A file larger than most_bytes is no profile this program wrote, and
    // reads as empty.
    std::wstring get_string(const std::wstring& section, const std::wstring& entry,
                            const std::wstring& default_value) const;

    // Stores the text, keeping every other section, entry and comment of the
    // file, and replaces the file atomically. False when there is no profile,
    // the names cannot be stored, or the file cannot be read or written. A
    // file that exists but cannot be parsed is kept as "<name>.conf.bad"
    // before a fresh file holding only the new entry takes its place.
    // Temporary files that an interrupted write left beside the file are
    // removed. A file larger than most_bytes is not written over.
    bool write_string(const std::wstring& section, const std::wstring& entry,
                      const std::wstring& value);

    // The key file's path in the file-name encoding, or empty when there is
    // no profile.
    std::string file_path() const;

    // A profile holds a few short values; a file many times as large is
    // not one to read at every start, nor to replace.
    static constexpr long long most_bytes = 1024 * 1024;

private:
    struct loaded; // the parsed file and the stamp it was parsed at
    std::wstring m_key;
    std::wstring m_app_name;
    mutable std::shared_ptr<loaded> m_loaded;
};

} // namespace ui
