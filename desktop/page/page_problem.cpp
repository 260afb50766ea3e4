#include "desktop/page/page_problem.h"

#include "desktop/translate.h"

#include <glib.h>

#include <string_view>

namespace desktop::page {
namespace {

// Reads the digits at s[at...]; false when there are none.
bool read_number(const std::string& s, std::size_t& at, std::string& digits)
{
    const std::size_t start = at;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9')
        ++at;
    digits = s.substr(start, at - start);
    return !digits.empty();
}

// The text without the white space at its ends. The parser's report puts
// only ASCII white space there; bytes beyond ASCII are never cut.
std::string trimmed(std::string_view text)
{
    std::string copy(text);
    return g_strstrip(copy.data());
}

// "error on line L at column C: what" as "Line L, column C: what"; other
// lines as they are.
std::string plain_error_line(const std::string& line)
{
    static const std::string on_line = "error on line ", at_column = " at column ";
    std::size_t at = 0;
    std::string row, column;
    if (line.compare(0, on_line.size(), on_line) != 0)
        return line;
    at = on_line.size();
    if (!read_number(line, at, row) || line.compare(at, at_column.size(), at_column) != 0)
        return line;
    at += at_column.size();
    if (!read_number(line, at, column) || at >= line.size() || line[at] != ':')
        return line;
    return translate_format(N_("Line %s, column %s: %s"),
                            {row, column, trimmed(std::string_view(line).substr(at + 1))});
}

// A report of a document nested deeper than the engine reads: WebKit's own
// limit (its XML parser stops there whatever libxml2 would allow), or, with
// a libxml2 that has a lower one of its own, libxml2's. The markup may well
// be correct.
bool too_deep(const std::string& report)
{
    return report.find("Excessive node nesting") != std::string::npos ||
           report.find("Excessive depth in document") != std::string::npos;
}

} // namespace

std::string parse_error_text(const std::string& file, const std::string& report)
{
    const bool deep = too_deep(report);
    std::string text =
        (deep ? translate_format(N_("The page %s cannot be shown: its elements are nested more deeply than "
                                    "the web engine can read."),
                                 {file})
              : translate_format(N_("The page %s cannot be shown: its markup is not well-formed."), {file})) +
        "\n\n";
    std::size_t start = 0;
    bool any = false;
    while (start <= report.size()) {
        std::size_t end = report.find('\n', start);
        if (end == std::string::npos)
            end = report.size();
        const std::string line = trimmed(std::string_view(report).substr(start, end - start));
        if (!line.empty()) {
            text += plain_error_line(line) + "\n";
            any = true;
        }
        start = end + 1;
    }
    if (!any)
        text += std::string(translate(N_("The web engine gave no details."))) + "\n";
    text += "\n";
    if (deep) {
        text +=
            translate(N_("Put fewer elements inside one another (a few thousand levels at most), "
                         "save the file and start the program again."));
        return text;
    }
    text +=
        translate(N_("The page is XHTML and is read as XML: every tag must be closed, and a bare \"&\" "
                     "(in an address, say) must be written \"&amp;\". Correct the file and start the "
                     "program again."));
    return text;
}

std::string empty_page_text(const std::string& file)
{
    return translate_format(N_("The page %s is empty: it has nothing to show. Put the search page back in "
                               "its place, or write one, and start the program again."),
                            {file});
}

std::string file_behind_links(const std::string& path)
{
    std::string file = path;
    // As many links as the system itself follows.
    for (int links = 0; links < 40; ++links) {
        gchar* target = g_file_read_link(file.c_str(), nullptr);
        if (!target)
            break;
        if (g_path_is_absolute(target)) {
            file = target;
        } else {
            gchar* folder = g_path_get_dirname(file.c_str());
            gchar* joined = g_build_filename(folder, target, nullptr);
            gchar* plain = g_canonicalize_filename(joined, nullptr);
            file = plain;
            g_free(plain);
            g_free(joined);
            g_free(folder);
        }
        g_free(target);
    }
    return file;
}

std::string missing_page_text(const std::string& file, const std::string& reinstall)
{
    if (reinstall.empty())
        return translate_format(N_("The page %s is missing, so there is nothing to show. Install Zembra "
                                   "again to put it back, then start the program again."),
                                {file});
    return translate_format(N_("The page %s is missing, so there is nothing to show. To put it back, "
                               "run\n\n    %s\n\nthen start the program again."),
                            {file, reinstall});
}

std::string stopped_page_text(const std::string& file)
{
    return translate_format(N_("The page %s stopped responding: a script in it kept running without end, "
                               "so it was stopped. Correct the page (Edit Engines... in the window menu "
                               "opens it), then open the dialog again."),
                            {file});
}

} // namespace desktop::page
