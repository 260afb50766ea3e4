// ShellExecuteW on the Linux desktop, a face of desktop/launch. A URL or file
// without parameters goes to the desktop's default handler through GIO; a
// program with parameters is started directly with an argument vector split
// by the Windows rules. Nothing is ever handed to a shell.
#include <shellapi.h>

#include "desktop/launch/launch.h"
#include "platform/win32/command_line.h"
#include "platform/win32/shell_launch.h"
#include "platform/win32/wide_text.h"

#include <glib.h>

#include <string>
#include <vector>

using namespace win32::shell;

namespace {

// scheme ":" ... with a scheme of a letter followed by letters, digits, + - .
bool is_absolute_uri(const std::string& s)
{
    const std::size_t colon = s.find(':');
    if (colon == std::string::npos || colon == 0 || !g_ascii_isalpha(s[0]))
        return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const char c = s[i];
        if (!g_ascii_isalnum(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

} // namespace

HINSTANCE WINAPI ShellExecuteW(HWND, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                               LPCWSTR lpDirectory, INT)
{
    // Opening is the one verb the desktop offers for everything. Editing a
    // file is opening it: the desktop's application for a file's type is
    // the one its user chose to work on such files with.
    const std::string verb = lpOperation ? win32::wide_to_utf8(lpOperation) : "";
    const bool edit = g_ascii_strcasecmp(verb.c_str(), "edit") == 0;
    if (!verb.empty() && !edit && g_ascii_strcasecmp(verb.c_str(), "open") != 0)
        return fail(ERROR_NO_ASSOCIATION, "a verb other than open or edit");
    if (!lpFile || !*lpFile)
        return fail(ERROR_FILE_NOT_FOUND, "no file");

    const std::string file = win32::wide_to_utf8(lpFile);
    if (edit) {
        if (is_absolute_uri(file) || (lpParameters && *lpParameters))
            return fail(ERROR_NO_ASSOCIATION, "editing something other than a file");
        return result_of(desktop::launch::open_path(file));
    }
    if (!lpParameters || !*lpParameters) {
        if (is_absolute_uri(file))
            return result_of(desktop::launch::open_uri(file));
        return result_of(desktop::launch::open_path(file));
    }

    std::vector<std::string> args;
    for (const auto& a : win32::split_command_line(lpParameters))
        args.push_back(win32::wide_to_utf8(a));
    std::string directory;
    if (lpDirectory && *lpDirectory)
        directory = win32::wide_to_utf8(lpDirectory);
    return result_of(desktop::launch::start_program(file, args, directory.empty() ? nullptr : directory.c_str()));
}
