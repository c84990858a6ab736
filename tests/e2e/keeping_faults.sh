#!/usr/bin/env bash
# Keeping that never loses a file, on the built trainer with Qt's own dialogs: a save over a file on a
# disk that is really full, a name typed without its suffix beside a file that has it, a named pipe, a
# symbolic link and /proc at the path. Each ends with the old file as it was, nothing beside it, and
# a box; the trainer answers throughout. (What each box says is checked in KeepingFaultsTest, which
# reads the boxes' texts; here they are seen to open.)
source "$(dirname "$0")/common.sh"

full="$OUT/full"
mkdir -p "$full"
if mountpoint -q "$full"; then umount "$full"; fi
rm -rf "${full:?}"/* "$OUT/plain" "$OUT/odd"
mkdir -p "$OUT/plain" "$OUT/odd"

# A full disk: a tmpfs of 64 KiB, where one can be mounted (as root). It is the trainer's home, where
# the print dialog's "Print to File (PDF)" offers to write (typing a path into that field races its
# list of completions); what the desktop keeps for a program goes elsewhere.
if mount -t tmpfs -o size=64k tmpfs "$full" 2>/dev/null; then
    mounted=1
    TRAINER_ENV=(HOME="$full" XDG_CACHE_HOME="$OUT/cache" XDG_CONFIG_HOME="$OUT/config" XDG_DATA_HOME="$OUT/data")
else
    mounted=0
fi
start_trainer
trap 'kill $APP_PID $XVFB_PID 2>/dev/null || true; wait $APP_PID $XVFB_PID 2>/dev/null || true
      if mountpoint -q "$full"; then umount "$full"; fi' EXIT

# Something to save: two fixes on a run.
click 39 65 # "Ход" on
sleep 1.2
click 301 65 # "ОМС"
sleep 1.2
click 301 65
click 39 65 # stopped

# A visible window titled TITLE other than the trainer's own: a question carries the window's title.
box() {
    local found=""
    for _ in $(seq 100); do
        found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | grep -vx "$WINDOW" | head -n1 || true)
        [ -n "$found" ] && break
        sleep 0.1
    done
    if [ -z "$found" ]; then
        import -window root "$OUT/no-box.png" 2>/dev/null || true
        fail "$2: no box titled $1 opened (the screen: $OUT/no-box.png)"
    fi
}

# answer TITLE KEY WHAT: the box titled TITLE opens, takes KEY and closes.
answer() {
    box "$1" "$3"
    sleep 0.3
    xdotool key "$2"
    for _ in $(seq 50); do
        xdotool search --onlyvisible --name "$1" 2>/dev/null | grep -qvx "$WINDOW" || return 0
        sleep 0.1
    done
    import -window root "$OUT/stayed.png" 2>/dev/null || true
    fail "$3: the box titled $1 stayed open (the screen: $OUT/stayed.png)"
}

# There is no window manager to give the trainer's window the keyboard back once a box has closed.
focus_trainer() {
    xdotool windowfocus "$WINDOW"
    sleep 0.3
}

# save_as PATH: Ctrl+S, the trainee's name as offered, and PATH typed into Qt's save dialog.
save_as() {
    focus_trainer
    xdotool key ctrl+s
    wait_window '^Обучаемый$' >/dev/null
    sleep 0.3
    xdotool key Return
    wait_window 'Сохранить' >/dev/null
    sleep 0.5
    xdotool key ctrl+a
    xdotool type --delay 20 "$1"
    sleep 0.3
    xdotool key Return
}

# 1. The full disk, with 4 KiB free.
if [ "$mounted" = 1 ]; then
    head -c 24000 /dev/urandom | base64 >"$full/карта.svg"
    cp "$full/карта.svg" "$OUT/old.svg"
    head -c 6000 /dev/urandom | base64 >"$full/Ловремина.pdf"
    cp "$full/Ловремина.pdf" "$OUT/old.pdf"
    cat /dev/zero >"$full/filler" 2>/dev/null || true
    truncate -s -4K "$full/filler"
    save_as "$full/карта.svg"
    answer '^Ловремина$' alt+Cyrillic_de "full disk" # «Да»: replace it
    answer '^Error$' Return "full disk"
    cmp -s "$full/карта.svg" "$OUT/old.svg" || fail "full disk: the old file was changed"
    # "Print to File (PDF)" in Qt's print dialog, over a file on the same disk.
    focus_trainer
    xdotool key ctrl+p
    wait_window '^Обучаемый$' >/dev/null
    sleep 0.3
    xdotool key Return
    wait_window '^Печать$' >/dev/null
    sleep 0.5
    xdotool key Return # «Печать», to the file offered: Ловремина.pdf in the home
    answer '^Печать$' alt+Cyrillic_de "print to a file on a full disk" # Qt's «overwrite?»: yes
    answer '^Error$' Return "print to a file on a full disk"
    cmp -s "$full/Ловремина.pdf" "$OUT/old.pdf" || fail "print to a file on a full disk: the old file was changed"
    [ "$(ls -A "$full" | LC_ALL=C sort | tr '\n' ' ')" = "filler Ловремина.pdf карта.svg " ] ||
        fail "full disk: left beside the old files: $(ls -A "$full")"
    echo "full disk: the old files kept (a save and a print to a file), a box shown for each"
else
    echo "full disk: no tmpfs can be mounted here (not root); KeepingFaultsTest covers it with a file size limit"
fi

# 2. A name typed without its suffix, beside the file that has it: the trainer asks before writing
# карта.pdf, and "no" leaves it.
printf 'старый PDF\n' >"$OUT/plain/карта.pdf"
save_as "$OUT/plain/карта"
answer '^Ловремина$' Return "suffix" # «Нет», the question's default
sleep 1
[ "$(cat "$OUT/plain/карта.pdf")" = "старый PDF" ] || fail "suffix: карта.pdf was replaced"
[ "$(ls -A "$OUT/plain")" = "карта.pdf" ] || fail "suffix: left beside it: $(ls -A "$OUT/plain")"
echo "suffix: asked before replacing карта.pdf; nothing written"

# 3. A named pipe at the path is refused, and stays a pipe.
mkfifo "$OUT/odd/канал.svg"
save_as "$OUT/odd/канал.svg"
answer '^Error$' Return "pipe"
[ -p "$OUT/odd/канал.svg" ] || fail "pipe: it was replaced"
echo "pipe: refused with a box"

# 4. A symbolic link at the path is refused; the link and the file it points to stay as they were.
printf 'старая карта\n' >"$OUT/odd/цель.svg"
chmod 640 "$OUT/odd/цель.svg"
ln -s цель.svg "$OUT/odd/ссылка.svg"
save_as "$OUT/odd/ссылка.svg"
answer '^Error$' Return "link"
[ -L "$OUT/odd/ссылка.svg" ] || fail "link: the link was replaced"
[ "$(cat "$OUT/odd/цель.svg")" = "старая карта" ] || fail "link: the file it points to was changed"
[ "$(stat -c %a "$OUT/odd/цель.svg")" = 640 ] || fail "link: the file it points to changed its mode"
[ "$(ls -A "$OUT/odd" | LC_ALL=C sort | tr '\n' ' ')" = "канал.svg ссылка.svg цель.svg " ] ||
    fail "link: left beside it: $(ls -A "$OUT/odd")"
echo "link: refused with a box"

# 5. A save into /proc fails with a box, and the next save dialog opens and answers: one that opened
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
