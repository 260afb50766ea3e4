// The program's own texts in the user's language, through gettext (domain
// "zembra"). Texts are written in English in the sources, marked with N_()
// where they are defined so that xgettext finds them, and looked up here
// where they are used; a text without a translation stays English.
#pragma once

#include <initializer_list>
#include <string>

// Marks a text for the catalogue template; the lookup comes later.
#define N_(text) text

namespace win32 {

// Takes the locale from the environment and binds the program's catalogues:
// <program folder>/locale when it exists (a build folder), else the install's
// share/locale (<prefix>/lib/zembra/../../share/locale). Output in UTF-8,
// whatever the locale's own character set.
void init_translations();

// The text in the user's language (UTF-8 in, UTF-8 out).
const char* translate(const char* english) __attribute__((format_arg(1)));
std::wstring translate(const wchar_t* english);

// A translated text with %s replaced by the arguments in order (a "%%"
// stands for "%").
std::wstring translate_format(const wchar_t* english, std::initializer_list<std::wstring> arguments);

} // namespace win32
