#!/bin/sh
# Builds the bench's bare GTK+WebKit program into <out-dir>/bare/zembra-bare
# (run with --resident, the floor under the host that owns a key).
# Usage: bench/bare/build.sh <out-dir>
set -e
if [ $# -ne 1 ]; then
    echo "usage: $0 <out-dir>" >&2
    exit 2
fi
here=$(dirname "$0")
mkdir -p "$1/bare"
cc -O2 -Wall -Wextra -Werror -o "$1/bare/zembra-bare" "$here/bare.c" \
    $(pkg-config --cflags --libs gtk+-3.0 webkit2gtk-4.1 x11)
