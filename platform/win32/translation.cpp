#include "platform/win32/translation.h"

#include "platform/win32/wide_text.h"
#include "desktop/translate.h"

#include <windows.h>

#include <glib.h>

#include <clocale>
#include <libintl.h>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr const char* text_domain = "zembra";

std::string program_folder()
{
    std::wstring path(4096, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // A return equal to the buffer size means the path was cut off, so it counts as a failure like
    // 0.
    if (n == 0 || n >= path.size())
        return {};
    path.resize(n);
    const std::string utf8 = win32::wide_to_utf8(path);
    const std::size_t slash = utf8.rfind('/');
    return slash == std::string::npos ? std::string() : utf8.substr(0, slash);
}

std::string catalogue_folder()
{
    const std::string folder = program_folder();
    if (folder.empty())
        return {};
    // The build folder keeps its compiled catalogues beside the program, so
    // that a program run from there (and its tests) speaks the language.
    const std::string beside = folder + "/locale";
    if (g_file_test(beside.c_str(), G_FILE_TEST_IS_DIR))
        return beside;
    return folder + "/../../share/locale";
}

} // namespace

namespace win32 {

void init_translations()
{
    static std::once_flag once;
    std::call_once(once, [] {
        std::setlocale(LC_ALL, "");
        const std::string folder = catalogue_folder();
        if (!folder.empty())
            bindtextdomain(text_domain, folder.c_str());
        // Bound even without a folder, because utf8_to_wide expects UTF-8 from each lookup.
        bind_textdomain_codeset(text_domain, "UTF-8");
    });
}

const char* translate(const char* english) { return desktop::translate(english); }

std::wstring translate(const wchar_t* english)
{
    if (!english || !*english)
        return english ? english : L"";
    const std::string key = wide_to_utf8(english);
    const char* text = translate(key.c_str());
    // dgettext returns its argument's own pointer when there is no translation, so the pointers
    // are compared, not the texts. key must outlive text for the same reason.
    return text == key.c_str() ? std::wstring(english) : utf8_to_wide(text);
}

std::wstring translate_format(const wchar_t* english, std::initializer_list<std::wstring> arguments)
{
    std::vector<std::string> utf8;
    for (const std::wstring& argument : arguments)
        utf8.push_back(wide_to_utf8(argument));
    return utf8_to_wide(desktop::fill_placeholders(wide_to_utf8(translate(english)), utf8));
}

} // namespace win32
