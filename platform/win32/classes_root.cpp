// HKEY_CLASSES_ROOT on the Linux desktop: a read-only view of the file-type
// associations that GIO knows (shared-mime-info, desktop entries and
// mimeapps.list). Only the keys the program lookup reads are there:
//   <.ext>                       default value: the MIME type of *.ext
//   <type>                       present for a known type or one with a handler
//   <type>\shell                 present when the type has a default application
//   <type>\shell\open\command    default value: "<absolute program>" <rest of Exec>
#include "platform/win32/exec_line.h"
#include "platform/win32/file_types.h"
#include "platform/win32/glib_ptr.h"
#include "platform/win32/registry_store.h"
#include "platform/win32/wide_text.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace win32 {

std::optional<std::string> mime_type_for_extension(const std::string& ext)
{
    if (ext.size() < 2 || ext.find('/') != std::string::npos)
        return std::nullopt;
    const std::string name = "file" + ext;
    gboolean uncertain = FALSE;
    gchar_ptr type(g_content_type_guess(name.c_str(), nullptr, 0, &uncertain));
    // An unrecognised name comes back as the generic "unknown" type
    // (application/octet-stream); that is no association.
    if (!type || g_content_type_is_unknown(type.get()))
        return std::nullopt;
    gchar_ptr mime(g_content_type_get_mime_type(type.get()));
    if (!mime)
        return std::nullopt;
    return std::string(mime.get());
}

namespace {

struct node {
    std::vector<std::string> path; // normalised levels, UTF-8
    std::optional<std::wstring> default_value;
};

std::string ascii_lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](char c) { return g_ascii_tolower(c); });
    return s;
}

// Registry key names ignore case; extensions are folded fully so that ".HTML"
// and ".html" are one key, the fixed names and MIME types are ASCII.
std::string normalise_level(const std::string& level)
{
    if (!level.empty() && level[0] == '.') {
        gchar_ptr lower(g_utf8_strdown(level.c_str(), -1));
        return lower.get();
    }
    return ascii_lower(level);
}

// The command line of the type's default application, or nothing when the
// desktop has none (or its program cannot be found).
std::optional<std::wstring> open_command_for_type(const std::string& type)
{
    const g_object_ptr<GAppInfo> app(g_app_info_get_default_for_type(type.c_str(), FALSE));
    if (!app)
        return std::nullopt;
    const char* exec = g_app_info_get_commandline(app.get());
    if (!exec)
        return std::nullopt;
    const std::string line(exec);
    const auto split = split_exec_program(line);
    if (!split)
        return std::nullopt;
    const gchar_ptr absolute(g_find_program_in_path(split->program.c_str()));
    if (!absolute)
        return std::nullopt;
    return utf8_to_wide("\"" + std::string(absolute.get()) + "\"" + line.substr(split->rest));
}

bool is_known_type(const std::string& type)
{
    GList* types = g_content_types_get_registered();
    bool found = false;
    for (GList* l = types; l; l = l->next) {
        if (!found && g_ascii_strcasecmp(static_cast<const char*>(l->data), type.c_str()) == 0)
            found = true;
    }
    g_list_free_full(types, g_free);
    return found;
}

// Whether the key at path exists, and its default value if it has one.
std::optional<node> resolve(std::vector<std::string> path)
{
    node n;
    n.path = std::move(path);
    const auto& p = n.path;
    if (p.empty())
        return n;
    if (p[0][0] == '.') {
        if (p.size() > 1)
            return std::nullopt;
        auto type = mime_type_for_extension(p[0]);
        if (!type)
            return std::nullopt;
        n.default_value = utf8_to_wide(*type);
        return n;
    }
    if (p.size() > 4 || (p.size() >= 2 && p[1] != "shell") || (p.size() >= 3 && p[2] != "open") ||
        (p.size() >= 4 && p[3] != "command"))
        return std::nullopt;
    auto command = open_command_for_type(p[0]);
    if (p.size() == 1) {
        if (!command && !is_known_type(p[0]))
            return std::nullopt;
        return n;
    }
    if (!command)
        return std::nullopt;
    if (p.size() == 4)
        n.default_value = std::move(command);
    return n;
}

class classes_root_store final : public registry_store {
public:
    LSTATUS open_key(void* parent, const std::wstring& subkey, void** key) override
    {
        if (!key)
            return ERROR_INVALID_PARAMETER;
        std::vector<std::string> path;
        if (parent)
            path = static_cast<node*>(parent)->path;
        const std::string utf8 = wide_to_utf8(subkey);
        std::size_t start = 0;
        while (start <= utf8.size()) {
            std::size_t end = utf8.find('\\', start);
            if (end == std::string::npos)
                end = utf8.size();
            if (end > start)
                path.push_back(normalise_level(utf8.substr(start, end - start)));
            start = end + 1;
        }
        auto found = resolve(std::move(path));
        if (!found)
            return ERROR_FILE_NOT_FOUND;
        *key = new node(std::move(*found));
        return ERROR_SUCCESS;
    }

    LSTATUS query_value(void* key, const std::wstring& name, DWORD* type, BYTE* data, DWORD* size) override
    {
        if (!key)
            return ERROR_INVALID_HANDLE;
        const node& n = *static_cast<node*>(key);
        // Only default values exist in this view.
        if (!name.empty() || !n.default_value)
            return ERROR_FILE_NOT_FOUND;
        const std::vector<BYTE> bytes = wide_to_utf16le(*n.default_value);
        const auto needed = static_cast<DWORD>(bytes.size());
        if (data) {
            if (!size)
                return ERROR_INVALID_PARAMETER;
            if (*size < needed) {
                *size = needed;
                return ERROR_MORE_DATA;
            }
            std::memcpy(data, bytes.data(), bytes.size());
        }
        if (size)
            *size = needed;
        if (type)
            *type = REG_SZ;
        return ERROR_SUCCESS;
    }

    void close_key(void* key) override { delete static_cast<node*>(key); }
};

} // namespace

std::shared_ptr<registry_store> make_classes_root_store()
{
    return std::make_shared<classes_root_store>();
}

} // namespace win32
