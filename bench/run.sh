#!/bin/sh
# Measures start-up, launch and memory of an already built zembra.
# Usage: bench/run.sh <build-dir> [-n RUNS] [--warmup N] [--no-wm] [--json FILE] [--bare FILE] [--host-key] [--host-only] [--engines N]
# Builds nothing: build the zembra target first.
if [ $# -lt 1 ]; then
    echo "usage: $0 <build-dir> [-n RUNS] [--warmup N] [--no-wm] [--json FILE] [--bare FILE] [--host-key] [--host-only] [--engines N]" >&2
    exit 2
fi
here=$(dirname "$0")
exec python3 "$here/bench.py" "$@"
