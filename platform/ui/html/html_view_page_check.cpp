// A page that loaded but cannot serve as the dialog (it is empty, or its
// markup did not parse) is replaced, in the view, by a plain account of what
// is wrong. The engine would otherwise show a blank dialog, or its error
// banner over the part of the form it did read, where Enter would still
// submit to an engine the user cannot see.
#include "html/html_view.h"
#include "html/page_scripts.h"
#include "text/js_text.h"
#include "text/page_problem.h"

#include "platform/win32/wide_text.h"

namespace ui {

bool html_view::replace_broken_page()
{
    const auto found = run_script(m_link, page_script("find_page_problem.js"));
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
    run_script(m_link, page_script("show_page_problem.js", {{"TEXT", js_string_literal(text)}}));
    return true;
}

} // namespace ui
