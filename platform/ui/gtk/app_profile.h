// The application profile: the small per-user store behind the application
// object's profile strings. On Linux it is a key file at
// $XDG_CONFIG_HOME/<registry key>/<application title>.conf (~/.config when
// that is unset or relative), one group per section.
#pragma once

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
    // read afresh at each call.
    std::wstring get_string(const std::wstring& section, const std::wstring& entry,
                            const std::wstring& default_value) const;

    // Stores the text, keeping every other section, entry and comment of the
    // file, and replaces the file atomically. False when there is no profile,
    // the names cannot be stored, or the file cannot be read or written. A
    // file that exists but cannot be parsed is kept as "<name>.conf.bad"
    // before a fresh file holding only the new entry takes its place.
    // Temporary files that an interrupted write left beside the file are
    // removed.
    bool write_string(const std::wstring& section, const std::wstring& entry,
                      const std::wstring& value);

    // The key file's path in the file-name encoding, or empty when there is
    // no profile.
    std::string file_path() const;

private:
    std::wstring m_key;
    std::wstring m_app_name;
};

} // namespace ui
