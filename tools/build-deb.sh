#!/usr/bin/env bash
# Builds the Debian package from this checkout, the way Debian builds
# packages (dpkg-buildpackage with debian/rules), in a copy of the checkout's
# files under build-deb/, so that the tree itself stays clean.
#   tools/build-deb.sh         leaves build-deb/zembra_<version>_<arch>.deb
# and prints its path as the last line. A line per stage; the tools' own
# output goes to logs, named when they fail.
set -euo pipefail
cd "$(dirname "$0")/.."

echo "== What the build needs (apt)" >&2
tools/deps.sh package >&2

version=$(dpkg-parsechangelog -S Version)
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
out="$PWD/build-deb"
src="$out/zembra-$version"
rm -rf "$out"
mkdir -p "$src"
# The files git knows of, as they are in the work tree (edits included), and
# new ones not ignored; no build folders.
git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' f; do
  [ -e "$f" ] || [ -L "$f" ] || continue
  mkdir -p "$src/$(dirname "$f")"
  cp -P --preserve=mode "$f" "$src/$f"
done

echo "== dpkg-buildpackage (log: $out/build.log)" >&2
# As many jobs as the machine has cores.
(cd "$src" && dpkg-buildpackage -us -uc -b -j"$(nproc)") >"$out/build.log" 2>&1 || {
  tail -n 60 "$out/build.log" >&2
  echo "dpkg-buildpackage failed; the whole log is $out/build.log" >&2
  exit 1
}
deb="$out/zembra_${version}_${arch}.deb"
[ -f "$deb" ] || { echo "no $deb after the build" >&2; exit 1; }
echo "$deb"
