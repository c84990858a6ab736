#!/usr/bin/env bash
# The command line of the built trainer: what each option prints first, where, and the exit status;
# that one file is taken and a second argument refused;
# and the one plain line, with status 1, wherever no display can be opened.
set -uo pipefail
BINARY=${1:?usage: $0 path/to/lovremina}
failed=0

# check NAME STREAM STATUS FIRST-LINE ENV... -- ARGS...
check() {
    local name=$1 stream=$2 status=$3 first=$4
    shift 4
    local envs=()
    while [ "$1" != -- ]; do envs+=("$1"); shift; done
    shift
    local out err code
    out=$(mktemp)
    err=$(mktemp)
    env "${envs[@]}" "$BINARY" "$@" >"$out" 2>"$err" </dev/null
    code=$?
    local got
    if [ "$stream" = out ]; then got=$(head -n1 "$out"); else got=$(head -n1 "$err"); fi
    if [ "$code" != "$status" ] || [ "$got" != "$first" ]; then
        echo "FAIL: $name: status $code, first line '$got' (wanted $status, '$first')" >&2
        failed=1
    fi
    # Help and version go to standard output alone; a refusal and the display message to standard error.
    if [ "$stream" = out ] && [ -s "$err" ]; then echo "FAIL: $name wrote to stderr" >&2; failed=1; fi
    if [ "$stream" = err ] && [ -s "$out" ]; then echo "FAIL: $name wrote to stdout" >&2; failed=1; fi
    if [ "$status" = 1 ] && [ "$(wc -l <"$err")" != 1 ]; then
        echo "FAIL: $name printed more than one line:" >&2
        cat "$err" >&2
        failed=1
    fi
    rm -f "$out" "$err"
}

usage='Usage: lovremina [OPTION | FILE]'
version='lovremina 1.0.0'
how='set DISPLAY to a running X server (DISPLAY=:0) or WAYLAND_DISPLAY to a Wayland compositor'
nodisplay="cannot open a display (neither DISPLAY nor WAYLAND_DISPLAY is set): $how"
nowhere=(-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)

check "--help" out 0 "$usage" "${nowhere[@]}" -- --help
check "-h" out 0 "$usage" "${nowhere[@]}" -- -h
check "--version" out 0 "$version" "${nowhere[@]}" -- --version
check "-v" out 0 "$version" "${nowhere[@]}" -- -v
check "unknown long option" err 2 "lovremina: unknown option '--frobnicate'" "${nowhere[@]}" -- --frobnicate
check "unknown short option" err 2 "lovremina: unknown option '-x'" "${nowhere[@]}" -- -x
# One file is taken, to open in the window; a second argument of any kind is refused.
check "a file, no display" err 1 "$nodisplay" "${nowhere[@]}" -- chart.lovremina
check "two files" err 2 "lovremina: unexpected argument 'b.lovremina'" "${nowhere[@]}" -- a.lovremina b.lovremina
check "a file and an option" err 2 "lovremina: unexpected argument '--help'" "${nowhere[@]}" -- a.lovremina --help
check "an empty file name" err 2 "lovremina: empty file name" "${nowhere[@]}" -- ""
check "help and more" err 2 "lovremina: unexpected argument 'extra'" "${nowhere[@]}" -- --help extra
check "no display at all" err 1 "$nodisplay" "${nowhere[@]}" --
check "a DISPLAY that points nowhere" err 1 "cannot open a display (DISPLAY=:4711): $how" "${nowhere[@]}" \
    DISPLAY=:4711 --
check "X asked for, none there" err 1 "$nodisplay" "${nowhere[@]}" QT_QPA_PLATFORM=xcb --
check "a Wayland desktop that is not there" err 1 "cannot open a display (WAYLAND_DISPLAY=wayland-4711): $how" \
    "${nowhere[@]}" WAYLAND_DISPLAY=wayland-4711 \
    XDG_RUNTIME_DIR=/tmp --
# A class's options are checked before anything starts; a password is never taken from the command line,
# and with no file and no terminal there is none.
url=mqtt://127.0.0.1:1/hydro-1
check "a class without a trainee" err 2 "lovremina: a trainee joins with --class URL and --trainee NAME" \
    "${nowhere[@]}" -- --class "$url"
check "a password on the command line" err 2 "lovremina: unknown option '--password'" "${nowhere[@]}" -- \
    --class "$url" --trainee a --password secret
check "a class that is no address" err 2 "lovremina: a class is named as mqtt://HOST[:PORT]/CLASS (mqtts:// over TLS)" \
    "${nowhere[@]}" -- --class http://h/c --trainee a
check "a trainee whose name is a topic" err 2 "lovremina: 'a/b' is no user name of a class (letters, digits, '-', '_', '.')" \
    "${nowhere[@]}" -- --class "$url" --trainee a/b
check "a class and no password" err 2 "lovremina: no password" "${nowhere[@]}" -- --class "$url" --trainee a
check "headless without an exercise" err 2 "lovremina: --headless runs the exercise of --replay FILE, and only it" \
    "${nowhere[@]}" -- --headless --class "$url" --trainee a
check "an instructor who is also a trainee" err 2 "lovremina: --instructor takes --user and --password-file only" \
    "${nowhere[@]}" -- --instructor "$url" --trainee a
password=$(mktemp)
echo secret >"$password"
check "a headless exercise that is not there" err 1 "lovremina: /nonexistent.lovremina: нет такого файла" \
    "${nowhere[@]}" -- --headless --replay /nonexistent.lovremina --class "$url" --trainee a --password-file "$password"
rm -f "$password"
# The usage follows the refusal.
grep -qxF "$usage" <("$BINARY" --frobnicate 2>&1) || { echo "FAIL: no usage after a refusal" >&2; failed=1; }

# The hint to use ./run belongs to ./run; the installed program has none.
if env "${nowhere[@]}" "$BINARY" 2>&1 </dev/null | grep -qF './run'; then
    echo "FAIL: the installed program names ./run" >&2
    failed=1
fi

[ "$failed" = 0 ] && echo "command line: ok"
exit "$failed"
