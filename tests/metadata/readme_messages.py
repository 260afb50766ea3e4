"""Checks that the messages the README quotes are the program's own: each
text quoted in bold in its Troubleshooting section ("**"..."**", with "..."
standing for a part left out, such as the file) is found, piece by piece and
in order, in one of the program's own texts (po/zembra.pot), not in the
system's message texts that platform/win32 stands in for: the dialogs put
their own words where those would say something vaguer.

    readme_messages.py SOURCE_DIR
"""

import os
import re
import subprocess
import sys


def program_texts(pot):
    out = subprocess.run(["msgcat", "--add-location=file", "--no-wrap", pot, "-o", "-"], capture_output=True,
                         text=True, check=True).stdout
    texts = []
    for block in out.split("\n\n"):
        places = " ".join(line[2:] for line in block.splitlines() if line.startswith("#: ")).split()
        if places and all(p.startswith("platform/win32/") for p in places):
            continue
        # A text with a plural form counts in both its forms.
        for m in re.finditer(r'^msgid(?:_plural)? (".*?")\n(?=msgstr|msgid_plural)', block, re.M | re.S):
            # The C escapes as the program has them: \n, \", \\.
            texts.append("".join(eval(line) for line in m.group(1).splitlines()))
    return [t for t in texts if t]


def quoted(readme):
    section = readme.split("\n## Troubleshooting", 1)[1].split("\n## ", 1)[0]
    # Across line breaks, as Markdown joins them.
    return [" ".join(q.split()) for q in re.findall(r'\*\*"(.+?)"\*\*', section, re.S)]


def found(quote, texts):
    pieces = [p.strip() for p in quote.split("...") if p.strip()]
    for text in texts:
        flat = " ".join(text.split())
        at = 0
        for piece in pieces:
            at = flat.find(piece, at)
            if at < 0:
                break
            at += len(piece)
        else:
            return True
    return False


def main(source_dir):
    with open(os.path.join(source_dir, "README.md"), encoding="utf-8") as f:
        quotes = quoted(f.read())
    texts = program_texts(os.path.join(source_dir, "po", "zembra.pot"))
    if len(quotes) < 3:
        return "only %d quoted messages found in the README's Troubleshooting section" % len(quotes)
    wrong = [q for q in quotes if not found(q, texts)]
    for q in quotes:
        print("quoted: %s" % q)
    if wrong:
        return "the README quotes messages the program does not show:\n" + "\n".join("  " + q for q in wrong)
    return None


if __name__ == "__main__":
    failure = main(sys.argv[1])
    if failure:
        print(failure, file=sys.stderr)
        sys.exit(1)
