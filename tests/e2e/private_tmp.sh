#!/bin/sh
# Runs a command with a /tmp of its own (a private mount namespace), exiting
# 77 (a skipped test) where none can be had: mutter 43 looks for a free X
# display among :0 to :49 only, by their lock files and sockets under /tmp,
# and other displays of the machine must not decide whether it starts.
if ! unshare --mount --propagation private true 2>/dev/null; then
  echo "no private mount namespace here (unshare -m needs root or CAP_SYS_ADMIN): skipped" >&2
  exit 77
fi
exec unshare --mount --propagation private sh -c \
  'mount -t tmpfs -o mode=1777 zembra-tmp /tmp && mkdir -m 1777 /tmp/.X11-unix && ZEMBRA_PRIVATE_TMP=1 exec "$@"' \
  sh "$@"
