#!/usr/bin/env bash
# The built trainer opens its window: title, size, both bars, both tabs, and the ship marker.
source "$(dirname "$0")/common.sh"
start_trainer
shot start

[ "$WIN_W" = 525 ] && [ "$WIN_H" = 530 ] || fail "client area is ${WIN_W}x${WIN_H}, not 525x530"
[ "$(xdotool getwindowname "$WINDOW")" = "Ловремина" ] || fail "title"

# The marker at chart (96, 360): its box centre (108.5, 392.5) shows at client y + 115.
[ "$(pixel start 108 507)" = e0e0e0 ] || fail "marker fill is $(pixel start 108 507)"
[ "$(marker_top start)" -ge 474 ] && [ "$(marker_top start)" -le 476 ] || fail "marker top at $(marker_top start)"

# Texts in the caption bar, the control bar and both tab headers.
for box in "0 0 81 41 Ход" "81 0 96 41 Скорость" "177 0 64 41 Курс" "241 0 40 41 Галс" \
           "281 0 72 41 Конец-галса" "277 41 48 48 ОМС" "0 89 69 26 Кордела" "69 89 98 26 Калька-глубин"; do
    set -- $box
    [ "$(dark_count start "$1" "$2" "$3" "$4")" -gt 10 ] || fail "nothing drawn for $5"
done
echo "window opens: ok"
