#!/usr/bin/env bash
# The exercise a trainee runs: switch on, let the vessel move, take fixes, end the line, then read
# the depths on the second tab. Everything is checked on screenshots.
source "$(dirname "$0")/common.sh"
start_trainer

# Waits until the marker has moved at least $1 more ticks; prints where it is.
wait_ticks() {
    local from now
    shot wait
    from=$(marker_top wait)
    for _ in $(seq 80); do
        sleep 0.2
        shot wait
        now=$(marker_top wait)
        [ $((from - now)) -ge $((10 * $1)) ] && break
    done
    [ $((from - now)) -ge $((10 * $1)) ] || fail "the marker did not move $1 ticks"
}

click 39 65            # "Ход" on
wait_ticks 1
click 301 65           # "ОМС": fix 1
wait_ticks 4           # long enough for an automatic sounding too
click 301 65           # "ОМС": fix 2, with the track back to fix 1
sleep 0.3
shot chart
click 317 20           # "Конец галса"
click 39 65            # stop the vessel
sleep 0.3
shot ended

# The line-number field changed from "1" to "2" and nothing else in the control bar did.
# compare prints the number of differing pixels and exits 1 when there are any; 2 is an error.
convert "$OUT/chart.png" -crop 35x48+242+41 +repage "$OUT/field-before.png"
convert "$OUT/ended.png" -crop 35x48+242+41 +repage "$OUT/field-after.png"
status=0
changed=$(compare -metric AE "$OUT/field-before.png" "$OUT/field-after.png" null: 2>&1) || status=$?
[ "$status" -le 1 ] || fail "compare failed: $changed"
[[ "$changed" =~ ^[0-9]+$ ]] || fail "compare printed no pixel count: $changed"
[ "$changed" -gt 0 ] || fail "the line number did not change"

# On the chart: two fix marks in the marker's column (centre x 118.5), their numbers and the caption
# to the right, and a track between them. Fix marks are the only light-grey discs right of x 121.
marks=$(convert "$OUT/chart.png" -crop "4x415+122+115" +repage -fill black -opaque '#e0e0e0' -colorspace Gray \
    -threshold 50% -negate -format '%[fx:int(mean*w*h+0.5)]' info:)
[ "$marks" -gt 20 ] || fail "no fix marks on the chart ($marks)"
[ "$(dark_count chart 128 115 60 415)" -gt 20 ] || fail "no fix numbers or caption on the chart"

# The tracing has no depths on the first tab; the second tab shows them, each where the marker's
# box corner stood, 10 units right: in the column x 106 .. 126 of the window.
click 118 102
sleep 0.5
shot tracing
depths=$(dark_count tracing 100 115 60 415)
[ "$depths" -gt 20 ] || fail "no depths on the tracing ($depths dark pixels)"
[ "$(dark_count tracing 200 230 200 150)" -lt 5 ] || fail "the tracing shows something in the middle of the sheet"
[ "$(pixel tracing 108 507)" != e0e0e0 ] || fail "the marker shows on the tracing tab"
echo "typical run: ok ($depths dark pixels of depths)"
