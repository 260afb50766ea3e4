// The resident host's loop against an application whose dialogs follow a
// script: which phrase each dialog is made with, when the loop waits for a
// request, and when the host ends. Each test is one host's life (the host is
// the process's); CMake runs each in a process of its own.
#include "desktop/app/application.h"
#include "desktop/host/resident_host.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace host = desktop::host;

namespace {

// The dialogs of a host: the nth made runs script(n) and ends.
class scripted_application final : public desktop::application {
public:
    explicit scripted_application(std::function<void(std::size_t)> script) : m_script(std::move(script)) {}

    std::vector<std::string> phrases; // each dialog's, in the order made
    std::vector<std::pair<bool, std::size_t>> selections; // each dialog's selected and cut_from
    int ended = 0;

    bool prepare_dialog(const std::string& phrase, bool selected, std::size_t cut_from) override
    {
        phrases.push_back(phrase);
        selections.emplace_back(selected, cut_from);
        if (phrases.size() > 20) { // a loop that never ends is a failure, not a hang
            ADD_FAILURE() << "the host made dialog after dialog";
            host::end();
            return false;
        }
        m_script(phrases.size());
        return false;
    }
    void end_host() override
    {
        ++ended;
        host::end();
    }
    int serve_dialog() override { return 0; }
    int exit_status() override { return 7; }

    void prefer_x11_display() override {}
    void keep_off_the_session_bus() override {}
    int edit_page(int&, char**&) override { return 0; }
    bool show(const std::string&, const std::string&, bool, std::size_t, bool, std::function<void(std::uint32_t)>,
              std::int64_t) override
    {
        return false;
    }
    bool start(int&, char**&) override { return true; }
    bool start_host() override { return false; }
    bool dialog_on_screen() override { return false; }
    bool keeps_ready() override { return false; }

private:
    std::function<void(std::size_t)> m_script;
};

} // namespace

TEST(ResidentHost, EachDialogIsMadeWithThePhraseOfTheRequestItAnswers)
{
    host::become_resident();
    std::string startup_id;
    bool waited = false;
    scripted_application app([&](std::size_t n) {
        switch (n) {
        case 1: // made with the command line's phrase, and shown
            host::note_shown();
            break;
        case 2: // prepared; a request with the selected text makes it go unseen
            host::ask_for_dialog("id-3", {"two words", true, 2345});
            break;
        case 3: // made for that request: it shows at once
            startup_id = host::answer_request();
            break;
        case 4: // prepared, and ended unseen with no request: the loop waits
            // (an empty phrase keeps the one there was, selected or not,
            // unless the dialog's window is to read the selection)
            g_idle_add(
                +[](gpointer data) {
                    *static_cast<bool*>(data) = true;
                    host::ask_for_dialog("", {"late"});
                    host::ask_for_dialog("", {"", true, 0});
                    return G_SOURCE_REMOVE;
                },
                &waited);
            break;
        case 5: // its page fails: made again at once, with the phrase still
            host::note_dialog_failed();
            break;
        case 6: // loads, shows; the next is prepared without a phrase
            host::note_dialog_loaded();
            host::answer_request();
            break;
        case 7: // a request whose window is to read the selection makes it go unseen
            host::ask_for_dialog("", {"", true, 0, true});
            break;
        case 8: // made for it, shown, and the user no longer wants a host
            host::answer_request();
            host::ask_change(host::change::end);
            break;
        }
    });
    EXPECT_EQ(host::run(app, "first"), 7);
    EXPECT_EQ(app.phrases, (std::vector<std::string>{"first", "", "two words", "", "late", "late", "", ""}));
    using sel = std::pair<bool, std::size_t>;
    EXPECT_EQ(app.selections, (std::vector<sel>{{false, 0}, {false, 0}, {true, 2345}, {false, 0}, {false, 0},
                                                {false, 0}, {false, 0}, {true, 0}}));
    EXPECT_EQ(startup_id, "id-3");
    EXPECT_TRUE(waited);
    EXPECT_EQ(app.ended, 1);
    EXPECT_TRUE(host::ending());
    EXPECT_EQ(host::take_change(), host::change::none); // taken by the loop, once
}

TEST(ResidentHost, AHostWhoseDialogsFailTwiceInARowEnds)
{
    host::become_resident();
    scripted_application app([](std::size_t) { host::note_dialog_failed(); });
    testing::internal::CaptureStderr();
    EXPECT_EQ(host::run(app, ""), 7);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(app.phrases.size(), 2u);
    EXPECT_EQ(app.ended, 1);
    EXPECT_TRUE(host::broken());
    EXPECT_NE(said.find("cannot prepare a working dialog"), std::string::npos) << said;
}
