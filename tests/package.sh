#!/usr/bin/env bash
# The Debian package as CPack builds it from this build: its dependencies name what the linker cannot
# see (the font the captions are sized for among them), the binary is stripped, the manual page reads
# in Russian where --help does and lists the very keys the README names, and lintian finds no error.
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
for needed in qt6-qpa-plugins libqt6svg6 fonts-liberation2 qt6-translations-l10n libqt6widgets6 libproj25 libgdal32 libmosquitto1; do
    echo "$depends" | grep -qw "$needed" || fail "Depends lacks $needed: $depends"
done
dpkg-deb -f "$deb" Recommends | grep -qw qt6-wayland || fail "qt6-wayland is not recommended"
dpkg-deb -f "$deb" Suggests | grep -qw mosquitto || fail "mosquitto is not suggested"
unpacked=$OUT/unpacked
dpkg-deb -x "$deb" "$unpacked"
file "$unpacked/usr/bin/lovremina" | grep -q ', stripped' || fail "the binary is not stripped"
# Libraries only an optional feature needs are opened on first use, so start-up does not wait for them.
needed_at_start=$(objdump -p "$unpacked/usr/bin/lovremina" | awk '/NEEDED/ {print $2}')
for lazy in libproj libmosquitto libgdal; do
    if echo "$needed_at_start" | grep -q "^$lazy"; then fail "the binary loads $lazy at start"; fi
done
# The class's broker as installed: it writes its configuration with the ACL installed beside it.
broker="$unpacked/usr/bin/lovremina-class-broker"
[ -x "$broker" ] || fail "the package has no executable lovremina-class-broker"
"$broker" --dir "$OUT/broker" --port 18830 --tls /dev/null /dev/null --write-config ||
    fail "lovremina-class-broker cannot write its configuration"
cmp -s "$OUT/broker/acl" "$(dirname "$0")/../data/classroom/acl" || fail "the broker's ACL is not the shipped one"
grep -qx 'listener 18830 0.0.0.0' "$OUT/broker/mosquitto.conf" || fail "the broker's configuration has no listener"
grep -qx 'certfile /dev/null' "$OUT/broker/mosquitto.conf" || fail "--tls writes no certificate"
[ -s "$unpacked/usr/share/man/man1/lovremina-class-broker.1.gz" ] || fail "lovremina-class-broker has no manual page"
[ -s "$unpacked/usr/share/mime/packages/lovremina.xml" ] || fail "the package has no MIME type for exercise files"
xmllint --noout "$unpacked/usr/share/mime/packages/lovremina.xml" || fail "the MIME type is no well-formed XML"
# The manual page as man shows it in a UTF-8 locale: the Cyrillic words of --help are there, not
# question marks, and its keys are the README's.
page="$unpacked/usr/share/man/man1/lovremina.1.gz"
[ -s "$page" ] || fail "the package has no manual page"
LC_ALL=C.UTF-8 MANWIDTH=100 man --no-hyphenation --no-justification -l "$page" >"$OUT/man.txt" 2>"$OUT/man.err" ||
    fail "man cannot show the manual page: $(cat "$OUT/man.err")"
grep -q 'Скорость' "$OUT/man.txt" || fail "the manual page does not read «Скорость»: $(grep -m1 -F 'move between' "$OUT/man.txt")"
! zcat "$page" | grep -q '??' || fail "the manual page holds question marks for characters: $(zcat "$page" | grep -m1 -F '??')"
python3 "$(dirname "$0")/support/documented_keys.py" "$(dirname "$0")/../README.md" "$OUT/man.txt" "the manual page" ||
    fail "the manual page's keys are not the README's"
status=0
lintian --fail-on error "$deb" >"$OUT/lintian.txt" 2>&1 || status=$?
# lintian also says that it runs as root in CI; that is not about the package.
grep -v 'running with root privileges' "$OUT/lintian.txt" || true
[ "$status" = 0 ] || fail "lintian found errors"
echo "package: ok"
