#include "support/associated_program.h"

#include "support/path.h"
#include "support/registry_key.h"
#include "support/registry_value.h"
#include "support/text.h"

#include <windows.h>

namespace zeph {

namespace {

// Opens a key directly below HKEY_CLASSES_ROOT. The root's wrapper is let go
// straight away, which closes the root handle as any other holder would.
registry_key open_classes_root_key(const std::wstring& subkey)
{
    registry_key root(HKEY_CLASSES_ROOT);
    registry_key key = root.open(subkey, KEY_READ);
    root.release();
    return key;
}

// The program part of a registered command line: the text between the first
// pair of quotes, or the text before the first " -" / " /", or before the
// last blank.
std::wstring program_from_command(const std::wstring& command)
{
    if (!command.empty() && command[0] == L'"') {
        const std::size_t q = command.find(L'"', 1);
        if (q == std::wstring::npos)
            return std::wstring();
        return command.substr(1, q - 1);
    }
    std::size_t cut = command.find(L" -");
    if (cut == std::wstring::npos)
        cut = command.find(L" /");
    if (cut != std::wstring::npos)
        return command.substr(0, cut);
    cut = command.rfind(L' ');
    if (cut != std::wstring::npos)
        return command.substr(0, cut);
    return command;
}

std::wstring lookup_program(const wchar_t* path, const wchar_t* verb)
{
    const wchar_t* dot = path_extension(path, true);
    if (dot == nullptr)
        return std::wstring();
    const std::wstring extension = dot;

    registry_key extension_key = open_classes_root_key(extension);
    if (extension_key.handle == nullptr)
        return std::wstring();

    std::wstring type_name;
    {
        registry_value type_value = extension_key.value(L"");
        type_name = type_value.exists() ? type_value.read_string() : extension;
    }
    if (type_name.empty())
        type_name = extension;

    registry_key shell_key = open_classes_root_key(type_name + L"\\shell");
    if (shell_key.handle == nullptr)
        return std::wstring();

    std::wstring chosen_verb = verb != nullptr ? std::wstring(verb) : std::wstring(L"open");
    if (verb == nullptr) {
        registry_value verbs = shell_key.value(L"");
        if (verbs.exists()) {
            const std::wstring list = verbs.read_string();
            if (!list.empty())
                chosen_verb = split(list, L",").front();
        }
    }

    registry_key command_key = shell_key.open(chosen_verb + L"\\command", KEY_READ);
    if (command_key.handle == nullptr)
        return std::wstring();
    registry_value command_value = command_key.value(L"");
    if (!command_value.exists())
        return std::wstring();
    return program_from_command(command_value.read_string());
}

} // namespace

std::wstring find_associated_program(const wchar_t* path, const wchar_t* verb)
{
    std::wstring program = lookup_program(path, verb);
    // A command that starts the file itself: the file is its own program.
    if (program == L"%1" && path != nullptr && path[0] != L'.')
        return std::wstring(path);
    return program;
}

} // namespace zeph
