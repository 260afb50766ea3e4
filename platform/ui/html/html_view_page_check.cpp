// A page that loaded but cannot serve as the dialog (it is empty, or its
// markup did not parse) is replaced, in the view, by a plain account of what
// is wrong. The engine would otherwise show a blank dialog, or its error
// banner over the part of the form it did read, where Enter would still
// submit to an engine the user cannot see.
#include "html/html_view.h"
#include "html/page_scripts.h"
#include "text/js_text.h"
#include "desktop/page/page_problem.h"

#include "platform/win32/wide_text.h"

namespace ui {

namespace {

// The channel the page's check at load answers on; it exists only in the
// layer's script world, where the layer's page scripts run.
constexpr char page_check_channel[] = "zembraPageCheck";
constexpr char layer_world[] = "zembra";

} // namespace

void html_view::hear_page_checks(WebKitUserContentManager* content)
{
    m_content = WEBKIT_USER_CONTENT_MANAGER(g_object_ref(content));
    const std::string signal = std::string("script-message-with-reply-received::") + page_check_channel;
    g_signal_connect(content, signal.c_str(), G_CALLBACK(on_page_check), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, page_check_channel, layer_world);
    const std::string find = "function(){" + page_script("script_helpers.js") + page_script("find_page_problem.js") + "}";
    const std::string text = page_script("page_check_at_load.js", {{"CHANNEL", std::string("\"") + page_check_channel + "\""},
                                                                   {"FIND", find}});
    add_script_at_document_start(content, text, layer_world);
}

gboolean html_view::on_page_check(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                  gpointer data)
{
    auto* self = static_cast<html_view*>(data);
    // The message comes from the document last committed: the web process
    // tells of the load's end after it. Only a sound page is taken at its
    // word; what is wrong with another is asked once its load has finished.
    if (message && jsc_value_is_string(message)) {
        char* found = jsc_value_to_string(message);
        if (found && !*found)
            self->m_soundAt = self->m_link->generation;
        g_free(found);
    }
    JSCValue* answer = jsc_value_new_boolean(jsc_value_get_context(message), TRUE);
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    return TRUE;
}

bool html_view::replace_broken_page()
{
    if (m_soundAt != 0 && m_soundAt == m_link->generation)
        return false;
    const auto found = run_script(m_link, page_script("find_page_problem.js"));
    if (!found || found->empty())
        return false;
    const std::string file = m_pageText.empty() ? m_ownUri : win32::wide_to_utf8(m_pageText);
    std::string text;
    if ((*found)[0] == 'E')
        text = desktop::page::parse_error_text(
            file, win32::wide_to_utf8(decode_utf16_hex(found->substr(1)).value_or(std::wstring())));
    else
        text = desktop::page::empty_page_text(file);

    m_failed = true;
    drop_typed_ahead();
    run_script(m_link, page_script("show_page_problem.js", {{"TEXT", js_string_literal(win32::utf8_to_wide(text))}}));
    return true;
}

} // namespace ui
