// A browser's SQLite database read as it was, whatever the browser does
// with it meanwhile: a private copy (with its journal or write-ahead log)
// is opened, or, where no copy can be made, the file itself as immutable.
// Nothing is ever written to the browser's files, and a browser's lock on
// them stops nothing.
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

namespace desktop::engines {

class snapshot_db {
public:
    explicit snapshot_db(const std::string& path);
    ~snapshot_db();
    snapshot_db(const snapshot_db&) = delete;
    snapshot_db& operator=(const snapshot_db&) = delete;

    // Null when it could not be opened; error() says why.
    sqlite3* get() const { return m_db; }
    const std::string& error() const { return m_error; }

    // The columns of a table; empty when there is no such table or the file
    // is not a database (error() then says which).
    std::vector<std::string> columns(const std::string& table);

private:
    sqlite3* m_db = nullptr;
    std::string m_folder; // of the copy, removed with it
    std::vector<std::string> m_copies;
    std::string m_error;
};

// A statement's text column as a string ("" for NULL).
std::string column_text(sqlite3_stmt* statement, int column);

} // namespace desktop::engines
