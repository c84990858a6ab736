#!/usr/bin/env bash
# The overview on the built trainer: Ctrl+M opens a window "Обзор" beside the main one, and it shows the
# vessel moving while the exercise runs, long after the vessel has left the main window's chart.
source "$(dirname "$0")/common.sh"
start_trainer

# overview_shot NAME: the overview window as a PNG.
overview_shot() {
    eval "$(xdotool getwindowgeometry --shell "$OVERVIEW")"
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$OUT/$1.png"
}

[ -z "$(xdotool search --name '^Обзор$' 2>/dev/null || true)" ] || fail "an overview is open before it was asked for"
click 39 65  # "Ход" on, up the sheet at speed 10: off the main window's chart in under a minute
click 301 65 # "ОМС": fix 1
xdotool key ctrl+m
OVERVIEW=""
for _ in $(seq 100); do
    OVERVIEW=$(xdotool search --name '^Обзор$' 2>/dev/null | head -n1 || true)
    [ -n "$OVERVIEW" ] && break
    sleep 0.05
done
[ -n "$OVERVIEW" ] || fail "Ctrl+M opened no window titled Обзор"
sleep 1
overview_shot first
[ "$(convert "$OUT/first.png" -fill black -opaque '#4090e0' -fill white +opaque black -negate \
    -format '%[fx:int(mean*w*h+0.5)]' info:)" -gt 50 ] || fail "the overview shows no vessel"
sleep 2.5
overview_shot later
changed=$(compare -metric AE "$OUT/first.png" "$OUT/later.png" null: 2>&1 || true)
[ "$changed" -gt 50 ] || fail "the overview did not change while the vessel ran ($changed pixels)"
echo "overview: ok ($changed pixels changed in 2.5 s)"
