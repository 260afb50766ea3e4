#include "desktop/history/form_history.h"

#include <glib.h>

#include <algorithm>
#include <string_view>

namespace {

const char* const format_line = "Zembra form history 1";

// Whole UTF-8 sequences of Unicode scalar values, nothing else: what the
// page gets back must be text it can show. GLib ends a text at a NUL byte,
// which is a character here.
bool valid_utf8(std::string_view s)
{
    const gchar* end = nullptr;
    while (!g_utf8_validate_len(s.data(), s.size(), &end)) {
        if (*end != '\0')
            return false;
        s.remove_prefix(static_cast<std::size_t>(end - s.data()) + 1);
    }
    return true;
}

void escape_into(std::string& out, const std::string& text)
{
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
}

// Nothing when the text holds a backslash that starts no known escape, or
// a bare tab or line break.
std::optional<std::string> unescape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\t' || c == '\n' || c == '\r')
            return std::nullopt;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i == text.size())
            return std::nullopt;
        switch (text[i]) {
        case '\\': out += '\\'; break;
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        default: return std::nullopt;
        }
    }
    return out;
}

} // namespace

namespace desktop::history {

bool form_history::add(const std::string& field, const std::string& value)
{
    if (field.empty() || value.empty() || !valid_utf8(field) || !valid_utf8(value))
        return false;
    std::vector<std::string>& list = m_fields[field];
    const auto found = std::find(list.begin(), list.end(), value);
    if (found == list.begin() && !list.empty())
        return false;
    if (found != list.end())
        list.erase(found);
    list.insert(list.begin(), value);
    if (list.size() > max_entries_per_field)
        list.resize(max_entries_per_field);
    return true;
}

bool form_history::forget(const std::string& field, const std::string& value)
{
    const auto it = m_fields.find(field);
    if (it == m_fields.end())
        return false;
    std::vector<std::string>& list = it->second;
    const auto found = std::find(list.begin(), list.end(), value);
    if (found == list.end())
        return false;
    list.erase(found);
    if (list.empty())
        m_fields.erase(it);
    return true;
}

std::vector<std::string> form_history::entries(const std::string& field) const
{
    const auto it = m_fields.find(field);
    return it == m_fields.end() ? std::vector<std::string>() : it->second;
}

std::vector<std::string> form_history::fields() const
{
    std::vector<std::string> names;
    for (const auto& [name, list] : m_fields)
        names.push_back(name);
    return names;
}

std::string form_history::to_text() const
{
    std::string out = format_line;
    out += '\n';
    for (const auto& [name, list] : m_fields) {
        for (const std::string& value : list) {
            escape_into(out, name);
            out += '\t';
            escape_into(out, value);
            out += '\n';
        }
    }
    return out;
}

form_history form_history::from_text(const std::string& text)
{
    form_history history;
    const std::string first = std::string(format_line) + '\n';
    if (text.compare(0, first.size(), first) != 0)
        return history;
    std::size_t pos = first.size();
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size(); // a last line without its line feed still counts
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        const auto name = unescape(line.substr(0, tab));
        const auto value = unescape(line.substr(tab + 1));
        if (!name || !value || name->empty() || value->empty() || !valid_utf8(*name) || !valid_utf8(*value))
            continue;
        // Lines come most recent first: each one goes after those read.
        std::vector<std::string>& list = history.m_fields[*name];
        if (list.size() < max_entries_per_field && std::find(list.begin(), list.end(), *value) == list.end())
            list.push_back(*value);
    }
    return history;
}

std::string form_history_path(const char* xdg_state_home, const std::string& home, const std::string& folder,
                              const std::string& file)
{
    if (folder.empty() || file.empty())
        return {};
    std::string base;
    if (xdg_state_home && xdg_state_home[0] == '/') {
        base = xdg_state_home;
    } else {
        if (home.empty())
            return {};
        base = home + "/.local/state";
    }
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return (base == "/" ? "" : base) + "/" + folder + "/" + file;
}

} // namespace desktop::history
