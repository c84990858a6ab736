#!/usr/bin/env bash
# Installs the Debian packages a command needs, or says the one line to run when we are not root.
# Usage: scripts/deps.sh run|test|package|fresh
set -euo pipefail

# Qt's own Russian texts (file and print dialogs, write errors) come from qt6-translations-l10n; libpng
# writes a PNG of any size a band of rows at a time; zlib deflates a PDF's pages as they are drawn.
# PROJ checks the coordinate reference system an exercise is georeferenced in and names it. A class
# talks through an MQTT broker with the broker's own client library, libmosquitto. GDAL writes and reads
# the field's exchange formats (GPX, GeoJSON, CSV) and grids.
build_pkgs=(cmake g++ make qt6-base-dev qt6-svg-dev libpng-dev zlib1g-dev libproj-dev qt6-qpa-plugins libgl-dev fonts-dejavu-core fonts-liberation2 qt6-translations-l10n libmosquitto-dev libgdal-dev)
# xdpyinfo (x11-utils) tells ./run whether the display it was given works; qt6-wayland opens a native
# window on a Wayland desktop.
run_pkgs=(xvfb x11-utils qt6-wayland)
# The manual page (man-db to read it back), the .deb with its library dependencies, and the checks a
# distribution runs on it.
package_pkgs=(help2man man-db dpkg-dev file lintian desktop-file-utils appstream shared-mime-info libxml2-utils)
# scripts/check-package-fresh makes a fresh Debian root to install the package into.
fresh_pkgs=(debootstrap)
# The real GTK platform theme with its dark Adwaita, for the tests of the look on a dark desktop.
# setxkbmap (x11-xkb-utils) gives the end-to-end tests' server a Russian layout to type names in.
# poppler (poppler-utils) and librsvg (librsvg2-bin) draw the saved PDF and SVG again, as viewers do.
# The classroom's tests start a real broker (mosquitto, with mosquitto_passwd for its password file),
# and make its TLS certificates with the openssl command. GDAL's own tools (gdal-bin: ogrinfo,
# gdal_translate) and PROJ's (proj-bin: cs2cs) read the exports and make grids independently of the
# program.
test_pkgs=(gdal-bin proj-bin mosquitto openssl locales libgtest-dev xvfb xdotool x11-xkb-utils x11-utils imagemagick xauth clang-format clang-tidy qt6-wayland libx11-dev poppler-utils librsvg2-bin python3 python3-nmea2
  qt6-gtk-platformtheme gnome-themes-extra
  "${package_pkgs[@]}")

case "${1:-}" in
  run) want=("${build_pkgs[@]}" "${run_pkgs[@]}") ;;
  test) want=("${build_pkgs[@]}" "${test_pkgs[@]}") ;;
  package) want=("${build_pkgs[@]}" "${package_pkgs[@]}") ;;
  fresh) want=("${fresh_pkgs[@]}") ;;
  *) echo "usage: $0 run|test|package|fresh" >&2; exit 2 ;;
esac

# The tests read numbers and write files under locales whose decimal separator is not a point.
test_locales=(de_DE ru_RU ar_EG)

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
missing_locales=()
if [ "$1" = test ]; then
  for l in "${test_locales[@]}"; do
    locale -a 2>/dev/null | grep -qix "$l.utf-\?8" || missing_locales+=("$l")
  done
fi
[ ${#missing[@]} -eq 0 ] && [ ${#missing_locales[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages or locales. Run this once, then try again:"
  [ ${#missing[@]} -eq 0 ] || echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}"
  for l in "${missing_locales[@]}"; do echo "  sudo localedef -i $l -c -f UTF-8 $l.UTF-8"; done
  exit 1
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
for l in "${missing_locales[@]}"; do
  echo "Making the locale $l.UTF-8"
  localedef -i "$l" -c -f UTF-8 "$l.UTF-8"
done
