// The form history in its file: private to the user, read afresh before
// each change so that another dialog's entries since are kept, and given
// what a form sent only once the dialog has searched with it. Nothing of the
// history is ever logged.
#pragma once

#include "desktop/history/form_history.h"

#include <functional>
#include <string>
#include <vector>

namespace desktop::history {

class history_file {
public:
    // The history at path (see form_history_path), read at once; a file
    // that is missing, unreadable or not ours reads as empty.
    explicit history_file(std::string path);

    // The field's entries as last read, most recent first.
    std::vector<std::string> entries(const std::string& field) const { return m_history.entries(field); }
    // The entry goes from the file.
    void forget(const std::string& field, const std::string& value);

    // What a form sent (pairs of name and value). Kept until the dialog has
    // acted on it: a phrase whose search was refused (too long, no browser)
    // was never searched. Once the dialog has searched, it goes in at once.
    void record(std::vector<std::string> fields);
    // The dialog has ended (searched: after its launch) or the submission
    // came to nothing: what the form last sent is written only if searched.
    void settle(bool searched);

private:
    void reload();
    void change(const std::function<bool(form_history&)>& edit);

    std::string m_path;
    form_history m_history;
    std::vector<std::string> m_pending; // what the last submission sent, unsettled
    bool m_searched = false;
};

} // namespace desktop::history
