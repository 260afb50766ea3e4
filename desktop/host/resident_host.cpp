#include "desktop/host/resident_host.h"
#include "desktop/app/application.h"
#include "desktop/translate.h"

#include <glib.h>

#include <cstdio>
#include <utility>

namespace desktop::host {
namespace {

struct host_state {
    bool resident = false;
    bool requested = false; // a request no dialog has answered yet
    bool ending = false;
    bool program_gone = false;
    bool program_replaced = false;
    unsigned long shown = 0;
    unsigned failures = 0; // dialogs in a row that gave up on their page
    std::string startup_id; // of the request the next dialog answers
    asked_phrase phrase; // for the next dialog made, until one has shown
    change wanted = change::none;
};

// One failure may be bad luck (a process killed at the wrong moment); the
// next dialog is tried. A second in a row is not.
constexpr unsigned failures_to_end = 2;

host_state& the_host()
{
    static host_state s;
    return s;
}

} // namespace

void ask_change(change wanted)
{
    the_host().wanted = wanted;
}

change take_change()
{
    return std::exchange(the_host().wanted, change::none);
}

void become_resident()
{
    the_host().resident = true;
}

bool resident()
{
    return the_host().resident;
}

void ask_for_dialog(const std::string& startup_id, const asked_phrase& phrase)
{
    host_state& s = the_host();
    if (!phrase.text.empty() || phrase.in_window)
        s.phrase = phrase;
    s.requested = true;
    s.startup_id = startup_id;
}

bool dialog_asked_for()
{
    return the_host().requested;
}

std::string answer_request()
{
    host_state& s = the_host();
    s.requested = false;
    ++s.shown;
    return std::exchange(s.startup_id, std::string());
}

void note_shown()
{
    ++the_host().shown;
}

unsigned long dialogs_shown()
{
    return the_host().shown;
}

void note_dialog_failed()
{
    ++the_host().failures;
}

void note_dialog_loaded()
{
    the_host().failures = 0;
}

unsigned dialog_failures()
{
    return the_host().failures;
}

bool broken()
{
    return the_host().resident && the_host().failures >= failures_to_end;
}

void note_program_gone(bool replaced)
{
    the_host().program_gone = true;
    the_host().program_replaced = replaced;
}

bool program_gone()
{
    return the_host().program_gone;
}

bool program_replaced()
{
    return the_host().program_replaced;
}

void end()
{
    the_host().ending = true;
}

bool ending()
{
    return the_host().ending;
}

int run(application& app, const std::string& phrase)
{
    host_state& s = the_host();
    s.phrase = {phrase};
    while (!s.ending) {
        const unsigned long shown = s.shown;
        const unsigned failures = s.failures;
        if (app.prepare_dialog(s.phrase.text, s.phrase.selected, s.phrase.cut_from))
            app.serve_dialog();
        if (take_change() == change::end) {
            // The user no longer wants it kept ready: it ends with the
            // dialog that said so.
            app.end_host();
            break;
        }
        if (s.program_gone) {
            // Old code from a file that is no longer there: it ends with the
            // dialog that showed meanwhile.
            app.end_host();
            break;
        }
        if (broken()) {
            // Its dialogs cannot be made to work: a start that asked this
            // host would get nothing, while one without a host shows its own.
            std::fprintf(stderr,
                         translate(N_("%s: the background Zembra cannot prepare a working dialog any more and "
                                      "ends; the next start shows a dialog of its own\n")),
                         g_get_prgname());
            app.end_host();
            break;
        }
        if (s.shown != shown) {
            // A phrase was for the dialog that showed; the next one is
            // prepared without.
            s.phrase = {};
        } else if (s.failures == failures) {
            // A dialog that ended unseen (made again with a phrase) waits for
            // the request to be made again. One that failed is tried again at
            // once, so that a host that cannot make one finds out unasked.
            while (!s.ending && !s.requested)
                g_main_context_iteration(nullptr, TRUE);
        }
    }
    return app.exit_status();
}

} // namespace desktop::host
