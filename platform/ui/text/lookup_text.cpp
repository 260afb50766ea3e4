#include "text/lookup_text.h"

#include "text/js_text.h"

#include <climits>

namespace ui {

namespace {

bool flag(char c, bool* out)
{
    if (c != '0' && c != '1')
        return false;
    *out = c == '1';
    return true;
}

// An answer "docid|item,item,...": the document's id, then each item given
// to take (false: the answer is refused). A separator with nothing after it
// is refused too.
template <typename Take>
std::optional<std::string> split_answer(const std::string& text, Take take)
{
    const auto bar = text.find('|');
    if (bar == std::string::npos || bar == 0)
        return std::nullopt;
    std::size_t p = bar + 1;
    while (p < text.size()) {
        std::size_t end = text.find(',', p);
        const bool last = end == std::string::npos;
        if (last)
            end = text.size();
        if (!take(text.substr(p, end - p)))
            return std::nullopt;
        if (last)
            break;
        p = end + 1;
        if (p == text.size())
            return std::nullopt;
    }
    return text.substr(0, bar);
}

} // namespace

std::optional<element_state> parse_element_state(const std::string& text)
{
    element_state e;
    std::size_t p = 0;
    for (; p < text.size() && text[p] >= '0' && text[p] <= '9'; ++p) {
        const long digit = text[p] - '0';
        if (e.token > (LONG_MAX - digit) / 10)
            return std::nullopt;
        e.token = e.token * 10 + digit;
    }
    if (p == 0 || text.size() < p + 4)
        return std::nullopt;
    switch (static_cast<element_kind>(text[p])) {
    case element_kind::input:
    case element_kind::check_box_or_radio:
    case element_kind::other:
        e.kind = static_cast<element_kind>(text[p]);
        break;
    default:
        return std::nullopt;
    }
    if (!flag(text[p + 1], &e.checked) || !flag(text[p + 2], &e.indeterminate))
        return std::nullopt;
    const char marker = text[p + 3];
    const std::string rest = text.substr(p + 4);
    if (marker == 'n')
        return rest.empty() ? std::optional<element_state>(e) : std::nullopt;
    if (marker != 's')
        return std::nullopt;
    e.value = decode_utf16_hex(rest);
    if (!e.value)
        return std::nullopt;
    return e;
}

std::optional<lookup_answer> parse_lookup(const std::string& text)
{
    lookup_answer answer;
    auto docid = split_answer(text, [&answer](const std::string& item) {
        auto element = parse_element_state(item);
        if (!element)
            return false;
        answer.elements.push_back(std::move(*element));
        return true;
    });
    if (!docid)
        return std::nullopt;
    answer.docid = std::move(*docid);
    return answer;
}

std::optional<snapshot_answer> parse_snapshot(const std::string& text)
{
    snapshot_answer answer;
    auto docid = split_answer(text, [&answer](const std::string& item) {
        const auto first_dot = item.find('.');
        const auto second_dot = first_dot == std::string::npos ? first_dot : item.find('.', first_dot + 1);
        if (second_dot == std::string::npos)
            return false;
        named_element element;
        auto id = decode_utf16_hex(item.substr(0, first_dot));
        const std::string name = item.substr(first_dot + 1, second_dot - first_dot - 1);
        auto state = parse_element_state(item.substr(second_dot + 1));
        if (!id || !state || name.empty())
            return false;
        if (name[0] == 'n') {
            element.name = decode_utf16_hex(name.substr(1));
            if (!element.name)
                return false;
        } else if (name != "-") {
            return false;
        }
        element.id = std::move(*id);
        element.state = std::move(*state);
        answer.elements.push_back(std::move(element));
        return true;
    });
    if (!docid)
        return std::nullopt;
    answer.docid = std::move(*docid);
    return answer;
}

std::vector<element_state> named_by(const std::vector<named_element>& elements, const std::wstring& identifier)
{
    std::vector<element_state> found;
    for (const named_element& e : elements)
        if (e.id == identifier || (e.name && *e.name == identifier))
            found.push_back(e.state);
    return found;
}

} // namespace ui
