#include "gtk/app_profile.h"

#include "platform/win32/glib_ptr.h"
#include "platform/win32/user_folders.h"
#include "platform/win32/wide_text.h"
#include "desktop/file_stamp.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string>

#include <sys/stat.h>

namespace {

using win32::gchar_ptr;

struct key_file_deleter {
    void operator()(GKeyFile* f) const { g_key_file_free(f); }
};
using key_file_ptr = std::unique_ptr<GKeyFile, key_file_deleter>;

struct error_deleter {
    void operator()(GError* e) const { g_error_free(e); }
};
using error_ptr = std::unique_ptr<GError, error_deleter>;


bool has_control(const std::string& s)
{
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F)
            return true;
    return false;
}

// Names a key file can hold and give back unchanged.
bool valid_group(const std::string& g)
{
    return !g.empty() && g.find_first_of("[]") == std::string::npos && !has_control(g);
}

bool valid_key(const std::string& k)
{
    return !k.empty() && k.find_first_of("=[]") == std::string::npos && !has_control(k)
        && k.front() != ' ' && k.back() != ' ';
}


// A write goes through a temporary "<file>.XXXXXX" beside the file (six
// letters or digits); one whose writer was killed stays behind. Those older
// than a minute are removed: a write in progress, of another instance
// closing at the same time, takes far less.
void remove_stale_temporaries(const std::string& dir, const std::string& file)
{
    GDir* entries = g_dir_open(dir.c_str(), 0, nullptr);
    if (!entries)
        return;
    const gint64 now = g_get_real_time() / G_USEC_PER_SEC;
    while (const gchar* name = g_dir_read_name(entries)) {
        const std::string entry = name;
        if (entry.size() != file.size() + 7 || entry.compare(0, file.size(), file) != 0 || entry[file.size()] != '.')
            continue;
        bool pattern = true;
        for (std::size_t i = file.size() + 1; i < entry.size(); ++i)
            pattern = pattern && g_ascii_isalnum(entry[i]);
        if (!pattern)
            continue;
        gchar_ptr path(g_build_filename(dir.c_str(), name, nullptr));
        GStatBuf st;
        if (g_lstat(path.get(), &st) == 0 && S_ISREG(st.st_mode) && now - st.st_mtime > 60 && g_unlink(path.get()) == 0)
            g_debug("removed %s, left behind by an interrupted profile write", path.get());
    }
    g_dir_close(entries);
}

constexpr GKeyFileFlags load_flags =
    static_cast<GKeyFileFlags>(G_KEY_FILE_KEEP_COMMENTS | G_KEY_FILE_KEEP_TRANSLATIONS);

} // namespace

namespace ui {

struct app_profile::loaded {
    std::string path;
    desktop::file_stamp stamp;
    key_file_ptr file; // null: the file reads as empty
};

void app_profile::set_registry_key(const std::wstring& key, const std::wstring& app_name)
{
    m_key = key;
    m_app_name = app_name;
    m_loaded.reset();
}

std::string app_profile::file_path() const
{
    if (m_key.empty() || m_app_name.empty())
        return {};
    const std::string file = win32::wide_to_utf8(m_app_name) + ".conf";
    gchar_ptr path(g_build_filename(win32::user_config_dir().c_str(), win32::wide_to_utf8(m_key).c_str(),
                                    file.c_str(), nullptr));
    return path.get();
}

std::wstring app_profile::get_string(const std::wstring& section, const std::wstring& entry,
                                     const std::wstring& default_value) const
{
    const std::string path = file_path();
    const std::string group = win32::wide_to_utf8(section), key = win32::wide_to_utf8(entry);
    if (path.empty() || !valid_group(group) || !valid_key(key))
        return default_value;

    const desktop::file_stamp stamp = desktop::stamp_of(path.c_str());
    if (!stamp.exists) {
        m_loaded.reset();
        return default_value;
    }
    if (!m_loaded || m_loaded->path != path || !(m_loaded->stamp == stamp)) {
        auto fresh = std::make_shared<loaded>();
        fresh->path = path;
        fresh->stamp = stamp;
        if (stamp.size > most_bytes) {
            g_debug("profile %s is %lld bytes, no profile this program wrote; it reads as empty", path.c_str(),
                    stamp.size);
        } else {
            key_file_ptr file(g_key_file_new());
            if (g_key_file_load_from_file(file.get(), path.c_str(), load_flags, nullptr))
                fresh->file = std::move(file);
        }
        // The file may have changed while it was read: then its stamp is
        // not the one read, and the next call reads it again.
        if (desktop::changed_since(path.c_str(), stamp))
            fresh->stamp = {};
        m_loaded = std::move(fresh);
    }
    if (!m_loaded->file)
        return default_value;
    gchar_ptr value(g_key_file_get_string(m_loaded->file.get(), group.c_str(), key.c_str(), nullptr));
    if (!value)
        return default_value;
    return win32::utf8_to_wide(value.get());
}

bool app_profile::write_string(const std::wstring& section, const std::wstring& entry,
                               const std::wstring& value)
{
    const std::string path = file_path();
    const std::string group = win32::wide_to_utf8(section), key = win32::wide_to_utf8(entry);
    if (path.empty() || !valid_group(group) || !valid_key(key))
        return false;

    gchar_ptr dir(g_path_get_dirname(path.c_str()));
    if (g_mkdir_with_parents(dir.get(), 0700) != 0) {
        g_debug("profile not written: cannot make %s: %s", dir.get(), g_strerror(errno));
        return false;
    }
    gchar_ptr base(g_path_get_basename(path.c_str()));
    remove_stale_temporaries(dir.get(), base.get());

    // The next read reads what this write leaves.
    m_loaded.reset();
    if (const desktop::file_stamp stamp = desktop::stamp_of(path.c_str()); stamp.exists && stamp.size > most_bytes) {
        g_debug("profile not written: %s is %lld bytes, no profile this program wrote, and is kept as it is",
                path.c_str(), stamp.size);
        return false;
    }
    // Read the bytes first, so that a file that cannot be read (permissions,
    // a folder in its place, I/O error) is told apart from one that reads
    // but does not parse.
    key_file_ptr file(g_key_file_new());
    gchar* raw_bytes = nullptr;
    gsize byte_count = 0;
    GError* raw_error = nullptr;
    if (g_file_get_contents(path.c_str(), &raw_bytes, &byte_count, &raw_error)) {
        gchar_ptr bytes(raw_bytes);
        if (!g_key_file_load_from_data(file.get(), bytes.get(), byte_count, load_flags, nullptr)) {
            // Not a key file we understand. Replacing it outright would lose
            // whatever the user had in it, so a copy goes beside it first;
            // if that cannot be made, nothing is written.
            const std::string backup = path + ".bad";
            GError* backup_error = nullptr;
            if (!g_file_set_contents_full(backup.c_str(), bytes.get(),
                                          static_cast<gssize>(byte_count),
                                          G_FILE_SET_CONTENTS_CONSISTENT, 0600, &backup_error)) {
                error_ptr error(backup_error);
                g_debug("profile not written: %s does not parse and cannot be kept: %s", path.c_str(),
                        error->message);
                return false;
            }
            file.reset(g_key_file_new());
        }
    } else {
        error_ptr error(raw_error);
        // Only a file that is not there yet may be created; anything else we
        // cannot read we cannot keep, so it is left alone.
        if (!g_error_matches(error.get(), G_FILE_ERROR, G_FILE_ERROR_NOENT)) {
            g_debug("profile not written: %s", error->message);
            return false;
        }
    }

    g_key_file_set_string(file.get(), group.c_str(), key.c_str(), win32::wide_to_utf8(value).c_str());

    gsize length = 0;
    gchar_ptr data(g_key_file_to_data(file.get(), &length, nullptr));
    if (!data)
        return false;
    // Written to a temporary file in the same folder and renamed over the old
    // one, so a crash leaves either the old or the new file, never half of one.
    GError* write_error = nullptr;
    if (!g_file_set_contents_full(path.c_str(), data.get(), static_cast<gssize>(length),
                                  static_cast<GFileSetContentsFlags>(G_FILE_SET_CONTENTS_CONSISTENT
                                                                     | G_FILE_SET_CONTENTS_ONLY_EXISTING),
                                  0600, &write_error)) {
        error_ptr error(write_error);
        g_debug("profile not written: %s", error->message);
        return false;
    }
    return true;
}

} // namespace ui
