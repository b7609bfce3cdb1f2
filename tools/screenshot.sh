#!/usr/bin/env bash
# Starts the program under Xvfb on a small Russian sample library, opens one
# window of each kind (receipt, material, norm) as a user would, tiles them
# and saves a PNG of the screen. With a view first, it shows that instead:
#   --analysis             the sample receipt with the analysis panel
#   --analysis-impossible  the same for a second receipt, of the gravel alone, that cannot be made
#   --edit-menu            the menu "Правка" open after two edits and one undo
#   tools/screenshot.sh [view] [output.png] [build folder]
# Needs Xvfb, xdotool and imagemagick's import.
set -euo pipefail
cd "$(dirname "$0")/.."
view=tiles
case "${1:-}" in
  --analysis | --analysis-impossible | --edit-menu) view="${1#--}"; shift ;;
  --*) echo "unknown view $1" >&2; exit 2 ;;
esac
output="$(realpath -m "${1:-korvell-screenshot.png}")"
build="${2:-build}"

cmake --build "$build" --target korvell korvell_sample >/dev/null

work="$(mktemp -d)"
display=":$((90 + RANDOM % 100))"
cleanup() {
  [ -n "${program:-}" ] && kill "$program" 2>/dev/null || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The program reads its libraries beside its executable: give it a folder of its own.
cp "$build/src/app/korvell" "$work/"
if [ "$view" = analysis-impossible ]; then
  "$build/src/app/korvell_sample" --impossible "$work"
else
  "$build/src/app/korvell_sample" "$work"
fi
mkdir "$work/home"

Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY="$display"
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

(cd "$work" && HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" exec ./korvell) >/dev/null 2>&1 &
program=$!
window=""
for _ in $(seq 100); do
  window="$(xdotool search --name '^Корвелл$' 2>/dev/null | head -1 || true)"
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "the program's window did not appear" >&2; exit 1; }
sleep 1 # the libraries load right after the window shows
xdotool windowmove "$window" 0 0 windowsize "$window" 1280 1024
sleep 0.5

# Without a window manager the main window sits at the top left, so the panel's
# places are fixed: an empty spot of the tree, and its items under the filter line.
first_item=128
item_height=18
open_item() { # row, from 0
  xdotool mousemove 60 $((first_item + $1 * item_height)) click --repeat 2 --delay 60 1
  sleep 0.7
}
shoot() {
  xdotool mousemove "${1:-1279}" "${2:-1023}"
  sleep 0.3
  import -window root "$output"
  echo "$output"
}

# The receipts tab is open at start; the tree sorts by name, so the sample's
# receipt "Смесь А-20…" comes before "Смесь на одном щебне…".
case "$view" in
  analysis | analysis-impossible)
    if [ "$view" = analysis ]; then open_item 0; else open_item 1; fi
    xdotool mousemove 349 34 click 1 # "Анализ", last on the toolbar
    sleep 1.5                        # the analysis runs on a worker thread
    shoot
    exit 0
    ;;
  edit-menu)
    open_item 0
    # Two form factors typed into the receipt, one taken back: both commands have a step.
    for factor in 0.9 1.1; do
      xdotool mousemove 543 173 click 1
      sleep 0.3
      xdotool type --delay 50 "$factor"
      xdotool key Return
      sleep 0.5
    done
    xdotool key ctrl+z
    sleep 0.5
    xdotool mousemove 80 8 click 1 # "П&равка"
    sleep 0.8
    shoot
    exit 0
    ;;
esac

open_first_of_next_tab() {
  xdotool mousemove 70 600 click 1
  sleep 0.3
  xdotool key ctrl+Tab
  sleep 0.4
  open_item 0
}
open_first_of_next_tab # materials
open_first_of_next_tab # norms
open_first_of_next_tab # receipts

# "&Окна" (fourth in the receipt's menu bar) then "&Мозаика".
xdotool mousemove 172 8 click 1
sleep 0.4
xdotool mousemove 200 49 click 1
sleep 0.7

# The tiled windows fit their grids to the room they have: no split bar to drag.
shoot
