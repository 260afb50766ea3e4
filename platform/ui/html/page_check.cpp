// A page that loaded but cannot serve as the dialog (it is empty, or its
// markup did not parse) is replaced, in the view, by a plain account of what
// is wrong. The engine would otherwise show a blank dialog, or its error
// banner over the part of the form it did read, where Enter would still
// submit to an engine the user cannot see.
#include "html/html_view.h"
#include "text/js_text.h"
#include "text/page_problem.h"

#include "platform/win32/wide_text.h"

namespace ui {

bool html_view::replace_broken_page()
{
    // The engine reports a markup error as a "parsererror" element in the
    // document, with the parser's messages in its first block.
    const auto found = run_script(m_link,
        "var d=document,e=d.getElementsByTagName('parsererror')[0];"
        "if(e){var m=e.getElementsByTagName('div')[0];return 'E'+H((m||e).textContent);}"
        "var b=d.body;"
        "if(!d.documentElement||!b||(!b.firstElementChild&&!/\\S/.test(b.textContent)))return 'V';"
        "return '';");
    if (!found || found->empty())
        return false;
    const std::wstring file = m_pageText.empty() ? win32::utf8_to_wide(m_ownUri) : m_pageText;
    std::wstring text;
    if ((*found)[0] == 'E')
        text = parse_error_text(file, decode_utf16_hex(found->substr(1)).value_or(std::wstring()));
    else
        text = empty_page_text(file);

    m_failed = true;
    drop_typed_ahead();
    run_script(m_link,
        "var d=document,ns='http://www.w3.org/1999/xhtml',h=d.createElementNS(ns,'html'),"
        "b=d.createElementNS(ns,'body');"
        "b.setAttribute('style','margin:12px;font:13px sans-serif;white-space:pre-wrap;"
        "overflow-wrap:anywhere;color:#000;background:#fff');"
        "b.textContent=" + js_string_literal(text) + ";h.appendChild(b);"
        "if(d.documentElement)d.replaceChild(h,d.documentElement);else d.appendChild(h);"
        "return '';");
    return true;
}

} // namespace ui
