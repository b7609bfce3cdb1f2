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

script_name=screenshot
. scripts/processes.sh
# The whole run is bounded: a step that waits past this fails, naming itself.
limit=$((SECONDS + 120))
step="starting"
budget() { # seconds wanted: what is left of the run's limit, at most that
  local left=$((limit - SECONDS))
  [ "$left" -gt 0 ] || fail "the run passed its 2 minutes at: $step"
  [ "$left" -lt "$1" ] && echo "$left" || echo "$1"
}

work="$(mktemp -d)"
program=""
xvfb_pid=""
cleanup() {
  local status=$? ended=0
  # The program saves its libraries on SIGTERM: the folder goes only once it has.
  if [ -n "$program" ]; then end_process "$program" "the program" || ended=1; fi
  if [ -n "$xvfb_pid" ]; then end_process "$xvfb_pid" "Xvfb" || ended=1; fi
  remove_folder "$work"
  [ "$status" -eq 0 ] && exit "$ended"
  exit "$status"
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

step="starting Xvfb"
start_display "$work"

(cd "$work" && HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" exec ./korvell) >"$work/log" 2>&1 &
program=$!
step="waiting for the program's window"
window=""
find_window() {
  alive "$program" || fail "the program ended at start: $(tail -n 3 "$work/log")"
  window="$(xdotool search --name '^Корвелл$' 2>/dev/null | head -1 || true)"
  [ -n "$window" ]
}
wait_for "$(budget 30)" "the program's window did not appear within 30 s" find_window
xdotool windowmove "$window" 0 0 windowsize "$window" 1280 1024

# What the screen shows, as one hash; the program draws nothing on its own
# when idle, so a screen that holds still has done what it was asked.
screen() { import -window root rgb:- 2>/dev/null | md5sum; }
still() { # the same screen over half a second
  local first
  first=$(screen)
  for _ in 1 2 3; do
    sleep 0.15
    [ "$(screen)" = "$first" ] || return 1
  done
}
differs() { [ "$(screen)" != "$1" ]; }
# Whether a part of the screen holds anything darker than the window's white.
inked() { # x y width height
  local mean
  mean=$(import -window root -crop "$3x$4+$1+$2" -colorspace gray -format '%[fx:mean]' info: 2>/dev/null)
  awk -v m="${mean:-1}" 'BEGIN { exit !(m < 0.97) }'
}
# Does something on screen and waits, bounded, until the screen has answered and
# holds still again. An open cell editor blinks its caret and never holds still:
# while one is open, `act --typing` waits for the answer only.
act() { # [--typing] description, command...
  local before settle=true
  [ "$1" = --typing ] && { settle=false; shift; }
  step=$1
  shift
  before=$(screen)
  "$@"
  wait_for "$(budget 30)" "nothing changed on the screen at: $step" differs "$before"
  ! $settle || wait_for "$(budget 30)" "the screen did not settle at: $step" still
}

# Without a window manager the main window sits at the top left, so the panel's
# places are fixed: an empty spot of the tree, and its items under the filter line.
first_item=128
item_height=18
# The libraries load right after the window shows: the tree's first row fills.
step="waiting for the libraries to load"
wait_for "$(budget 30)" "the receipts tree stayed empty" inked 20 $((first_item - 8)) 200 16
wait_for "$(budget 30)" "the screen did not settle after the load" still

open_item() { # row, from 0
  act "opening row $1 of the tree" \
    xdotool mousemove 60 $((first_item + $1 * item_height)) click --repeat 2 --delay 60 1
}
shoot() {
  step="taking the picture"
  # Off every control, so nothing is drawn hovered.
  xdotool mousemove "${1:-1279}" "${2:-1023}"
  wait_for "$(budget 30)" "the screen did not settle before the picture" still
  import -window root "$output"
  echo "$output"
}

# The receipts tab is open at start; the tree sorts by name, so the sample's
# receipt "Смесь А-20…" comes before "Смесь на одном щебне…".
case "$view" in
  analysis | analysis-impossible)
    if [ "$view" = analysis ]; then open_item 0; else open_item 1; fi
    # "Анализ", last on the toolbar; the analysis runs on a worker thread and
    # fills the panel when done, which the settled screen waits for.
    act "opening the analysis panel" xdotool mousemove 349 34 click 1
    shoot
    exit 0
    ;;
  edit-menu)
    open_item 0
    # Two form factors typed into the receipt, one taken back: both commands have a step.
    for factor in 0.9 1.1; do
      act --typing "choosing the form factor's cell" xdotool mousemove 543 173 click 1
      act --typing "typing the form factor $factor" xdotool type --delay 50 "$factor"
      act "entering the form factor $factor" xdotool key Return
    done
    act "undoing the last edit" xdotool key ctrl+z
    act "opening the menu Правка" xdotool mousemove 80 8 click 1 # "П&равка"
    shoot
    exit 0
    ;;
esac

open_first_of_next_tab() {
  act "moving to the next tab" xdotool mousemove 70 600 click 1 key ctrl+Tab
  open_item 0
}
open_first_of_next_tab # materials
open_first_of_next_tab # norms
open_first_of_next_tab # receipts

# "&Окна" (fourth in the receipt's menu bar) then "&Мозаика".
act "opening the menu Окна" xdotool mousemove 172 8 click 1
act "tiling the windows" xdotool mousemove 200 49 click 1

# The tiled windows fit their grids to the room they have: no split bar to drag.
shoot
