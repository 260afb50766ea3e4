// Form auto-complete in the web view: the page script and its message
// channel, over the history file (desktop/history). Nothing of the history is
// ever logged.
#include "html/form_completion.h"

#include "html/page_scripts.h"
#include "text/js_text.h"

#include "desktop/history/history_file.h"
#include "desktop/suggestions/suggestion_fetch.h"

#include "platform/win32/glib_ptr.h"
#include "platform/win32/translation.h"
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

// Answers the script's message with a list of strings.
void reply_with(WebKitScriptMessageReply* reply, JSCContext* context, const std::vector<std::string>& entries)
{
    std::vector<const char*> strv;
    for (const std::string& entry : entries)
        strv.push_back(entry.c_str());
    strv.push_back(nullptr);
    JSCValue* value = jsc_value_new_array_from_strv(context, strv.data());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
}

} // namespace

struct form_completion::state {
    desktop::history::history_file file;
    // The request for suggestions under way, and the script's question it
    // answers (always answered, with nothing when it came to nothing).
    GCancellable* pending = nullptr;
    guint asking = 0; // the idle that asks the dialog for the address
    WebKitScriptMessageReply* reply = nullptr;
    JSCContext* context = nullptr; // the script's, for the answer
    std::string field, text;

    explicit state(std::string history_path) : file(std::move(history_path)) {}
    state(const state&) = delete;
    state& operator=(const state&) = delete;
    ~state()
    {
        drop();
    }

    // Gives up what is under way; the script hears that there is nothing.
    void drop()
    {
        if (asking) {
            g_source_remove(asking);
            asking = 0;
        }
        if (pending) {
            g_cancellable_cancel(pending);
            g_object_unref(pending);
            pending = nullptr;
        }
        answer({});
    }

    void answer(const std::vector<std::string>& entries)
    {
        if (!reply)
            return;
        WebKitScriptMessageReply* to = reply;
        JSCContext* in = context;
        reply = nullptr;
        context = nullptr;
        reply_with(to, in, entries);
        g_object_unref(in);
        webkit_script_message_reply_unref(to);
    }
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
      m_state(std::make_shared<state>(std::move(history_path)))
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
        page_script("form_completion.js",
                    {{"CHANNEL", std::string("\"") + form_completion_channel + "\""},
                     // TRANSLATORS: a screen reader's name for an engine's
                     // suggestion in the list under the phrase box; %s is
                     // the suggested phrase.
                     {"SUGGESTED", js_string_literal(win32::translate(L"" N_("%s, suggestion")))}});
    add_script_at_document_start(m_content, text, form_completion_world);
}

form_completion::~form_completion()
{
    m_state->drop();
    g_signal_handlers_disconnect_by_data(m_content, this);
    g_object_unref(m_content);
}

void form_completion::cancel_suggestions() { m_state->drop(); }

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
        reply_with(reply, context, self->m_state->file.entries(name));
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
    } else if (op == "suggest" || op == "quiet") {
        // One request at a time: a newer phrase replaces the older one.
        self->m_state->drop();
        if (op == "quiet") {
            JSCValue* answer = jsc_value_new_boolean(context, TRUE);
            webkit_script_message_reply_return_value(reply, answer);
            g_object_unref(answer);
            return TRUE;
        }
        self->m_state->reply = webkit_script_message_reply_ref(reply);
        self->m_state->context = JSC_CONTEXT(g_object_ref(context));
        self->m_state->field = name;
        self->m_state->text = string_property(message, "text");
        // The dialog reads the page to tell the address; not from within
        // the page's own message.
        self->m_state->asking = g_idle_add_once(ask_for_suggestions, self);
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

void form_completion::ask_for_suggestions(gpointer data)
{
    auto* self = static_cast<form_completion*>(data);
    std::shared_ptr<state> kept = self->m_state;
    kept->asking = 0;
    // A copy: reading the page runs the main loop, and the view may go meanwhile.
    const auto ask = self->suggestion_address;
    const std::string address = ask ? ask(kept->field, kept->text) : std::string();
    // Reading the page may have let a newer phrase in meanwhile.
    if (!kept->reply || kept->pending || kept->asking)
        return;
    if (address.empty()) {
        kept->answer({});
        return;
    }
    std::weak_ptr<state> weak = kept;
    GCancellable* request = g_cancellable_new();
    kept->pending = request;
    // The request holds its cancellable until it has answered, so that an
    // older one is told from the one under way.
    desktop::suggestions::fetch(address, request, [weak, request](std::vector<std::string> entries) {
        std::shared_ptr<state> still = weak.lock();
        if (!still || still->pending != request)
            return;
        g_object_unref(still->pending);
        still->pending = nullptr;
        still->answer(entries);
    });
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
