#include "text/page_problem.h"

#include "platform/win32/translation.h"
#include "support/text.h"

namespace ui {
namespace {

// Reads the digits at s[at...]; false when there are none.
bool read_number(const std::wstring& s, std::size_t& at, std::wstring& digits)
{
    const std::size_t start = at;
    while (at < s.size() && s[at] >= L'0' && s[at] <= L'9')
        ++at;
    // The digits stay text, so a number of any length cannot overflow.
    digits = s.substr(start, at - start);
    return !digits.empty();
}

// "error on line L at column C: what" as "Line L, column C: what"; other
// lines as they are.
std::wstring plain_error_line(const std::wstring& line)
{
    static const std::wstring on_line = L"error on line ", at_column = L" at column ";
    std::size_t at = 0;
    std::wstring row, column;
    if (line.compare(0, on_line.size(), on_line) != 0)
        return line;
    at = on_line.size();
    if (!read_number(line, at, row) || line.compare(at, at_column.size(), at_column) != 0)
        return line;
    at += at_column.size();
    if (!read_number(line, at, column) || at >= line.size() || line[at] != L':')
        return line;
    std::wstring what = line.substr(at + 1);
    return win32::translate_format(N_(L"Line %s, column %s: %s"), {row, column, zeph::trim(what)});
}

// A report of a document nested deeper than the engine reads: WebKit's own
// limit (its XML parser stops there whatever libxml2 would allow), or, with
// a libxml2 that has a lower one of its own, libxml2's. The markup may well
// be correct.
bool too_deep(const std::wstring& report)
{
    return report.find(L"Excessive node nesting") != std::wstring::npos ||
           report.find(L"Excessive depth in document") != std::wstring::npos;
}

} // namespace

std::wstring parse_error_text(const std::wstring& file, const std::wstring& report)
{
    const bool deep = too_deep(report);
    std::wstring text =
        (deep ? win32::translate_format(N_(L"The page %s cannot be shown: its elements are nested more deeply than "
                                           "the web engine can read."),
                                        {file})
              : win32::translate_format(N_(L"The page %s cannot be shown: its markup is not well-formed."), {file})) +
        L"\n\n";
    std::size_t start = 0;
    bool any = false;
    while (start <= report.size()) {
        std::size_t end = report.find(L'\n', start);
        if (end == std::wstring::npos)
            end = report.size();
        std::wstring line = report.substr(start, end - start);
        zeph::trim(line);
        if (!line.empty()) {
            text += plain_error_line(line) + L"\n";
            any = true;
        }
        start = end + 1;
    }
    if (!any)
        text += win32::translate(N_(L"The web engine gave no details.")) + L"\n";
    text += L"\n";
    if (deep) {
        text += win32::translate(N_(L"Put fewer elements inside one another (a few thousand levels at most), "
                                    "save the file and start the program again."));
        return text;
    }
    text += win32::translate(N_(L"The page is XHTML and is read as XML: every tag must be closed, and a bare \"&\" "
                                "(in an address, say) must be written \"&amp;\". Correct the file and start the "
                                "program again."));
    return text;
}

std::wstring empty_page_text(const std::wstring& file)
{
    return win32::translate_format(N_(L"The page %s is empty: it has nothing to show. Put the search page back in "
                                      "its place, or write one, and start the program again."),
                                   {file});
}

std::wstring stopped_page_text(const std::wstring& file)
{
    return win32::translate_format(N_(L"The page %s stopped responding: a script in it kept running without end, "
                                      "so it was stopped. Correct the page (Edit Engines... in the window menu "
                                      "opens it), then open the dialog again."),
                                   {file});
}

} // namespace ui
