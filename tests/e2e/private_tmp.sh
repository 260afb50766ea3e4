#!/bin/sh
# Runs a command with a /tmp of its own (a private mount namespace), exiting
# 77 (a skipped test) where none can be had: mutter 43 looks for a free X
# display among :0 to :49 only, by their lock files and sockets under /tmp,
# and other displays of the machine must not decide whether it starts.
# Everything else of the machine's /tmp stays where it was (a checkout or a
# build there among it), bound into the new one; only the X displays' lock
# files and sockets are left out.
if ! unshare --mount --propagation private true 2>/dev/null; then
  echo "no private mount namespace here (unshare -m needs root or CAP_SYS_ADMIN): skipped" >&2
  exit 77
fi
exec unshare --mount --propagation private sh -c '
  set -e
  old=$(mktemp -d /var/tmp/zembra-old-tmp.XXXXXX)
  mount --bind /tmp "$old"
  mount -t tmpfs -o mode=1777 zembra-tmp /tmp
  mkdir -m 1777 /tmp/.X11-unix
  for entry in "$old"/* "$old"/.[!.]*; do
    [ -e "$entry" ] || [ -L "$entry" ] || continue
    name=${entry##*/}
    case $name in .X11-unix | .X*-lock) continue ;; esac
    if [ -d "$entry" ] && [ ! -L "$entry" ]; then mkdir "/tmp/$name"; else : > "/tmp/$name"; fi
    mount --bind "$entry" "/tmp/$name" 2>/dev/null || true
  done
  set +e
  ZEMBRA_PRIVATE_TMP=1 "$@"
  status=$?
  umount -l "$old"; rmdir "$old"
  exit $status
' sh "$@"
