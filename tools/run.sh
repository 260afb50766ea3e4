#!/usr/bin/env bash
# Builds Zembra and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/deps.sh build
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEMBRA_BUILD_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)"

if [ -z "${DISPLAY:-}" ]; then
  cat <<MSG
Zembra is built: build/zembra (with build/Zembra.xml beside it).
There is no display to show it on (DISPLAY is not set). To try it on a
virtual X server:
  Xvfb :7 -screen 0 1280x800x24 &
  DISPLAY=:7 build/zembra &
  DISPLAY=:7 xdotool search --sync --name Zembra    # wait for the window
  DISPLAY=:7 xdotool type 'hello world'; DISPLAY=:7 xdotool key Return
  DISPLAY=:7 import -window root zembra.png         # (before the Return) see it
MSG
  exit 0
fi
exec build/zembra
