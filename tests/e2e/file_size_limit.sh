#!/usr/bin/env bash
# A save past the file size limit (ulimit -f), on the built trainer: the system refuses the write that
# would grow the file past it, rather than ending the trainer with SIGXFSZ; the box says why, the old
# file stays as it was with nothing beside it, and the exercise goes on, a save within the limit
# included.
source "$(dirname "$0")/common.sh"

home="$OUT/home"
rm -rf "$home"
mkdir -p "$home"
TRAINER_ENV=(HOME="$home" XDG_CACHE_HOME="$OUT/cache" XDG_CONFIG_HOME="$OUT/config" XDG_DATA_HOME="$OUT/data")
# The trainer alone runs under the limit, and with the signal's default action: a shell or a CI runner
# that ignores SIGXFSZ hands that on to what it starts, which would hide a trainer that does not.
limit=$((64 * 1024))
TRAINER_PREFIX=(env --default-signal=XFSZ prlimit --fsize="$limit" --)
files() { ls -A "$home" | LC_ALL=C sort | tr '\n' ' '; }

start_trainer
click 301 65 # "ОМС"
sleep 0.5

# The sheet as PNG runs past the limit.
printf 'the old sheet\n' >"$home/sheet.png"
save_as "sheet.png"
answer '^Ловремина$' "$YES" "past the limit" # replace it
answer '^Error$' Return "past the limit"
kill -0 "$APP_PID" 2>/dev/null || fail "past the limit: the trainer ended"
[ "$(cat "$home/sheet.png")" = "the old sheet" ] || fail "past the limit: sheet.png was changed"
[ "$(files)" = "sheet.png " ] || fail "past the limit: left beside it: $(files)"
echo "past the limit: refused with a box; sheet.png as it was, nothing beside it"

# The exercise goes on: another fix, and the exercise saved, well within the limit.
focus_trainer
click 301 65 # "ОМС"
sleep 0.5
focus_trainer
xdotool key ctrl+shift+s
wait_window 'Сохранить упражнение' >/dev/null
sleep 0.5
xdotool key ctrl+a
type_text "run.lovremina"
sleep 0.3
xdotool key Return
for _ in $(seq 50); do
    [ -s "$home/run.lovremina" ] && break
    sleep 0.1
done
fixes=$(python3 -c 'import json, sys; print(sum(e[0] == "fix" for e in json.load(open(sys.argv[1]))["events"]))' \
    "$home/run.lovremina") || fail "within the limit: no exercise file was saved (the home: $(files))"
[ "$fixes" = 2 ] || fail "within the limit: the exercise saved holds $fixes fixes, not 2"
kill -0 "$APP_PID" 2>/dev/null || fail "the trainer ended"
echo "within the limit: the exercise went on and was saved"
echo "file size limit: ok"
