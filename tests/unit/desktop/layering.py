"""Checks that desktop/ stands on its own: no source there includes a file of
platform/ (by path, or by a header name only platform/ provides, such as
windows.h or afxwin.h), and none names the class library's or Win32's types.

    layering.py SOURCE_ROOT
"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
# The folders of platform/ui that its own sources include by a quoted path.
UI_FOLDERS = ("afx", "win", "gtk", "html", "text")
# Words that only the emulated names would bring in; comments count too, so
# that desktop/ reads without them.
FOREIGN_WORDS = re.compile(r"\b(HWND|HRESULT|HINSTANCE|LPCWSTR|LPWSTR|DWORD|BOOL|WINAPI|CWnd|CWinApp|CDialog|"
                           r"CString|Afx[A-Za-z]*|win32::|ui::)")


def platform_headers(root):
    """The header names that platform/'s include folders give, as a source
    would write them."""
    names = set()
    for folder, _, files in os.walk(os.path.join(root, "platform")):
        if os.path.basename(folder) == "include":
            names.update(f for f in files if f.endswith(".h"))
    return names


def problems(root):
    found = []
    foreign_headers = platform_headers(root)
    for folder, _, files in os.walk(os.path.join(root, "desktop")):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(folder, name)
            text = open(path, encoding="utf-8").read()
            where = os.path.relpath(path, root)
            for quote, header in INCLUDE.findall(text):
                if header.startswith("platform/") or (quote == '"' and header.split("/")[0] in UI_FOLDERS):
                    found.append("%s includes %s" % (where, header))
                elif header in foreign_headers:
                    found.append("%s includes %s, a header of platform/" % (where, header))
            for number, line in enumerate(text.splitlines(), 1):
                match = FOREIGN_WORDS.search(line)
                if match:
                    found.append("%s:%d names %s" % (where, number, match.group(1)))
    return found


def main():
    root = sys.argv[1]
    if not os.path.isdir(os.path.join(root, "desktop")):
        print("no desktop/ under %s" % root)
        return 1
    found = problems(root)
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
