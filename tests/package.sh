#!/usr/bin/env bash
# The Debian package as CPack builds it from this build: its dependencies name what the linker cannot
# see (the font the captions are sized for among them), the binary is stripped, and lintian finds no
# error.
set -euo pipefail
BUILD=${1:?usage: $0 build-dir output-dir}
OUT=${2:?usage: $0 build-dir output-dir}
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$OUT"
mkdir -p "$OUT"
cpack --config "$BUILD/CPackConfig.cmake" -G DEB -B "$OUT" >/dev/null
deb=$(ls "$OUT"/lovremina_*_amd64.deb)
[ "$(basename "$deb")" = lovremina_1.0.0_amd64.deb ] || fail "package named $(basename "$deb")"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in qt6-qpa-plugins libqt6svg6 fonts-liberation2 qt6-translations-l10n libqt6widgets6; do
    echo "$depends" | grep -qw "$needed" || fail "Depends lacks $needed: $depends"
done
dpkg-deb -f "$deb" Recommends | grep -qw qt6-wayland || fail "qt6-wayland is not recommended"
unpacked=$OUT/unpacked
dpkg-deb -x "$deb" "$unpacked"
file "$unpacked/usr/bin/lovremina" | grep -q ', stripped' || fail "the binary is not stripped"
[ -s "$unpacked/usr/share/mime/packages/lovremina.xml" ] || fail "the package has no MIME type for exercise files"
xmllint --noout "$unpacked/usr/share/mime/packages/lovremina.xml" || fail "the MIME type is no well-formed XML"
status=0
lintian --fail-on error "$deb" >"$OUT/lintian.txt" 2>&1 || status=$?
# lintian also says that it runs as root in CI; that is not about the package.
grep -v 'running with root privileges' "$OUT/lintian.txt" || true
[ "$status" = 0 ] || fail "lintian found errors"
echo "package: ok"
