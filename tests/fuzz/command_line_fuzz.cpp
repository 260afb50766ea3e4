// Windows-style parameter strings and desktop-entry Exec lines: quoting an
// argument and splitting gives it back, alone and among others; what a split
// gives survives quoting and splitting again; the program of an Exec line
// survives being written in quotes.
#include "platform/win32/command_line.h"
#include "platform/win32/exec_line.h"

#include "tests/fuzz/fuzz_input.h"

#include <string>
#include <vector>

namespace {

bool has_blank_or_quote(const std::wstring& text)
{
    return text.find_first_of(L" \t\"") != std::wstring::npos;
}

// The arguments quoted one by one and joined by blanks.
std::wstring parameter_string(const std::vector<std::wstring>& args, const std::wstring& blanks)
{
    std::wstring line;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0)
            line += blanks;
        line += win32::quote_command_line_argument(args[i]);
    }
    return line;
}

void check_parameters(const std::wstring& text, const std::wstring& blanks)
{
    // NUL units separate the arguments of the fuzz input.
    std::vector<std::wstring> args(1);
    for (wchar_t c : text) {
        if (c == L'\0')
            args.emplace_back();
        else
            args.back().push_back(c);
    }

    for (const std::wstring& arg : args) {
        const std::wstring quoted = win32::quote_command_line_argument(arg);
        FUZZ_CHECK(win32::split_command_line(quoted) == std::vector<std::wstring>{arg});
        // Plain text stays as it is.
        if (!arg.empty() && !has_blank_or_quote(arg))
            FUZZ_CHECK(quoted == arg);
    }
    FUZZ_CHECK(win32::split_command_line(parameter_string(args, blanks)) == args);

    // Whatever a split makes of the text, NULs and all, quoting it again
    // gives the same arguments.
    const std::vector<std::wstring> split = win32::split_command_line(text);
    FUZZ_CHECK(win32::split_command_line(parameter_string(split, blanks)) == split);
    for (const std::wstring& arg : split)
        FUZZ_CHECK(win32::split_command_line(win32::quote_command_line_argument(arg)) ==
                   std::vector<std::wstring>{arg});
}

void check_exec_line(const std::string& exec)
{
    const auto program = win32::split_exec_program(exec);
    if (!program)
        return;
    FUZZ_CHECK(!program->program.empty());
    FUZZ_CHECK(program->rest <= exec.size());
    // The program written in quotes, with '"' and '\' escaped, before the
    // same rest, reads back the same.
    std::string quoted = "\"";
    for (char c : program->program) {
        if (c == '"' || c == '\\')
            quoted.push_back('\\');
        quoted.push_back(c);
    }
    quoted.push_back('"');
    const std::string rest = exec.substr(program->rest);
    const auto again = win32::split_exec_program(quoted + rest);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->program == program->program);
    FUZZ_CHECK(again->rest == quoted.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks what separates the arguments.
    static const std::wstring separators[] = {L" ", L"\t", L"  ", L" \t "};
    const std::wstring& blanks = separators[data[0] % 4];
    check_parameters(zembra_fuzz::wide_from_bytes(data + 1, size - 1), blanks);
    check_exec_line(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    return 0;
}
