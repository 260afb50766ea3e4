// What the person has given the form, kept as it changes, so that a page
// loaded again because its web process died comes back as it was: the
// phrase typed so far, the engine chosen, the new-window box. The page
// script js/keep_form_values.js tells each change; the values are written
// back once the dialog has written its own members into the new document,
// before the keys typed meanwhile go in. Only the current document's values
// are kept, in this view alone, and none is ever logged.
#include "html/html_view.h"
#include "gtk/accessible_focus.h"
#include "html/page_scripts.h"
#include "text/js_text.h"

#include "platform/win32/glib_ptr.h"
#include "platform/win32/translation.h"
#include "platform/win32/wide_text.h"

#include <string>

namespace ui {

namespace {

// In the layer's script world, where the layer's page scripts run; the
// channel exists only there.
constexpr char form_values_channel[] = "zembraFormValues";
constexpr char choice_channel[] = "zembraChoiceTold";
constexpr char layer_world[] = "zembra";

bool string_property(JSCValue* object, const char* name, std::string& text)
{
    JSCValue* property = jsc_value_object_get_property(object, name);
    const bool found = property && jsc_value_is_string(property);
    if (found) {
        win32::gchar_ptr raw(jsc_value_to_string(property));
        text = raw ? raw.get() : "";
    }
    if (property)
        g_object_unref(property);
    return found;
}

bool boolean_property(JSCValue* object, const char* name, bool& value)
{
    JSCValue* property = jsc_value_object_get_property(object, name);
    const bool found = property && jsc_value_is_boolean(property);
    if (found)
        value = jsc_value_to_boolean(property);
    if (property)
        g_object_unref(property);
    return found;
}

bool position_property(JSCValue* object, const char* name, int& value)
{
    JSCValue* property = jsc_value_object_get_property(object, name);
    const bool found = property && jsc_value_is_number(property) && jsc_value_to_double(property) >= 0 &&
                       jsc_value_to_double(property) < 1e9;
    if (found)
        value = jsc_value_to_int32(property);
    if (property)
        g_object_unref(property);
    return found;
}

// The write of js/write_members.js that gives the field back what the
// message tells; empty when the message is none of the script's.
std::string write_for(JSCValue* message)
{
    std::string kind, name;
    if (!jsc_value_is_object(message) || !string_property(message, "k", kind) ||
        !string_property(message, "n", name) || name.empty())
        return {};
    const std::string id = js_string_literal(win32::utf8_to_wide(name));
    if (kind == "v") {
        std::string value;
        if (!string_property(message, "v", value))
            return {};
        return "[\"v\"," + id + "," + js_string_literal(win32::utf8_to_wide(value)) + "]";
    }
    if (kind == "r") {
        int position = 0;
        if (!position_property(message, "i", position))
            return {};
        return "[\"r\"," + id + "," + std::to_string(position) + "]";
    }
    if (kind == "c") {
        bool checked = false, indeterminate = false;
        if (!boolean_property(message, "c", checked) || !boolean_property(message, "d", indeterminate))
            return {};
        return "[\"c\"," + id + "," + (checked ? "true" : "false") + "," + (indeterminate ? "true" : "false") + "]";
    }
    return {};
}

} // namespace

void html_view::keep_form_values(WebKitUserContentManager* content)
{
    const std::string signal = std::string("script-message-with-reply-received::") + form_values_channel;
    g_signal_connect(content, signal.c_str(), G_CALLBACK(on_form_value), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, form_values_channel, layer_world);
    // After the helpers, in one function of its own: the same lookup by name
    // as the layer's writes use.
    const std::string text =
        "(function () {\n" + page_script("script_helpers.js") + ";\n" +
        page_script("keep_form_values.js", {{"CHANNEL", std::string("\"") + form_values_channel + "\""}}) + "\n})();";
    add_script_at_document_start(content, text, layer_world);
    // An engine chosen by a keyword or Alt and a digit is said, in our words.
    const std::string said = std::string("script-message-received::") + choice_channel;
    g_signal_connect(content, said.c_str(), G_CALLBACK(on_choice_told), this);
    webkit_user_content_manager_register_script_message_handler_in_world(content, choice_channel, layer_world);
    add_script_at_document_start(
        content, page_script("announce_choice.js", {{"CHANNEL", std::string("\"") + choice_channel + "\""}}),
        layer_world);
}

void html_view::on_choice_told(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data)
{
    auto* self = static_cast<html_view*>(data);
    JSCValue* value = result ? webkit_javascript_result_get_js_value(result) : nullptr;
    if (!value || !jsc_value_is_string(value) || !self->m_toplevel)
        return;
    const win32::gchar_ptr name(jsc_value_to_string(value));
    // TRANSLATORS: said by a screen reader when a keyword or Alt and a digit
    // chose an engine; %s is the engine's name.
    const std::wstring words =
        win32::translate_format(L"" N_("%s, selected"), {win32::utf8_to_wide(name.get() ? name.get() : "")});
    announce(self->m_toplevel, win32::wide_to_utf8(words).c_str());
}

gboolean html_view::on_form_value(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                  gpointer data)
{
    auto* self = static_cast<html_view*>(data);
    // Each change replaces what was kept for its field.
    const std::string write = message ? write_for(message) : std::string();
    if (!write.empty()) {
        std::string kind, name;
        string_property(message, "k", kind);
        string_property(message, "n", name);
        const std::string field = kind + '\n' + name;
        bool replaced = false;
        for (auto& kept : self->m_formValues)
            if (kept.first == field) {
                kept.second = write;
                replaced = true;
            }
        if (!replaced)
            self->m_formValues.emplace_back(field, write);
    }
    JSCValue* answer = jsc_value_new_boolean(jsc_value_get_context(message), TRUE);
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    return TRUE;
}

void html_view::on_process_lost(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data)
{
    // The document went with its process; what it was given goes into the
    // one loaded in its place.
    static_cast<html_view*>(data)->m_formLost = true;
}

void html_view::form_document_committed()
{
    // A document loaded for another reason starts as the dialog writes it,
    // and a key given to the one before went with it.
    if (!m_formLost) {
        m_formValues.clear();
        forget_keys_sent();
    }
}

void html_view::give_back_form_values()
{
    if (!m_formLost)
        return;
    m_formLost = false;
    if (m_formValues.empty())
        return;
    // They stay kept: this page, too, may lose its process before the
    // person changes anything.
    std::string list = "[";
    for (const auto& field : m_formValues)
        list += (list.size() > 1 ? "," : "") + field.second;
    list += "]";
    if (!run_script(m_link, page_script("write_members.js", {{"WRITES", list}})))
        g_debug("the form's values found no answer in the page loaded again");
}

} // namespace ui
