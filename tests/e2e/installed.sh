#!/usr/bin/env bash
# The install tree as a package lays it out, in a temporary root: the desktop entry and the AppStream
# metadata pass their validators, the exercise file's MIME type builds into a database, the icon and
# the manual page are there, and the installed trainer opens its window with its icon and its desktop
# file name.
BUILD=${1:?usage: $0 build-dir output-dir}
OUT=${2:?usage: $0 build-dir output-dir}
root=$(mktemp -d)
source "$(dirname "$0")/common.sh" "$root/usr/bin/lovremina" "$OUT"
trap 'rm -rf "$root"' EXIT

DESTDIR=$root cmake --install "$BUILD" --prefix /usr >/dev/null || fail "cmake --install"
share=$root/usr/share
desktop-file-validate "$share/applications/lovremina.desktop" || fail "desktop-file-validate"
grep -qx 'Exec=lovremina %f' "$share/applications/lovremina.desktop" || fail "the desktop entry passes no file"
grep -qx 'MimeType=application/x-lovremina-exercise;' "$share/applications/lovremina.desktop" ||
    fail "the desktop entry names no exercise file type"
# The exercise file's type goes into a MIME database as the desktop's trigger would build it, and a
# saved exercise is known by its name.
update-mime-database "$share/mime" || fail "update-mime-database"
grep -q '^50:application/x-lovremina-exercise:\*\.lovremina$' "$share/mime/globs2" ||
    fail "*.lovremina is not an exercise file: $(grep lovremina "$share/mime/globs2")"
[ -s "$share/mime/application/x-lovremina-exercise.xml" ] || fail "no MIME type for the exercise file"
appstreamcli validate --no-net "$share/metainfo/org.example.lovremina.metainfo.xml" || fail "appstreamcli validate"
for size in 16 24 32 48 64 128 256; do
    identify -format '%wx%h' "$share/icons/hicolor/${size}x${size}/apps/lovremina.png" | grep -qx "${size}x${size}" ||
        fail "no ${size}x${size} icon"
done
[ -s "$share/icons/hicolor/scalable/apps/lovremina.svg" ] || fail "no scalable icon"
zcat "$share/man/man1/lovremina.1.gz" | grep -q '^\.TH LOVREMINA "1"' || fail "no manual page"
[ -s "$share/doc/lovremina/copyright" ] || fail "no copyright"

start_trainer
trap 'kill $APP_PID $XVFB_PID 2>/dev/null || true; wait $APP_PID $XVFB_PID 2>/dev/null || true; rm -rf "$root"' EXIT
# Here-strings, not pipes: grep -q stops reading at the first match, and under pipefail the echo that
# feeds it a large property would then fail on the closed pipe.
# The icon is set just after the window's first frame.
for _ in $(seq 50); do
    icon=$(xprop -id "$WINDOW" _NET_WM_ICON)
    grep -q 'Icon (128 x 128)' <<<"$icon" && break
    sleep 0.1
done
grep -q 'Icon (128 x 128)' <<<"$icon" || fail "no 128x128 window icon: $(grep -o 'Icon ([0-9 x]*)' <<<"$icon" | tr '\n' ' ')"
grep -q 'Icon (16 x 16)' <<<"$icon" || fail "no 16x16 window icon: $(grep -o 'Icon ([0-9 x]*)' <<<"$icon" | tr '\n' ' ')"
# Docks match the window to lovremina.desktop by its class.
xprop -id "$WINDOW" WM_CLASS | grep -q '"lovremina"' || fail "WM_CLASS: $(xprop -id "$WINDOW" WM_CLASS)"
echo "installed: ok"
