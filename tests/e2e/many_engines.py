"""The default page with many engines as Import Engines writes them: one
block each, in the usual form, with the site's icon as a 32-pixel PNG in a
data: address drawn at 16. What the layout tests and the bench share."""

import base64
import random
import re
import struct
import zlib

# Names, keywords and addresses of the kind people import: short and long
# names, keywords of one to five letters, slots in the middle.
SITES = [
    ("Amazon.de", "az", "https://www.amazon.de/s?k={searchTerms}"),
    ("Arch Linux Wiki", "aw", "https://wiki.archlinux.org/index.php?search={searchTerms}"),
    ("Ask Ubuntu", "au", "https://askubuntu.com/search?q={searchTerms}"),
    ("Bing", "b", "https://www.bing.com/search?q={searchTerms}"),
    ("Brave Search", "br", "https://search.brave.com/search?q={searchTerms}"),
    ("cppreference", "cpp", "https://duckduckgo.com/?sites=cppreference.com&q={searchTerms}"),
    ("crates.io", "crate", "https://crates.io/search?q={searchTerms}"),
    ("Debian Packages", "deb", "https://packages.debian.org/search?keywords={searchTerms}&searchon=names"),
    ("Debian Bugs", "dbug", "https://bugs.debian.org/cgi-bin/pkgreport.cgi?pkg={searchTerms}"),
    ("dict.cc", "dict", "https://www.dict.cc/?s={searchTerms}"),
    ("Ecosia", "eco", "https://www.ecosia.org/search?q={searchTerms}"),
    ("eBay", "eb", "https://www.ebay.de/sch/i.html?_nkw={searchTerms}"),
    ("Flathub", "fh", "https://flathub.org/apps/search?q={searchTerms}"),
    ("Google", "g", "https://www.google.com/search?q={searchTerms}"),
    ("Google Maps", "gm", "https://www.google.com/maps/search/{searchTerms}/"),
    ("Hacker News (Algolia)", "hn", "https://hn.algolia.com/?q={searchTerms}"),
    ("IMDb", "imdb", "https://www.imdb.com/find?q={searchTerms}"),
    ("Internet Archive", "ia", "https://archive.org/search?query={searchTerms}"),
    ("LEO Englisch-Deutsch", "leo", "https://dict.leo.org/englisch-deutsch/{searchTerms}"),
    ("Linguee", "lg", "https://www.linguee.de/deutsch-englisch/search?query={searchTerms}"),
    ("MDN Web Docs", "mdn", "https://developer.mozilla.org/en-US/search?q={searchTerms}"),
    ("npm", "npm", "https://www.npmjs.com/search?q={searchTerms}"),
    ("PyPI", "pypi", "https://pypi.org/search/?q={searchTerms}"),
    ("Qwant", "qw", "https://www.qwant.com/?q={searchTerms}&t=web"),
    ("Reddit", "r", "https://www.reddit.com/search/?q={searchTerms}"),
    ("Stack Overflow", "so", "https://stackoverflow.com/search?q={searchTerms}"),
    ("Startpage", "sp", "https://www.startpage.com/do/search?query={searchTerms}"),
    ("Wikipedia (Deutsch)", "wde", "https://de.wikipedia.org/wiki/Spezial:Suche?search={searchTerms}"),
    ("Wolfram|Alpha", "wa", "https://www.wolframalpha.com/input?i={searchTerms}"),
    ("Yandex", "ya", "https://yandex.com/search/?text={searchTerms}"),
]


def png(size, seed):
    """A size x size RGBA PNG of a site's colour with some noise in it, as
    compressible as a real icon."""
    rnd = random.Random(seed)
    # Red kept low: nothing of an icon comes near the magenta that the
    # legibility test paints the hints in.
    base = [rnd.randrange(20, 150), rnd.randrange(40, 216), rnd.randrange(40, 216)]
    rows = b""
    for y in range(size):
        row = bytearray([0])
        for x in range(size):
            edge = min(x, y, size - 1 - x, size - 1 - y)
            alpha = 0 if edge == 0 else 255
            row += bytes([min(255, c + rnd.randrange(0, 24)) for c in base] + [alpha])
        rows += bytes(row)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def icon_address(seed):
    return "data:image/png;base64," + base64.b64encode(png(32, seed)).decode("ascii")


def escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace('"', "&quot;")


def block(index, name, keyword, url, icon=True):
    value = "i%d" % index
    lines = ['      <label class="engine" for="e-%s">' % value,
             '        <input type="radio" name="engine" id="e-%s" value="%s" data-keyword="%s"/>'
             % (value, value, escape(keyword)),
             '        <input type="hidden" name="url" value="%s"/>' % escape(url)]
    if icon:
        lines.append('        <img class="icon" src="%s" width="16" height="16" alt=""/>' % icon_address(index))
    lines += ["        " + escape(name), "      </label>"]
    return "\n".join(lines) + "\n"


def sites(count):
    """count sites: the list, then numbered copies of it."""
    out = []
    for i in range(count):
        name, keyword, url = SITES[i % len(SITES)]
        if i >= len(SITES):
            name, keyword = "%s %d" % (name, i // len(SITES) + 1), "%s%d" % (keyword, i // len(SITES) + 1)
        out.append((name, keyword, url))
    return out


def page(default_text, count, icons=True, keep_default=True):
    """The default page with count imported engines after its own (or in
    their place), as Import Engines adds them."""
    added = "".join(block(i, *site, icon=icons) for i, site in enumerate(sites(count)))
    if not keep_default:
        default_text = re.sub(r'\s*<label class="engine" for="e-[^"]*">.*?</label>', "", default_text, flags=re.S)
    at = default_text.index("    </div>", default_text.index('<div class="engines">'))
    return default_text[:at] + ("" if keep_default else "\n") + added + default_text[at:]
