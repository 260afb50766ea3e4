// Form auto-complete for the HTML dialog's web view (private to
// platform/ui). WebKitGTK has none of its own: what a page's forms submit is
// recorded per field name in a private history file (desktop/history), and
// the page script js/form_completion.js offers it again while typing. The script
// reports a submission from its "submit" event: WebKit's own submit-form
// signal comes only once the navigation has been let go on, and the
// dialog's launch ends it before that.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

namespace ui {

class form_completion {
public:
    // Prepares the content manager of a view not made yet: the page script
    // and its message channel, through which the script asks for entries,
    // has them forgotten, and tells what a form sends. history_path is the
    // history file (see form_history_file).
    form_completion(WebKitUserContentManager* content, std::string history_path);
    ~form_completion();
    // The dialog has ended (searched: with IDOK, after its launch) or the
    // submission came to nothing: what the form last sent is written to the
    // history only if it was searched.
    void settle_submission(bool searched);
    // Told when the suggestion list opens and closes.
    std::function<void(bool open)> on_list_open;
    // Asked, as the person pauses in typing into a field, where to ask for
    // suggestions of its text: the whole address with the phrase in it, or
    // nothing, and then nothing is sent anywhere.
    std::function<std::string(const std::string& field, const std::string& text)> suggestion_address;
    // A request still under way is given up, and its answer never shown.
    void cancel_suggestions();

    form_completion(const form_completion&) = delete;
    form_completion& operator=(const form_completion&) = delete;

    struct state;

private:
    static gboolean on_message(WebKitUserContentManager*, JSCValue*, WebKitScriptMessageReply*, gpointer);
    static void ask_for_suggestions(gpointer data);

    WebKitUserContentManager* m_content;
    std::shared_ptr<state> m_state;
};

// The application's history file: $XDG_STATE_HOME (or ~/.local/state), then
// the folder and name of its profile, "<registry key>/<title>.history".
// Empty when the application has named no profile.
std::string form_history_file();

} // namespace ui
