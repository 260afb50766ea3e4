// What the forms of the HTML dialog submitted, per field name, for offering
// it again while typing. The store keeps the entries and reads and writes
// them as text; history_file.h keeps them in their file, and the dialog's
// web view offers them while typing.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace desktop::history {

class form_history {
public:
    // Enough for months of searches; beyond it the oldest entries go, so the
    // file stays small and old phrases do not linger for ever.
    static constexpr std::size_t max_entries_per_field = 300;

    // Makes value the field's most recent entry; an equal earlier entry moves
    // up rather than appearing twice. Empty names or values, and text that is
    // not UTF-8, are not kept. True when something changed.
    bool add(const std::string& field, const std::string& value);
    // Removes the entry; true when it was there.
    bool forget(const std::string& field, const std::string& value);
    // The field's entries, most recent first.
    std::vector<std::string> entries(const std::string& field) const;
    // The names of the fields that hold entries, in byte order.
    std::vector<std::string> fields() const;
    bool empty() const { return m_fields.empty(); }

    // The store as the history file holds it: a first line naming the
    // format, then one line per entry, "<field>\t<value>", each field's
    // entries most recent first; backslash, tab, line feed and carriage
    // return are written as \\, \t, \n and \r.
    std::string to_text() const;
    // Reads what to_text wrote. A text that does not start with the format's
    // line (a damaged or foreign file) gives an empty store; lines that are
    // not entries are passed over.
    static form_history from_text(const std::string& text);

private:
    std::map<std::string, std::vector<std::string>> m_fields; // most recent first
};

// Where the history file lives: <state>/<folder>/<file>, where <state> is
// $XDG_STATE_HOME when it holds an absolute path, and <home>/.local/state
// otherwise (a relative value is ignored, as the base directory rules say).
// Empty when folder or file is empty or there is no home to fall back on.
std::string form_history_path(const char* xdg_state_home, const std::string& home, const std::string& folder,
                              const std::string& file);

} // namespace desktop::history
