#!/usr/bin/env bash
# Installs the Debian packages that Zembra needs and that are missing.
#   tools/deps.sh build   what building and running the program needs
#   tools/deps.sh test    that, plus what the tests need
set -euo pipefail

# librsvg2-common draws the title bar's symbolic icons and libgl1-mesa-dri
# gives WebKit its GL drivers; both are only recommended, and recommends are
# not installed here.
build_packages=(cmake g++ make pkg-config libgtk-3-dev libwebkit2gtk-4.1-dev fonts-dejavu-core librsvg2-common libgl1-mesa-dri)
test_packages=(googletest libgtest-dev xvfb xauth xdotool x11-xserver-utils openbox xcompmgr imagemagick python3 dbus x11-utils libx11-dev desktop-file-utils)

wanted=("${build_packages[@]}")
if [ "${1:-build}" = test ]; then
  wanted+=("${test_packages[@]}")
fi

missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
