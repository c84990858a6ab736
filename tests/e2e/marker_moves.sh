#!/usr/bin/env bash
# Turning the switch on starts the vessel: every observed step of the marker is a whole number of
# 10-unit ticks straight up the chart, however many ticks fell between two screenshots.
source "$(dirname "$0")/common.sh"
start_trainer
shot before
start=$(marker_top before)
click 39 65

previous=$start
steps=0
for i in $(seq 60); do
    sleep 0.25
    shot "tick$i"
    now=$(marker_top "tick$i")
    moved=$((previous - now))
    [ "$moved" -ge 0 ] || fail "the marker went down by $((-moved))"
    [ $((moved % 10)) -eq 0 ] || fail "a step of $moved units"
    steps=$((steps + moved / 10))
    previous=$now
    [ "$steps" -ge 3 ] && break
done
[ "$steps" -ge 3 ] || fail "the marker moved only $steps ticks"
echo "marker moves: ok ($steps ticks of 10 units, from client y $start to $previous)"
