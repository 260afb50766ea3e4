/*
 * Walks the text from plus to plus, turning each part before one into a bracketed modifier and
 * keeping the rest as the key.
 */
#include "text/accelerator.h"

#include "platform/win32/wide_text.h"

namespace ui {

std::string accelerator_to_gtk(const std::wstring& text)
{
    std::string gtk;
    std::size_t start = 0;
    const std::string s = win32::wide_to_utf8(text);
    while (true) {
        const std::size_t plus = s.find('+', start);
        // "Ctrl++" gives "<Control>+": the second plus is last.
        if (plus == std::string::npos || plus + 1 >= s.size())
            break;
        const std::string mod = s.substr(start, plus - start);
        gtk += mod == "Alt" ? "<Alt>" : mod == "Ctrl" ? "<Control>" : mod == "Shift" ? "<Shift>" : "<" + mod + ">";
        start = plus + 1;
    }
    return gtk + s.substr(start);
}

} // namespace ui
