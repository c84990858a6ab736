#!/usr/bin/env bash
# The trainer on a dark GNOME desktop: the real GTK 3 platform theme with dark Adwaita, chosen once by
# name and once as a GNOME session would. Every text the trainee reads stands out from what lies
# behind it by at least 4.5 : 1, on screen and in a PDF saved there; and the first key pressed goes to
# the switch, so Space starts the vessel and ends no line.
set -euo pipefail
BINARY=${1:?usage: $0 path/to/lovremina output-dir}
OUT_ALL=${2:?usage: $0 path/to/lovremina output-dir}
CONTRAST="$(dirname "$0")/contrast.py"

# at_least RATIO LINES: every line's ratio is RATIO or more, with some text behind it.
at_least() {
    local wanted=$1 lines=$2 bad
    bad=$(awk -v w="$wanted" '$1 < w || $2 < 3' <<<"$lines")
    [ -z "$bad" ] || fail "texts below $wanted : 1 (ratio, text pixels, where):"$'\n'"$bad"
}

run_desktop() {
    local name=$1
    shift
    (
        TRAINER_ENV=("$@")
        source "$(dirname "$0")/common.sh" "$BINARY" "$OUT_ALL/$name"
        start_trainer
        shot start
        xdotool key space # the first key of the exercise: "Ход" has the focus
        sleep 0.3
        shot spaced
        local line_before line_after
        line_before=$(convert "$OUT/start.png" -crop 31x42+244+44 +repage ppm:- | md5sum)
        line_after=$(convert "$OUT/spaced.png" -crop 31x42+244+44 +repage ppm:- | md5sum)
        [ "$line_before" = "$line_after" ] || fail "Space changed the line field"
        local top0 top
        top0=$(marker_top start)
        for _ in $(seq 100); do
            sleep 0.2
            shot wait
            top=$(marker_top wait)
            [ $((top0 - top)) -ge 50 ] && break
        done
        [ $((top0 - top)) -ge 50 ] || fail "the vessel did not run after Space ($top0 to $top)"
        click 39 65 # stop, so the fix lands where the marker is now
        sleep 1.2
        shot stopped
        top=$(marker_top stopped)
        click 301 65 # "ОМС"
        sleep 0.3
        shot chart
        # The marker's box top is client y $top; the fix number stands 42.5 below it, right of the fix
        # mark, the line's caption 15 further down, right of the marker.
        local boxes=(2 2 77 37  83 2 92 37  179 2 60 37  243 2 36 37  283 3 68 35
                     279 44 44 42  82 56 40 18  246 56 26 18  2 92 65 21  72 92 93 21
                     130 $((top + 43)) 24 17  122 $((top + 58)) 40 17)
        local chart
        chart=$(python3 "$CONTRAST" png "$OUT/chart.png" "${boxes[@]}")
        echo "$chart" >"$OUT/chart-contrast.txt"
        at_least 4.5 "$chart"
        click 118 102 # the depth tracing
        sleep 0.5
        shot tracing
        local tracing
        tracing=$(python3 "$CONTRAST" png "$OUT/tracing.png" 105 "$top" 20 17)
        at_least 4.5 "$tracing"

        # A PDF saved on this desktop, through the save dialog.
        local pdf="$OUT/sheet.pdf"
        rm -f "$pdf"
        xdotool key ctrl+s
        # The trainee's name is asked first; none is given.
        wait_window '^Обучаемый$' >/dev/null
        sleep 0.3
        xdotool key Return
        local dialog
        dialog=$(wait_window 'Сохранить')
        sleep 0.5
        xdotool key --window "$dialog" ctrl+a
        xdotool type --delay 20 "$pdf"
        xdotool key Return
        for _ in $(seq 100); do [ -s "$pdf" ] && break; sleep 0.1; done
        [ -s "$pdf" ] || fail "no PDF was saved"
        sleep 0.5
        local words
        words=$(python3 "$CONTRAST" pdf "$pdf")
        echo "$words" >"$OUT/pdf-contrast.txt"
        grep -q 'word г=' <<<"$words" || fail "the PDF has no line caption"
        at_least 4.5 "$words"
        echo "$name: ok (least on screen $(sort -n <<<"$chart" | head -n1 | cut -d' ' -f1) : 1, in the PDF $(sort -n <<<"$words" | head -n1 | cut -d' ' -f1) : 1)"
    )
}

run_desktop gtk3-theme QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark
run_desktop gnome-session XDG_CURRENT_DESKTOP=GNOME GTK_THEME=Adwaita:dark
