#!/usr/bin/env bash
# The real program in a folder whose name is not UTF-8 (byte 0xFF in it): it
# must find its libraries there, by the bytes of the name, rather than start
# with empty ones somewhere else: it holds the lock of that very file, makes the
# missing libraries beside it, and leaves the one it read, unchanged, as it was.
#
#   scripts/odd_folder.sh [korvell executable]   (default build/src/app/korvell)
set -euo pipefail
cd "$(dirname "$0")/.."

program=${1:-build/src/app/korvell}
[ -x "$program" ] || { echo "odd folder: no program at $program" >&2; exit 1; }

script_name="odd folder"
. scripts/processes.sh

work=$(mktemp -d "${TMPDIR:-/tmp}/korvell-odd-folder.XXXXXX")
folder="$work/$(printf 'korvell-\xff\xfe')"
pid=
cleanup() {
  local status=$? ended=0
  if [ -n "$pid" ]; then end_process "$pid" "the program" || ended=1; fi
  remove_folder "$work"
  [ "$status" -eq 0 ] && exit "$ended"
  exit "$status"
}
trap cleanup EXIT

mkdir -p "$folder" "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
cp "$program" "$folder/korvell"
record() { # id name
  printf 'material\n%s\n%s\n' "$1" "$2"
  for x in 0 1.5 3 8 12.5 20 35 60 85 97 100; do printf '%.4f\n' "$x"; done
  printf '650.0000\nregular\n2.6500\n1450.0000\n0.0000\n'
}
# Out of id order: a library read whole and left alone is not rewritten, so it stays so.
{ record m2 second; record m1 first; } >"$folder/materials.storage"
expected=$(sha256sum <"$folder/materials.storage")

export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen
"$folder/korvell" >"$work/log" 2>&1 &
pid=$!
# The program's own lock on the file of that name.
holds_materials() { holds_lock "$pid" "$folder/materials.storage"; }
wait_for 30 "the program did not take the libraries in its folder" holds_materials
# Its handler of SIGTERM is in place before it takes the libraries, so it saves them now.
end_process "$pid" "the program" || exit 1
wait "$pid" || fail "the program exited with status $?"
pid=
[ "$(sha256sum <"$folder/materials.storage")" = "$expected" ] ||
  fail "the library read in the folder changed though nothing was edited"
[ -e "$folder/norms.storage" ] && [ -e "$folder/receipts.storage" ] ||
  fail "the other libraries were not made beside the program"
echo "odd folder: the libraries were found by the bytes of the folder's name and left as read"
