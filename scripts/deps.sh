#!/usr/bin/env bash
# Installs the Debian packages a command needs, or says the one line to run when we are not root.
# Usage: scripts/deps.sh run|test|package|fresh
set -euo pipefail

build_pkgs=(cmake g++ make qt6-base-dev qt6-svg-dev qt6-qpa-plugins libgl-dev fonts-dejavu-core fonts-liberation2)
# xdpyinfo (x11-utils) tells ./run whether the display it was given works; qt6-wayland opens a native
# window on a Wayland desktop.
run_pkgs=(xvfb x11-utils qt6-wayland)
# The manual page, the .deb with its library dependencies, and the checks a distribution runs on it.
package_pkgs=(help2man dpkg-dev file lintian desktop-file-utils appstream)
# scripts/check-package-fresh makes a fresh Debian root to install the package into.
fresh_pkgs=(debootstrap)
test_pkgs=(libgtest-dev xvfb xdotool x11-utils imagemagick xauth clang-format clang-tidy qt6-wayland libx11-dev poppler-utils python3
  "${package_pkgs[@]}")

case "${1:-}" in
  run) want=("${build_pkgs[@]}" "${run_pkgs[@]}") ;;
  test) want=("${build_pkgs[@]}" "${test_pkgs[@]}") ;;
  package) want=("${build_pkgs[@]}" "${package_pkgs[@]}") ;;
  fresh) want=("${fresh_pkgs[@]}") ;;
  *) echo "usage: $0 run|test|package|fresh" >&2; exit 2 ;;
esac

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages. Run this once, then try again:"
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}"
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
