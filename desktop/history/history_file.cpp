#include "desktop/history/history_file.h"

#include "desktop/glib_ptr.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <utility>

namespace desktop::history {

history_file::history_file(std::string path) : m_path(std::move(path))
{
    reload();
}

void history_file::reload()
{
    gchar* raw = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(m_path.c_str(), &raw, &length, nullptr)) {
        m_history = form_history();
        return;
    }
    desktop::gchar_ptr bytes(raw);
    m_history = form_history::from_text(std::string(bytes.get(), length));
}

// Written whole, so a damaged file is replaced, not mended.
void history_file::change(const std::function<bool(form_history&)>& edit)
{
    reload();
    if (!edit(m_history))
        return;
    // Private like a browser's form history: the folder is the user's
    // alone, and so is the file, which replaces the old one in one step.
    desktop::gchar_ptr dir(g_path_get_dirname(m_path.c_str()));
    if (g_mkdir_with_parents(dir.get(), 0700) != 0) {
        g_debug("form history not written: cannot make its folder: %s", g_strerror(errno));
        return;
    }
    // A folder made earlier by someone else's rules (0755, say) is made
    // private too: the mode given above applies only to a new one.
    GStatBuf info;
    if (g_stat(dir.get(), &info) == 0 && (info.st_mode & 077) != 0 && g_chmod(dir.get(), 0700) != 0) {
        g_debug("form history not written: its folder cannot be made private: %s", g_strerror(errno));
        return;
    }
    const std::string text = m_history.to_text();
    GError* error = nullptr;
    if (!g_file_set_contents_full(m_path.c_str(), text.data(), static_cast<gssize>(text.size()),
                                  G_FILE_SET_CONTENTS_CONSISTENT, 0600, &error)) {
        g_debug("form history not written: %s", error ? error->message : "");
        g_clear_error(&error);
    }
}

void history_file::forget(const std::string& field, const std::string& value)
{
    change([&](form_history& history) { return history.forget(field, value); });
}

void history_file::record(std::vector<std::string> fields)
{
    m_pending = std::move(fields);
    if (m_searched)
        settle(true);
}

void history_file::settle(bool searched)
{
    std::vector<std::string> fields;
    fields.swap(m_pending);
    if (!searched)
        return;
    m_searched = true;
    if (fields.empty())
        return;
    change([&](form_history& history) {
        bool changed = false;
        for (std::size_t i = 0; i + 1 < fields.size(); i += 2)
            changed = history.add(fields[i], fields[i + 1]) || changed;
        return changed;
    });
}

} // namespace desktop::history
