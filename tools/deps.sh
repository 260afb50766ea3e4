#!/usr/bin/env bash
# Installs the Debian packages that Zembra needs and that are missing.
#   tools/deps.sh build     what building and running the program needs
#   tools/deps.sh package   that, plus what building the Debian package
#                           and checking it need
#   tools/deps.sh test      all of that, plus what the tests need
#   tools/deps.sh windows   what building the support library for Windows
#                           and running its tests under Wine needs
set -euo pipefail

# librsvg2-common draws the title bar's symbolic icons and libgl1-mesa-dri
# gives WebKit its GL drivers; both are only recommended, and recommends are
# not installed here. weston and xwayland give the tests a Wayland session.
# gettext extracts the texts to translate and compiles the catalogues.
# libwayland-dev and wayland-protocols: the quick start's own surface on a
# Wayland session, and the dialog's own connection to the compositor there.
build_packages=(cmake g++ make pkg-config gettext libgtk-3-dev libwebkit2gtk-4.1-dev libx11-dev libxcb1-dev libxcb-xtest0-dev libsqlite3-dev liblz4-dev libjson-glib-dev libsoup-3.0-dev libxml2-dev libgdk-pixbuf-2.0-dev fonts-dejavu-core librsvg2-common libgl1-mesa-dri libwayland-dev wayland-protocols)
test_packages=(googletest libgtest-dev libglib2.0-bin xvfb xauth xdotool x11-xserver-utils openbox xcompmgr imagemagick python3 dbus x11-utils libx11-dev desktop-file-utils xclip chromium weston xwayland xserver-xorg-core xserver-xorg-video-dummy)
# The engines are imported in the tests from profiles that Debian's own
# browsers make.
test_packages+=(firefox-esr)
# GNOME's compositor (mutter headless on Wayland, with XWayland) for the
# quick start's tests there; its input through RemoteDesktop and the
# recording window through the system's Python (python3-gi, GTK's typelib).
test_packages+=(mutter gir1.2-gtk-3.0)
# Another Wayland client's clipboard (wl-copy) for the selection read on a
# native Wayland window.
test_packages+=(wl-clipboard)
# GNOME Shell headless on Wayland for the same walk; dbus (already above)
# runs its private system bus.
test_packages+=(gnome-shell)
# KDE Plasma's compositor: kwin_x11 for focus-stealing prevention on X11,
# kwin_wayland (with XWayland) for a Plasma Wayland session, its keys typed
# by a small client of the fake-input protocol (libwayland-dev and
# plasma-wayland-protocols build it), and the desktop portal with Plasma's
# backend (on Qt's Wayland platform) for the host's key; the windows a
# person types into run on GTK through the system's Python.
test_packages+=(kwin-x11 kwin-wayland libwayland-dev plasma-wayland-protocols xdg-desktop-portal xdg-desktop-portal-kde qtwayland5 python3-gi gir1.2-gtk-3.0)
# The X server with its dummy video driver gives the placement tests two
# monitors (Xvfb has one output only).
# The Debian package: its build (debhelper with its CMake support) and the
# checks of it, of the manual and of the metainfo.
package_packages=(dpkg-dev debhelper libglib2.0-dev-bin lintian)
# The package's upgrade test builds its older and newer versions from the
# built one (dpkg-deb) and installs them with apt.
test_packages+=(mandoc groff-base appstream)
# The translations are tested under German and French locales (generated
# below); the accessibility tests read the dialog as a screen reader does,
# over AT-SPI on a bus of their own.
test_packages+=(locales at-spi2-core python3-pyatspi gir1.2-atspi-2.0 python3-gi)
# Orca as a person runs it, its speech server writing what it says to a file
# through the generic output module (test_orca).
test_packages+=(orca speech-dispatcher python3-speechd)
test_locales=(de_DE.UTF-8 fr_FR.UTF-8)
# The fuzz targets: clang with libFuzzer and the sanitizers' runtimes
# (libclang-rt-dev, only recommended by clang), and llvm for the
# symbolizer that puts names on the stacks of what they find.
test_packages+=(clang libclang-rt-dev llvm)
# node and npm run eslint, the page scripts' linter, at the version pinned in
# platform/ui/html/js/package-lock.json (npm ci below).
test_packages+=(nodejs npm)
# The high-contrast looks: GTK 3 carries the HighContrast and
# HighContrastInverse themes, gnome-themes-extra their icons and the rest of
# what a desktop's high-contrast switch installs.
test_packages+=(gnome-themes-extra)
# wine64 is the 64-bit loader; wine brings the /usr/bin/wine launcher and
# wineboot. googletest supplies the sources built with the cross compiler.
windows_packages=(g++-mingw-w64-x86-64-posix wine64 wine googletest cmake make)

case "${1:-build}" in
  build) wanted=("${build_packages[@]}") ;;
  package) wanted=("${build_packages[@]}" "${package_packages[@]}") ;;
  test) wanted=("${build_packages[@]}" "${package_packages[@]}" "${test_packages[@]}") ;;
  windows) wanted=("${windows_packages[@]}") ;;
  *)
    echo "usage: $0 [build|package|test|windows]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${wanted[@]}"; do
  # A nodejs from elsewhere (NodeSource) brings its own npm and conflicts
  # with Debian's.
  if [ "$p" = npm ] && command -v npm >/dev/null; then
    continue
  fi
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed'; then
    missing+=("$p")
  fi
done

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  # apt and dpkg write a line or more per package whatever -qq says: they go
  # to a log, named when they fail.
  log=$(mktemp "${TMPDIR:-/tmp}/zembra-deps.XXXXXX.log")
  if ! { "${sudo[@]}" apt-get update -qq &&
         DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
           "${missing[@]}"; } >"$log" 2>&1; then
    tail -n 30 "$log" >&2
    echo "Installing the packages failed; the whole log is $log" >&2
    exit 1
  fi
  rm -f "$log"
fi

# The locales the tests run under, generated when the system lacks them.
if [ "${1:-build}" = test ]; then
  generate=()
  for l in "${test_locales[@]}"; do
    # locale -a writes "de_DE.utf8" for "de_DE.UTF-8".
    short="${l%%.*}.utf8"
    locale -a 2>/dev/null | grep -qx "$short" || generate+=("$l")
  done
  if [ ${#generate[@]} -gt 0 ]; then
    echo "Generating locales: ${generate[*]}"
    for l in "${generate[@]}"; do
      line="$l ${l#*.}"
      if grep -q "^# *$line\$" /etc/locale.gen; then
        "${sudo[@]}" sed -i "s/^# *$line\$/$line/" /etc/locale.gen
      elif ! grep -qx "$line" /etc/locale.gen; then
        echo "$line" | "${sudo[@]}" tee -a /etc/locale.gen >/dev/null
      fi
    done
    "${sudo[@]}" locale-gen >/dev/null
  fi
fi

# The page scripts' linter, exactly as locked, from the npm registry.
if [ "${1:-build}" = test ]; then
  echo "Installing the JavaScript linter (npm ci)"
  npm ci --prefix "$(dirname "$0")/../platform/ui/html/js" --no-audit --no-fund --loglevel=error
fi
