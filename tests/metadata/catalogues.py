"""Checks the translations: the template po/zembra.pot holds exactly the
texts the sources mark today and those of the desktop entries and the
metainfo, and every catalogue named in po/LINGUAS is
valid (msgfmt --check, format strings included), has every one of those
texts translated, none fuzzy, and none left over from texts that are gone.

    catalogues.py SOURCE_DIR SOURCE... -- XGETTEXT_ARG... -- ENTRY... -- ITS METAINFO
"""

import os
import re
import subprocess
import sys
import tempfile


def run(argv, **kw):
    result = subprocess.run(argv, capture_output=True, text=True, **kw)
    return result.returncode, (result.stdout + result.stderr).strip()


def msgids(po_path):
    """The msgids of a catalogue or template, as msgcat writes them out."""
    status, out = run(["msgcat", "--no-location", "--no-wrap", "--sort-output", po_path, "-o", "-"])
    if status != 0:
        raise RuntimeError(out)
    ids = set()
    for block in out.split("\n\n"):
        if re.search(r"^#~", block, re.M):
            continue
        m = re.search(r'^msgid (".*?")\n(?:msgstr|msgid_plural)', block, re.M | re.S)
        if m and m.group(1) != '""':
            ids.add(m.group(1))
    return ids


def main(argv):
    cuts = [i for i, a in enumerate(argv) if a == "--"]
    if len(cuts) != 3:
        return "usage: catalogues.py SOURCE_DIR SOURCE... -- XGETTEXT_ARG... -- ENTRY... -- ITS METAINFO"
    source_dir, sources = argv[0], argv[1:cuts[0]]
    xgettext_args = argv[cuts[0] + 1:cuts[1]]
    entries = argv[cuts[1] + 1:cuts[2]]
    its, metainfo = argv[cuts[2] + 1:]
    # The entries and the metainfo are read in their own languages.
    data_args = [a for a in xgettext_args if a not in ("--language=C++", "--keyword=N_")]
    po_dir = os.path.join(source_dir, "po")
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        fresh = os.path.join(tmp, "zembra.pot")
        status, out = run(["xgettext", *xgettext_args, "--output=" + fresh, *sources], cwd=source_dir)
        if status != 0:
            return "xgettext failed:\n" + out
        wanted = msgids(fresh)
        if len(wanted) < 20:
            failures.append("only %d texts found in the sources; the extraction misses them" % len(wanted))
        listing = set()
        for extra, argv_extra in (("entries.pot", ["--language=Desktop", *entries]),
                                  ("metainfo.pot", ["--its=" + its, metainfo])):
            path = os.path.join(tmp, extra)
            status, out = run(["xgettext", *data_args, "--output=" + path, *argv_extra], cwd=source_dir)
            if status != 0:
                return "xgettext failed on %s:\n%s" % (" ".join(argv_extra), out)
            listing |= msgids(path)
        # The names and summaries software centres and menus show.
        for text in ('"Search Launcher"', '"Send a search phrase to one of several search engines"',
                     '"Zembra in the background"'):
            if text not in listing:
                failures.append("the listing's text %s is not extracted" % text)
        wanted |= listing
        every = os.path.join(tmp, "every.pot")
        status, out = run(["msgcat", "--use-first", fresh, os.path.join(tmp, "entries.pot"),
                           os.path.join(tmp, "metainfo.pot"), "-o", every])
        if status != 0:
            return "msgcat failed:\n" + out
        fresh = every
        committed = msgids(os.path.join(po_dir, "zembra.pot"))
        if committed != wanted:
            failures.append("po/zembra.pot is out of date (build the target zembra-pot): new %s, gone %s"
                            % (sorted(wanted - committed), sorted(committed - wanted)))
        with open(os.path.join(po_dir, "LINGUAS")) as f:
            langs = [l.strip() for l in f if l.strip() and not l.startswith("#")]
        if not langs:
            failures.append("po/LINGUAS names no language")
        for lang in langs:
            po = os.path.join(po_dir, lang + ".po")
            status, out = run(["msgfmt", "--check", "--statistics", "--output-file=/dev/null", po])
            if status != 0:
                failures.append("%s: msgfmt --check failed:\n%s" % (lang, out))
                continue
            if "untranslated" in out or "fuzzy" in out or "translated" not in out:
                failures.append("%s: not complete: %s" % (lang, out))
            status, out = run(["msgcmp", po, fresh])
            if status != 0:
                failures.append("%s: texts without a translation:\n%s" % (lang, out))
            have = msgids(po)
            if have - wanted:
                failures.append("%s: translations of texts no source has: %s" % (lang, sorted(have - wanted)))
            print("%s: %d texts, all translated" % (lang, len(have & wanted)))
    return "\n".join(failures) or None


if __name__ == "__main__":
    failure = main(sys.argv[1:])
    if failure:
        print(failure, file=sys.stderr)
        sys.exit(1)
