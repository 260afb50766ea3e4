#include "desktop/engines/snapshot_db.h"
#include "desktop/glib_ptr.h"

#include <gio/gio.h>
#include <glib/gstdio.h>

#include <algorithm>

namespace desktop::engines {
namespace {

bool copy_file(const std::string& from, const std::string& to)
{
    const g_object_ptr<GFile> source(g_file_new_for_path(from.c_str()));
    const g_object_ptr<GFile> target(g_file_new_for_path(to.c_str()));
    return g_file_copy(source.get(), target.get(), G_FILE_COPY_OVERWRITE, nullptr, nullptr, nullptr, nullptr);
}

} // namespace

snapshot_db::snapshot_db(const std::string& path)
{
    if (!g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR)) {
        m_error = "No such file";
        return;
    }
    GError* error = nullptr;
    if (gchar* folder = g_dir_make_tmp("zembra-import-XXXXXX", &error)) {
        m_folder = folder;
        g_free(folder);
        const std::string copy = m_folder + "/db";
        bool copied = copy_file(path, copy);
        if (copied)
            m_copies.push_back(copy);
        // A hot journal is rolled back and a log replayed in the copy, as
        // the browser itself would on its next start.
        for (const char* suffix : {"-wal", "-journal"}) {
            const std::string side = path + suffix;
            if (copied && g_file_test(side.c_str(), G_FILE_TEST_EXISTS)) {
                copied = copy_file(side, copy + suffix);
                m_copies.push_back(copy + suffix);
            }
        }
        if (copied && sqlite3_open_v2(copy.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
            return;
        sqlite3_close(m_db);
        m_db = nullptr;
    } else {
        g_clear_error(&error);
    }
    // No room for a copy: the file as it is on disk, unlocked and read-only.
    gchar_ptr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
    const std::string immutable = std::string(uri ? uri.get() : "") + "?immutable=1";
    if (sqlite3_open_v2(immutable.c_str(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
        m_error = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        m_db = nullptr;
    }
}

snapshot_db::~snapshot_db()
{
    sqlite3_close(m_db);
    for (const std::string& copy : m_copies)
        g_unlink(copy.c_str());
    // SQLite's own side files of the copy.
    if (!m_folder.empty()) {
        for (const char* suffix : {"-wal", "-journal", "-shm"})
            g_unlink((m_folder + "/db" + suffix).c_str());
        g_rmdir(m_folder.c_str());
    }
}

std::vector<std::string> snapshot_db::columns(const std::string& table)
{
    std::vector<std::string> names;
    if (!m_db)
        return names;
    sqlite3_stmt* statement = nullptr;
    const std::string query = "PRAGMA table_info(\"" + table + "\")";
    if (sqlite3_prepare_v2(m_db, query.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        m_error = sqlite3_errmsg(m_db);
        return names;
    }
    int step;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW)
        names.push_back(column_text(statement, 1));
    if (step != SQLITE_DONE)
        m_error = sqlite3_errmsg(m_db);
    sqlite3_finalize(statement);
    return names;
}

std::string column_text(sqlite3_stmt* statement, int column)
{
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text ? std::string(reinterpret_cast<const char*>(text),
                              static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
                : std::string();
}

} // namespace desktop::engines
