// What the search launch shows when it cannot start the search: the
// system's text for a refused launch, and the text of an association that
// cannot be read in the new-window mode; the dialog stays open in both.
#include "SearchDlg.h"

#include "platform/win32/testing/memory_registry.h"
#include "support/system_error.h"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <string>

namespace {

class TestSearchDlg : public CSearchDlg {
public:
    using CSearchDlg::LaunchSearch;
    using CSearchDlg::m_bNewWin;
    using CSearchDlg::m_strPhrase;
};

struct shown_box {
    std::string title, text;
    int boxes = 0;
};

// Answers every message box with OK and remembers what it said.
gboolean answer_boxes(gpointer data)
{
    auto* shown = static_cast<shown_box*>(data);
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next) {
        if (!GTK_IS_MESSAGE_DIALOG(w->data) || !gtk_widget_get_visible(GTK_WIDGET(w->data)))
            continue;
        gchar* text = nullptr;
        g_object_get(w->data, "text", &text, nullptr);
        shown->text = text ? text : "";
        g_free(text);
        const char* title = gtk_window_get_title(GTK_WINDOW(w->data));
        shown->title = title ? title : "";
        ++shown->boxes;
        gtk_dialog_response(GTK_DIALOG(w->data), GTK_RESPONSE_OK);
    }
    g_list_free(windows);
    return G_SOURCE_CONTINUE;
}

std::string utf8(const std::wstring& text)
{
    gchar* s = g_ucs4_to_utf8(reinterpret_cast<const gunichar*>(text.c_str()), static_cast<glong>(text.size()),
                              nullptr, nullptr, nullptr);
    std::string out = s ? s : "";
    g_free(s);
    return out;
}

class LaunchReport : public ::testing::Test {
protected:
    void SetUp() override { m_responder = g_timeout_add(20, answer_boxes, &shown); }
    void TearDown() override { g_source_remove(m_responder); }
    CWinApp app{L"Zembra"};
    shown_box shown;

private:
    guint m_responder = 0;
};

TEST_F(LaunchReport, RefusedLaunchShowsTheSystemTextOfTheLastError)
{
    TestSearchDlg dlg;
    // No page, so no prefix: the phrase alone is a relative path that does
    // not exist.
    dlg.m_strPhrase = L"zembra-no-such-file-7f3a";
    dlg.m_bNewWin = 0;
    dlg.LaunchSearch();
    EXPECT_EQ(shown.boxes, 1);
    EXPECT_EQ(shown.title, "Zembra");
    EXPECT_EQ(shown.text, utf8(zeph::system_error_text(
                              static_cast<DWORD>(zeph::hresult_from_win32(ERROR_FILE_NOT_FOUND)))));
}

TEST_F(LaunchReport, UnreadableAssociationInNewWindowModeIsReportedAndCaught)
{
    auto store = std::make_shared<win32::memory_registry>();
    store->set_dword(L".html", L"", 7); // a default value that is no text
    win32::install_registry_store(HKEY_CLASSES_ROOT, store);
    TestSearchDlg dlg;
    dlg.m_strPhrase = L"x";
    dlg.m_bNewWin = 2; // indeterminate alone selects the new window too
    dlg.LaunchSearch();
    win32::install_registry_store(HKEY_CLASSES_ROOT, nullptr);
    EXPECT_EQ(shown.boxes, 1);
    EXPECT_EQ(shown.title, "Zembra");
    EXPECT_EQ(shown.text, utf8(zeph::system_error_text(
                              static_cast<DWORD>(zeph::hresult_from_win32(ERROR_INVALID_DATATYPE)))));
    EXPECT_EQ(store->live_count(), 0u) << "every key closed";
}

TEST_F(LaunchReport, EmptyPhraseShowsNothing)
{
    TestSearchDlg dlg;
    dlg.LaunchSearch();
    EXPECT_EQ(shown.boxes, 0);
}

} // namespace
