/*
 * Reads the line once with a single index, which then doubles as the offset where the rest starts.
 */
#include "platform/win32/exec_line.h"

namespace win32 {

std::optional<exec_program> split_exec_program(std::string_view exec)
{
    std::size_t i = 0;
    while (i < exec.size() && (exec[i] == ' ' || exec[i] == '\t'))
        ++i;
    std::string program;
    if (i < exec.size() && exec[i] == '"') {
        ++i;
        for (;;) {
            if (i >= exec.size())
                return std::nullopt; // unterminated quote: a broken entry
            if (exec[i] == '"') {
                ++i;
                break;
            }
            // A backslash ending the line has nothing to take, so it is kept and the quote counts
            // as unterminated.
            if (exec[i] == '\\' && i + 1 < exec.size())
                ++i;
            program.push_back(exec[i++]);
        }
    } else {
        while (i < exec.size() && exec[i] != ' ' && exec[i] != '\t')
            program.push_back(exec[i++]);
    }
    if (program.empty())
        return std::nullopt;
    // The blank stays in the rest: "a b" %u, quotes included, gives a b and 5.
    return exec_program{std::move(program), i};
}

} // namespace win32
