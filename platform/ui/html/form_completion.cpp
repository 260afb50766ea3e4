// Form auto-complete in the web view: the page script and its message
// channel, over the history file (desktop/history). Nothing of the history is
// ever logged.
#include "html/form_completion.h"

#include "html/page_scripts.h"

#include "desktop/history/history_file.h"

#include "platform/win32/glib_ptr.h"
#include "platform/win32/wide_text.h"

#include <afxwinapp.h>

#include <string>
#include <vector>

namespace ui {

namespace {

// The script (js/form_completion.js) runs in a world of its own, and talks
// to the layer through the channel of this name, which exists only there.
constexpr char form_completion_world[] = "zembra-forms";
constexpr char form_completion_channel[] = "zembraForms";

} // namespace

struct form_completion::state {
    desktop::history::history_file file;
};

namespace {

std::string string_property(JSCValue* object, const char* name)
{
    JSCValue* property = jsc_value_object_get_property(object, name);
    std::string text;
    if (property && jsc_value_is_string(property)) {
        win32::gchar_ptr raw(jsc_value_to_string(property));
        text = raw ? raw.get() : "";
    }
    if (property)
        g_object_unref(property);
    return text;
}

// The strings of an array property; nothing when it is no array of strings.
std::vector<std::string> string_items(JSCValue* object, const char* name)
{
    std::vector<std::string> items;
    JSCValue* array = jsc_value_object_get_property(object, name);
    if (array && jsc_value_is_array(array)) {
        JSCValue* length = jsc_value_object_get_property(array, "length");
        const gint32 count = length && jsc_value_is_number(length) ? jsc_value_to_int32(length) : 0;
        if (length)
            g_object_unref(length);
        for (gint32 i = 0; i < count; ++i) {
            JSCValue* item = jsc_value_object_get_property_at_index(array, static_cast<guint>(i));
            const bool text = item && jsc_value_is_string(item);
            if (text) {
                win32::gchar_ptr raw(jsc_value_to_string(item));
                items.emplace_back(raw ? raw.get() : "");
            }
            if (item)
                g_object_unref(item);
            if (!text) {
                items.clear();
                break;
            }
        }
    }
    if (array)
        g_object_unref(array);
    return items;
}

} // namespace

form_completion::form_completion(WebKitUserContentManager* content, std::string history_path)
    : m_content(WEBKIT_USER_CONTENT_MANAGER(g_object_ref(content))),
      m_state(std::make_shared<state>(state{desktop::history::history_file(std::move(history_path))}))
{

    // In a world of its own, so that the page can neither call the channel
    // nor reach the script's state.
    const std::string signal = std::string("script-message-with-reply-received::") + form_completion_channel;
    g_signal_connect(m_content, signal.c_str(), G_CALLBACK(on_message), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(m_content, form_completion_channel,
                                                                          form_completion_world);
    // At the document's start, so that its key handling comes before the
    // page's own.
    const std::string text =
        page_script("lay_out_anew.js") +
        page_script("form_completion.js", {{"CHANNEL", std::string("\"") + form_completion_channel + "\""}});
    add_script_at_document_start(m_content, text, form_completion_world);
}

form_completion::~form_completion()
{
    g_signal_handlers_disconnect_by_data(m_content, this);
    g_object_unref(m_content);
}

void form_completion::settle_submission(bool searched)
{
    m_state->file.settle(searched);
}

gboolean form_completion::on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                     gpointer data)
{
    auto* self = static_cast<form_completion*>(data);
    if (!message || !jsc_value_is_object(message)) {
        webkit_script_message_reply_return_error_message(reply, "not a request");
        return TRUE;
    }
    const std::string op = string_property(message, "op");
    const std::string name = string_property(message, "name");
    JSCContext* context = jsc_value_get_context(message);
    if (op == "entries") {
        const std::vector<std::string> entries = self->m_state->file.entries(name);
        std::vector<const char*> strv;
        for (const std::string& entry : entries)
            strv.push_back(entry.c_str());
        strv.push_back(nullptr);
        JSCValue* answer = jsc_value_new_array_from_strv(context, strv.data());
        webkit_script_message_reply_return_value(reply, answer);
        g_object_unref(answer);
    } else if (op == "record") {
        // Pairs of name and value, as the page script sent them.
        self->m_state->file.record(string_items(message, "fields"));
        JSCValue* answer = jsc_value_new_boolean(context, TRUE);
        webkit_script_message_reply_return_value(reply, answer);
        g_object_unref(answer);
    } else if (op == "forget") {
        const std::string value = string_property(message, "value");
        self->m_state->file.forget(name, value);
        JSCValue* answer = jsc_value_new_boolean(context, TRUE);
        webkit_script_message_reply_return_value(reply, answer);
        g_object_unref(answer);
    } else if (op == "list") {
        JSCValue* open = jsc_value_object_get_property(message, "open");
        if (self->on_list_open)
            self->on_list_open(open && jsc_value_to_boolean(open));
        if (open)
            g_object_unref(open);
        JSCValue* answer = jsc_value_new_boolean(context, TRUE);
        webkit_script_message_reply_return_value(reply, answer);
        g_object_unref(answer);
    } else {
        webkit_script_message_reply_return_error_message(reply, "unknown request");
    }
    return TRUE;
}

std::string form_history_file()
{
    CWinApp* app = AfxGetApp();
    if (!app || !app->m_pszRegistryKey || !app->m_pszAppName)
        return {};
    return desktop::history::form_history_path(g_getenv("XDG_STATE_HOME"), g_get_home_dir(),
                                               win32::wide_to_utf8(app->m_pszRegistryKey),
                                               win32::wide_to_utf8(app->m_pszAppName) + ".history");
}

} // namespace ui
