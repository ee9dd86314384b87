#!/usr/bin/env bash
# Signs in as a new desktop user would: the app in a real window under Xvfb, the real WebKit page
# over it, typed into with synthetic X input (xdotool), with openbox or without any window manager.
# Checks that the page lies exactly over the stage above the "Back to Halvane" bar, follows the
# window when it moves, closes after the consent, and that both the window and the app's own
# screenshot show the strips afterwards.
#
#   sign-in-window.sh APP WM SIZE [SHOTS]
#     APP    the halvane binary
#     WM     openbox or none
#     SIZE   the stage, e.g. 540x960
#     SHOTS  a folder to keep X screenshots of the page over the app and of the app after signing in
#
# Exits 77 (skipped) when Xvfb, xdotool, xwininfo, ImageMagick or openbox is missing.
set -euo pipefail

app=$1 wm=$2 size=$3 shots=${4:-}
width=${size%x*} height=${size#*x}

skip() { echo "SKIPPED: $*"; exit 77; }
for tool in Xvfb xdotool xwininfo xprop; do command -v "$tool" >/dev/null || skip "$tool is not installed"; done
# ImageMagick's own convert (another one may stand earlier on the PATH).
convert=
for candidate in /usr/bin/convert-im6.q16 /usr/bin/convert; do [ -x "$candidate" ] && convert=$candidate && break; done
[ -n "$convert" ] || skip "ImageMagick is not installed"
import=${convert/convert/import}
[ -x "$import" ] || skip "ImageMagick's import is not installed"
[ "$wm" = none ] || command -v "$wm" >/dev/null || skip "$wm is not installed"

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# A command that fails where no check expected it still says which one.
trap 'echo "FAIL ($wm, $size): line $LINENO: $BASH_COMMAND" >&2' ERR
fail() {
  echo "FAIL ($wm, $size): $*" >&2
  [ -f "$work/app.log" ] && tail -20 "$work/app.log" >&2
  exit 1
}
# Polls a command every 0.1 s for up to $1 seconds.
until_true() {
  local limit=$1; shift
  local deadline=$((SECONDS + limit))
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}

# A screen with room for the window and for moving it.
screen_width=$((width + 400)) screen_height=$((height + 200))
Xvfb -displayfd 3 -screen 0 "${screen_width}x${screen_height}x24" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
until_true 20 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -1 "$work/display")"
# The test presets keep SDL off any display; this test wants a real window.
export SDL_VIDEODRIVER=x11
until_true 20 xprop -root >/dev/null 2>&1 || fail "Xvfb does not answer"

if [ "$wm" != none ]; then
  wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
  # A window manager that gave up at once (seen on a loaded machine) is started once more.
  for attempt in 1 2; do
    "$wm" >>"$work/wm.log" 2>&1 &
    pids+=($!)
    until_true 30 wm_ready && break
    [ "$attempt" = 2 ] && { tail -5 "$work/wm.log" >&2; fail "$wm did not start"; }
  done
fi

"$app" --size "$size" --data-dir "$work/data" --screenshot "$work/app.png" --dump-tree "$work/tree.json" \
  >"$work/app.log" 2>&1 &
app_pid=$!
pids+=($app_pid)

# A window that is being mapped (or reparented by a window manager) may be found by one search and
# missed by the next: a window counts once one search has named it.
found=
find_window() {
  found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
  [ -n "$found" ]
}
app_window= page=
until_true 60 find_window '^Halvane$' || fail "no app window"
app_window=$found
until_true 60 find_window '^Halvane sign-in$' || fail "no sign-in page"
page=$found

# "X Y W H" of a window's drawing area on the screen.
geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print x, y, w, h}'
}
# The colour of a screen pixel as "R G B" (0-255).
pixel() {
  "$import" -silent -window root -crop "1x1+$1+$2" -depth 8 txt:- | tail -1 |
    sed -E 's/.*\(([0-9]+),([0-9]+),([0-9]+).*/\1 \2 \3/'
}
# Mean saturation of a picture (HSL), 0-1: the strips are colourful, the loading screen grey.
saturation() { "$convert" "$1" -colorspace HSL -channel G -separate +channel -format '%[fx:mean]' info:; }

# The page lies over the stage: the app's top-left corner, its width, and down to the bar.
page_over_stage() {
  read -r ax ay aw ah <<<"$(geometry "$app_window")"
  read -r px py pw ph <<<"$(geometry "$page")"
  [ "$aw" = "$width" ] && [ "$ah" = "$height" ] && [ "$px" = "$ax" ] && [ "$py" = "$ay" ] && [ "$pw" = "$aw" ] &&
    [ "$ph" -gt $((ah * 8 / 10)) ] && [ "$ph" -lt "$ah" ]
}
until_true 30 page_over_stage || fail "page at $(geometry "$page"), app window at $(geometry "$app_window")"
read -r ax ay aw ah <<<"$(geometry "$app_window")"
read -r px py pw ph <<<"$(geometry "$page")"
# The black bar begins right under the page, and the page is not covered.
bar_under_page() { [ "$(pixel $((px + 4)) $((py + ph)))" = "0 0 0" ]; }
until_true 20 bar_under_page || fail "no close bar under the page: $(pixel $((px + 4)) $((py + ph)))"
[ "$(pixel $((px + 4)) $((py + ph - 1)))" != "0 0 0" ] || fail "the page's last row is black"
echo "page at $px,$py ${pw}x$ph over the window at $ax,$ay ${aw}x$ah"
if [ -n "$shots" ]; then "$import" -silent -window root "$shots/desktop-$wm-$size-1-sign-in-page.png"; fi

# The page follows its window (without a window manager the test moves the window itself).
before_move="$ax $ay"
xdotool windowmove "$app_window" $((ax + 100)) $((ay + 50))
page_follows() {
  read -r ax ay _ _ <<<"$(geometry "$app_window")"
  read -r px py _ _ <<<"$(geometry "$page")"
  [ "$ax $ay" != "$before_move" ] && [ "$px" = "$ax" ] && [ "$py" = "$ay" ]
}
until_true 10 page_follows || fail "page at $(geometry "$page") after the window moved to $(geometry "$app_window")"
echo "page followed the window to $(geometry "$page")"

# The page has the keyboard focus, with or without a window manager to give it.
focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$page" ]; }
until_true 10 focused || fail "the page has no keyboard focus (focus on $(xdotool getwindowfocus))"

page_picture() { "$import" -silent -window "$page" -depth 8 rgb:- | md5sum; }
login_page=$(page_picture)
xdotool key --delay 50 Tab
xdotool type --delay 30 demo
xdotool key --delay 50 Tab
xdotool type --delay 30 halvane-demo
xdotool key Return
# The consent page, once it has replaced the form and stopped changing.
consent_shown() {
  local now; now=$(page_picture) || return 1
  [ "$now" != "$login_page" ] && sleep 0.3 && [ "$(page_picture)" = "$now" ]
}
until_true 30 consent_shown || fail "no consent page after signing in"
xdotool key --delay 50 Tab Return
page_closed() { ! xdotool search --onlyvisible --name '^Halvane sign-in$' >/dev/null 2>&1; }
until_true 30 page_closed || fail "the page did not close after the consent"

# The window shows the strips again.
window_colourful() {
  "$import" -silent -window root -crop "${width}x${height}+$ax+$ay" "$work/window.png" 2>/dev/null &&
    awk -v s="$(saturation "$work/window.png")" 'BEGIN {exit !(s > 0.25)}'
}
until_true 60 window_colourful || fail "the window shows no strips after signing in (saturation $(saturation "$work/window.png"))"
if [ -n "$shots" ]; then "$import" -silent -window root "$shots/desktop-$wm-$size-2-signed-in.png"; fi

# A wheel turn over the window scrolls the list (the app is alive, not only its last picture).
before=$(md5sum <"$work/window.png")
xdotool mousemove $((ax + width / 2)) $((ay + height / 2)) click 5 click 5 click 5
scrolled() {
  "$import" -silent -window root -crop "${width}x${height}+$ax+$ay" "$work/window2.png" 2>/dev/null &&
    [ "$(md5sum <"$work/window2.png")" != "$before" ]
}
until_true 10 scrolled || fail "a wheel turn changed nothing"

# The app's own screenshot at the end of the run shows them too.
kill -TERM "$app_pid"
until_true 30 sh -c "! kill -0 $app_pid 2>/dev/null" || fail "the app did not end on SIGTERM"
[ -s "$work/app.png" ] || fail "the app wrote no screenshot"
app_saturation=$(saturation "$work/app.png")
awk -v s="$app_saturation" 'BEGIN {exit !(s > 0.25)}' || fail "the app's own screenshot shows no strips (saturation $app_saturation)"
echo "PASS ($wm, $size): signed in through the page; saturation of the app's screenshot $app_saturation"
