#!/usr/bin/env bash
# The Debian package as a user meets it: built from this checkout, checked by
# lintian (an error or a warning fails), installed with dpkg, the installed
# /usr/bin/zembra searching in a private X server, upgraded unattended from
# 1.0 (whose default page was a configuration file) as a stock Debian does
# it, removed with the background Zembra running, and purged with nothing of
# it left. Installs into this system, so it needs root (or sudo)
# and a system without a zembra package.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/deps.sh test
deb=$(tools/build-deb.sh | tail -n 1)
echo "Built $deb"

echo "-- lintian"
# Informational tags are shown too; only errors and warnings fail.
lintian --info --fail-on error,warning "$deb"

echo "-- installed with dpkg, run, removed and purged"
cd tests/e2e
ZEMBRA_DEB="$deb" ZEMBRA_EXE=/usr/lib/zembra/zembra ZEMBRA_SOURCE_DIR="$(cd ../.. && pwd)" \
  ZEMBRA_APP_ID=org.varnholt.Zembra PYTHONDONTWRITEBYTECODE=1 python3 -m unittest -v test_package
