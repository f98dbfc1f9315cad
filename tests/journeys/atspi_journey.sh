#!/usr/bin/env bash
# Starts Calvex on a private X display and a private session bus with the accessibility bus, and
# runs a check that reads it as a screen reader does: atspi_check.py by default; with "orca", the
# screen reader Orca itself runs and the check reads what it says (CALVEX_SPEECH names the
# transcript). Usage: atspi_journey.sh CALVEX [CHECK.py [orca]]
set -euo pipefail
calvex=$1
here=$(cd "$(dirname "$0")" && pwd)
check=$here/${2:-atspi_check.py}
reader=${3:-}
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

# A display of its own: -displayfd makes the server write its number once it accepts clients, and
# a number taken by another server makes it end instead, so the journey never talks to a display
# it did not start. CALVEX_JOURNEY_DISPLAY asks for one number.
display=
for _ in $(seq 20); do
  wanted=${CALVEX_JOURNEY_DISPLAY:-:$((200 + RANDOM % 300))}
  rm -f "$work/displayfd"
  Xvfb "$wanted" -screen 0 1024x768x24 -nolisten tcp -displayfd 3 3>"$work/displayfd" \
    >/dev/null 2>&1 &
  server=$!
  # Waits for the server to answer or end (a busy machine may take long), never a fixed time.
  while kill -0 $server 2>/dev/null && [[ ! -s $work/displayfd ]]; do sleep 0.1; done
  if [[ -s $work/displayfd ]]; then
    display=$wanted
    break
  fi
  [[ -n ${CALVEX_JOURNEY_DISPLAY:-} ]] && break
done
[[ -n $display ]] || { echo "Xvfb did not start" >&2; exit 1; }

mkdir -p "$work/data/Calvex" "$work/runtime" "$work/home"
chmod 700 "$work/runtime"
/usr/bin/python3 - "$work/data/Calvex/evate.txt" <<'PY'
import sys
def field(text, width):
    return (text.encode("cp1252") + b" " * width)[:width]
record = (field("Circle area", 50) + field("3.1416*r^2", 50) + field("r = ", 80) +
          field("pi r squared", 30) + b"\0\0")
open(sys.argv[1], "wb").write(record)
PY

# Whatever the screen reader or the desktop services keep goes into the journey's own home.
export DISPLAY=$display XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/runtime HOME=$work/home
export XDG_CONFIG_HOME=$work/home/config XDG_CACHE_HOME=$work/home/cache
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0
unset QT_QPA_PLATFORM
if [[ $reader == orca ]]; then
  mkdir -p "$work/orca"
  cp "$here/orca_settings.py" "$work/orca/orca-customizations.py"
  export CALVEX_SPEECH=$work/speech.txt CALVEX_ORCA_PREFS=$work/orca
fi
status=0
dbus-run-session -- bash -c '
  calvex=$1 check=$2 reader=$3
  /usr/libexec/at-spi-bus-launcher --launch-immediately &
  # Calvex joins the accessibility bus only if it answers when Calvex starts: wait for it.
  for _ in $(seq 600); do
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
      >/dev/null 2>&1 && break
    sleep 0.1
  done
  if [[ $reader == orca ]]; then
    # CALVEX_ORCA_DEBUG, when set, names a file for the full debugging log of Orca.
    orca --replace -u "$CALVEX_ORCA_PREFS" ${CALVEX_ORCA_DEBUG:+--debug-file "$CALVEX_ORCA_DEBUG"} \
      >"$CALVEX_ORCA_PREFS/orca.out" 2>&1 &
    # Orca says so when it is ready to listen.
    for _ in $(seq 600); do
      grep -q "Screen reader on" "$CALVEX_SPEECH" 2>/dev/null && break
      sleep 0.1
    done
  fi
  "$calvex" &
  app=$!
  status=0
  /usr/bin/python3 "$check" || status=$?
  kill $app 2>/dev/null || true
  exit $status
' _ "$calvex" "$check" "$reader" || status=$?
if [[ $status -ne 0 && $reader == orca ]]; then
  echo "== Orca's own output" >&2
  tail -n 30 "$work/orca/orca.out" >&2 || true
fi
exit $status
