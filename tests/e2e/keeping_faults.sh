#!/usr/bin/env bash
# Keeping that never loses a file, on the built trainer with Qt's own dialogs: a save and a print to a
# file over files on a disk that is really full, a name typed without its suffix beside a file that
# has it (the sheet and the exercise), a named pipe, a symbolic link and /proc at the path. Each ends
# with the old file as it was, nothing beside it, and a box or a question; the trainer answers
# throughout. (What each box says is checked in KeepingFaultsTest, which reads the boxes' texts; here
# they are seen to open.)
#
# Every step works in the trainer's home, where its dialogs open, and types a short name (type_text).
source "$(dirname "$0")/common.sh"

home="$OUT/home"
mkdir -p "$home"
if mountpoint -q "$home"; then umount "$home"; fi
rm -rf "${home:?}"/*
# A full disk: the home is a tmpfs of 64 KiB, where one can be mounted (as root). What the desktop
# keeps for a program goes elsewhere.
mounted=0
if mount -t tmpfs -o size=64k tmpfs "$home" 2>/dev/null; then
    mounted=1
fi
TRAINER_ENV=(HOME="$home" XDG_CACHE_HOME="$OUT/cache" XDG_CONFIG_HOME="$OUT/config" XDG_DATA_HOME="$OUT/data")
start_trainer
trap 'kill $APP_PID $XVFB_PID 2>/dev/null || true; wait $APP_PID $XVFB_PID 2>/dev/null || true
      if mountpoint -q "$home"; then umount "$home"; fi' EXIT

# Something to save: two fixes on a run.
click 39 65 # "Ход" on
sleep 1.2
click 301 65 # "ОМС"
sleep 1.2
click 301 65
click 39 65 # stopped

# files: the home's entries, in one line.
files() { ls -A "$home" | LC_ALL=C sort | tr '\n' ' '; }

# save_exercise_as NAME: Ctrl+Shift+S and NAME typed into Qt's save dialog.
save_exercise_as() {
    focus_trainer
    xdotool key ctrl+shift+s
    wait_window 'Сохранить упражнение' >/dev/null
    sleep 0.5
    xdotool key ctrl+a
    type_text "$1"
    sleep 0.5
    xdotool key Return
}

# 1. The full disk, with 4 KiB free: a save over a file, and "Print to File (PDF)" over the file the
# print dialog offers, Ловремина.pdf in the home.
if [ "$mounted" = 1 ]; then
    head -c 24000 /dev/urandom | base64 >"$home/карта.svg"
    cp "$home/карта.svg" "$OUT/old.svg"
    head -c 6000 /dev/urandom | base64 >"$home/Ловремина.pdf"
    cp "$home/Ловремина.pdf" "$OUT/old.pdf"
    cat /dev/zero >"$home/filler" 2>/dev/null || true
    truncate -s -4K "$home/filler"
    save_as "карта.svg"
    answer '^Ловремина$' "$YES" "full disk" # replace it
    answer '^Error$' Return "full disk"
    cmp -s "$home/карта.svg" "$OUT/old.svg" || fail "full disk: the old file was changed"
    focus_trainer
    xdotool key ctrl+p
    wait_window '^Обучаемый$' >/dev/null
    sleep 0.3
    xdotool key Return
    wait_window '^Печать$' >/dev/null
    sleep 0.5
    xdotool key Return                                                # «Печать»
    answer '^Печать$' "$YES" "print to a file on a full disk" # Qt's «overwrite?»
    answer '^Error$' Return "print to a file on a full disk"
    cmp -s "$home/Ловремина.pdf" "$OUT/old.pdf" || fail "print to a file on a full disk: the old file was changed"
    [ "$(files)" = "filler Ловремина.pdf карта.svg " ] || fail "full disk: left beside the old files: $(files)"
    rm "$home/filler" "$home/Ловремина.pdf" "$home/карта.svg"
    echo "full disk: the old files kept (a save and a print to a file), a box shown for each"
else
    echo "full disk: no tmpfs can be mounted here (not root); KeepingFaultsTest covers it with a file size limit"
fi

# 2. A name typed without its suffix, beside the file that has it: the trainer asks before writing
# отчёт.pdf, and "no" leaves it.
printf 'старый PDF\n' >"$home/отчёт.pdf"
save_as "отчёт"
answer '^Ловремина$' Return "suffix" # «Нет», the question's default
sleep 1
[ "$(cat "$home/отчёт.pdf")" = "старый PDF" ] || fail "suffix: отчёт.pdf was replaced"
[ "$(files)" = "отчёт.pdf " ] || fail "suffix: left beside it: $(files)"
rm "$home/отчёт.pdf"
echo "suffix: asked before replacing отчёт.pdf; nothing written"

# 3. The exercise itself, saved under a name typed without its suffix beside the file that has it:
# asked about упражнение.lovremina like the sheet; "no" leaves it, "yes" replaces it.
printf 'старое упражнение\n' >"$home/упражнение.lovremina"
save_exercise_as "упражнение"
answer '^Ловремина$' Return "exercise suffix" # «Нет»
sleep 1
[ "$(cat "$home/упражнение.lovremina")" = "старое упражнение" ] || fail "exercise suffix: replaced after «Нет»"
[ "$(files)" = "упражнение.lovremina " ] || fail "exercise suffix: left beside it: $(files)"
save_exercise_as "упражнение"
answer '^Ловремина$' "$YES" "exercise suffix"
for _ in $(seq 50); do
    grep -q '"lovremina-exercise"' "$home/упражнение.lovremina" && break
    sleep 0.1
done
grep -q '"lovremina-exercise"' "$home/упражнение.lovremina" || fail "exercise suffix: not replaced after «Да»"
[ "$(files)" = "упражнение.lovremina " ] || fail "exercise suffix: left beside it: $(files)"
rm "$home/упражнение.lovremina"
echo "exercise suffix: asked before replacing упражнение.lovremina; «Нет» kept it, «Да» replaced it"

# 4. A named pipe at the path is refused, and stays a pipe.
mkfifo "$home/канал.svg"
save_as "канал.svg"
answer '^Error$' Return "pipe"
[ -p "$home/канал.svg" ] || fail "pipe: it was replaced"
[ "$(files)" = "канал.svg " ] || fail "pipe: left beside it: $(files)"
rm "$home/канал.svg"
echo "pipe: refused with a box"

# 5. A symbolic link at the path is refused; the link and the file it points to stay as they were.
printf 'старая карта\n' >"$home/цель.svg"
chmod 640 "$home/цель.svg"
ln -s цель.svg "$home/ссылка.svg"
save_as "ссылка.svg"
answer '^Error$' Return "link"
[ -L "$home/ссылка.svg" ] || fail "link: the link was replaced"
[ "$(cat "$home/цель.svg")" = "старая карта" ] || fail "link: the file it points to was changed"
[ "$(stat -c %a "$home/цель.svg")" = 640 ] || fail "link: the file it points to changed its mode"
[ "$(files)" = "ссылка.svg цель.svg " ] || fail "link: left beside it: $(files)"
echo "link: refused with a box"

# 6. A save into /proc fails with a box, and the next save dialog opens and answers: one that opened
# in /proc read /proc/kmsg and hung for good. Typing the path lists /proc in the field's completions,
# which hung the same way.
save_as "/proc/карта.svg"
answer '^Error$' Return "/proc"
focus_trainer
xdotool key ctrl+s
wait_window '^Обучаемый$' >/dev/null
sleep 0.3
xdotool key Return
answer 'Сохранить' Escape "/proc"
echo "/proc: refused with a box; the next dialog opened and closed"

kill -0 "$APP_PID" 2>/dev/null || fail "the trainer ended"
echo "keeping faults: ok"
