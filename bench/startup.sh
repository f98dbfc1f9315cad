#!/usr/bin/env bash
# Start-up against the floor of any Qt program: starts Calvex, the empty Qt window of this folder
# and the same window with one label in turn on a private Xvfb display, each with a new empty data
# folder, and prints the median time to the first window shown and the median peak memory of
# each, with the ratios to the empty window (the floor) and to the one with a label (what any
# text costs).
#
#   bench/startup.sh [BUILD_DIR] [RUNS]      (defaults: build/release, 11)
#
# BUILD_DIR must hold app/calvex, bench/empty_window, bench/label_window and bench/first_window.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
runs=${2:-11}
calvex=$build/app/calvex
floor=$build/bench/empty_window
label=$build/bench/label_window
probe=$build/bench/first_window
for program in "$calvex" "$floor" "$label" "$probe"; do
  [[ -x $program ]] || { echo "startup: $program is not built" >&2; exit 1; }
done

# A display number nobody uses, so that no other window maps there.
display=
for n in $(seq 90 130); do
  if [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]]; then display=:$n; break; fi
done
[[ -n $display ]] || { echo "startup: no free display number" >&2; exit 1; }

work=$(mktemp -d)
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
cleanup() {
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY=$display QT_QPA_PLATFORM=xcb
for _ in $(seq 100); do
  xdpyinfo >/dev/null 2>&1 && break
  sleep 0.05
done

# One start: a fresh data folder each time, as on a first run; prints "milliseconds KiB".
start() {
  local home
  home=$(mktemp -d "$work/data.XXXXXX")
  # Calvex's lock and socket for its data folder go to TMPDIR: here, where cleanup removes them
  # (a program ended by SIGTERM leaves them behind).
  XDG_DATA_HOME=$home XDG_CONFIG_HOME=$home XDG_CACHE_HOME=$home XDG_RUNTIME_DIR=$home \
    TMPDIR=$home "$probe" 500 "$1"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# A first start of each loads the libraries into the page cache; it is not counted.
start "$floor" >/dev/null
start "$label" >/dev/null
start "$calvex" >/dev/null
: >"$work/floor" && : >"$work/label" && : >"$work/calvex"
for _ in $(seq "$runs"); do
  start "$floor" >>"$work/floor"
  start "$label" >>"$work/label"
  start "$calvex" >>"$work/calvex"
done

floor_ms=$(cut -d' ' -f1 "$work/floor" | median)
floor_kb=$(cut -d' ' -f2 "$work/floor" | median)
label_ms=$(cut -d' ' -f1 "$work/label" | median)
label_kb=$(cut -d' ' -f2 "$work/label" | median)
calvex_ms=$(cut -d' ' -f1 "$work/calvex" | median)
calvex_kb=$(cut -d' ' -f2 "$work/calvex" | median)
echo
echo "Start-up on Xvfb, median of $runs starts (first window mapped; peak resident memory):"
echo
awk -v fm="$floor_ms" -v fk="$floor_kb" -v lm="$label_ms" -v lk="$label_kb" \
  -v cm="$calvex_ms" -v ck="$calvex_kb" 'BEGIN {
  print "| program | to first window | peak memory |"
  print "|---|---:|---:|"
  printf "| empty Qt window (floor) | %.1f ms | %.1f MiB |\n", fm, fk / 1024
  printf "| the same with one label | %.1f ms | %.1f MiB |\n", lm, lk / 1024
  printf "| Calvex | %.1f ms | %.1f MiB |\n", cm, ck / 1024
  printf "| one label / floor | %.2f | %.2f |\n", lm / fm, lk / fk
  printf "| Calvex / floor | %.2f | %.2f |\n", cm / fm, ck / fk
  printf "| Calvex / one label | %.2f | %.2f |\n", cm / lm, ck / lk
}'
