#include "desktop/host/autostart_entry.h"
#include "desktop/glib_ptr.h"
#include "desktop/host/resident_host.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cstring>

namespace desktop::host {

autostart_entry::autostart_entry(const std::string& config_dir)
{
    const gchar_ptr file(g_build_filename(config_dir.c_str(), "autostart", ZEMBRA_APP_ID "-background.desktop",
                                          nullptr));
    m_path = file.get();
}

bool autostart_entry::exists() const { return g_file_test(m_path.c_str(), G_FILE_TEST_IS_REGULAR); }

std::string autostart_entry::exec_argument(const std::string& program)
{
    // The characters the desktop entry rules reserve in an argument, and
    // those that must be escaped with a backslash inside double quotes.
    static const char reserved[] = " \t\n\"'\\><~|&;$*?#()`";
    static const char escaped[] = "\"`$\\";
    std::string text;
    for (const char c : program) {
        if (c == '%')
            text += "%%";
        else if (std::strchr(escaped, c))
            text += std::string("\\") + c;
        else
            text += c;
    }
    if (program.find_first_of(reserved) != std::string::npos || program.empty())
        text = "\"" + text + "\"";
    return text;
}

bool autostart_entry::write(const std::string& program, autostart_failure& why) const
{
    const std::string& file = m_path;
    const gchar_ptr folder(g_path_get_dirname(file.c_str()));
    if (g_mkdir_with_parents(folder.get(), 0700) != 0) {
        why.error_number = errno;
        return false;
    }
    // The keys of the template the install provides, with this program's
    // own path: the entry works whether or not it is on the session's PATH.
    GKeyFile* entry = g_key_file_new();
    const char* group = G_KEY_FILE_DESKTOP_GROUP;
    g_key_file_set_string(entry, group, G_KEY_FILE_DESKTOP_KEY_TYPE, G_KEY_FILE_DESKTOP_TYPE_APPLICATION);
    g_key_file_set_string(entry, group, G_KEY_FILE_DESKTOP_KEY_NAME, "Zembra in the background");
    g_key_file_set_string(entry, group, G_KEY_FILE_DESKTOP_KEY_COMMENT,
                          "Keeps the Zembra search dialog ready, so that it shows at once when asked for");
    // set_string adds the key file's own escaping (a backslash doubled) to
    // the Exec line's quoting, as the rules ask.
    g_key_file_set_string(entry, group, G_KEY_FILE_DESKTOP_KEY_EXEC,
                          (exec_argument(program) + " --background").c_str());
    // Once the program is gone (the package removed), the session skips the
    // entry instead of trying to start it at every login.
    g_key_file_set_string(entry, group, G_KEY_FILE_DESKTOP_KEY_TRY_EXEC, program.c_str());
    g_key_file_set_string(entry, group, G_KEY_FILE_DESKTOP_KEY_ICON, ZEMBRA_APP_ID);
    g_key_file_set_boolean(entry, group, G_KEY_FILE_DESKTOP_KEY_TERMINAL, FALSE);
    g_key_file_set_boolean(entry, group, G_KEY_FILE_DESKTOP_KEY_NO_DISPLAY, TRUE);
    g_key_file_set_boolean(entry, group, "X-GNOME-Autostart-enabled", TRUE);
    gsize length = 0;
    const gchar_ptr text(g_key_file_to_data(entry, &length, nullptr));
    g_key_file_free(entry);
    GError* error = nullptr;
    if (!g_file_set_contents(file.c_str(), text.get(), static_cast<gssize>(length), &error)) {
        g_debug("the autostart entry could not be written: %s", error ? error->message : "");
        why.error.reset(error);
        return false;
    }
    return true;
}

bool autostart_entry::remove(autostart_failure& why) const
{
    if (g_unlink(m_path.c_str()) != 0 && errno != ENOENT) {
        why.error_number = errno;
        return false;
    }
    return true;
}

bool keep_ready(bool wanted, const std::string& config_dir, const std::string& program, autostart_failure& why)
{
    const autostart_entry entry(config_dir);
    if (wanted ? !entry.write(program, why) : !entry.remove(why))
        return false;
    ask_change(wanted ? change::start : change::end);
    return true;
}

} // namespace desktop::host
