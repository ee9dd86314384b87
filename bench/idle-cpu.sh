#!/bin/sh
# CPU the app spends resting on the main list: it starts against its built-in stand-in, gets
# SETTLE seconds to sign in and show the list, then its user + system time is read over the next
# SPAN seconds. Headless by default; --window runs it in a window under Xvfb, signed in beforehand.
#   bench/idle-cpu.sh [--window] [BINARY]    (default build/ci/halvane)
set -eu
mode=headless
if [ "${1:-}" = "--window" ]; then mode=window; shift; fi
binary=${1:-build/ci/halvane}
SETTLE=${SETTLE:-6}
SPAN=${SPAN:-20}
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT

if [ "$mode" = window ]; then
    # A window signs in through the web page; a short headless run signs in on its own first.
    "$binary" --headless --data-dir "$data" --seconds 8 >/dev/null 2>&1
    xvfb-run -a -s "-screen 0 1280x1024x24" "$binary" --data-dir "$data" --seconds $((SETTLE + SPAN + 5)) >/dev/null 2>&1 &
    sleep 1
    pid=$(pgrep -n -f "$binary --data-dir $data" || true)
else
    "$binary" --headless --data-dir "$data" --seconds $((SETTLE + SPAN + 5)) >/dev/null 2>&1 &
    pid=$!
fi
[ -n "$pid" ] || { echo "the app did not start" >&2; exit 1; }

ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
sleep "$SETTLE"
start=$(ticks)
sleep "$SPAN"
end=$(ticks)
hz=$(getconf CLK_TCK)
echo "$mode idle on the main list: $(echo "$start $end $hz $SPAN" | awk '{ printf "%.1f", ($2 - $1) / $3 / $4 * 100 }') % of a core over $SPAN s"
wait 2>/dev/null || true
