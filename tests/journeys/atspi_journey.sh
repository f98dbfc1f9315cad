#!/usr/bin/env bash
# Starts Calvex on a private X display and a private session bus with the accessibility bus, and
# reads its actions as a screen reader does (atspi_check.py). Usage: atspi_journey.sh CALVEX
set -euo pipefail
calvex=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

display=:$((200 + RANDOM % 300))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
# Waits for the server to answer (a busy machine may take long), never a fixed time.
for _ in $(seq 600); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo -display "$display" >/dev/null 2>&1 || { echo "Xvfb did not start" >&2; exit 1; }

mkdir -p "$work/data/Calvex" "$work/runtime"
chmod 700 "$work/runtime"
/usr/bin/python3 - "$work/data/Calvex/evate.txt" <<'PY'
import sys
def field(text, width):
    return (text.encode("cp1252") + b" " * width)[:width]
record = (field("Circle area", 50) + field("3.1416 * r ^ 2", 50) + field("r = ", 80) +
          field("pi r squared", 30) + b"\0\0")
open(sys.argv[1], "wb").write(record)
PY

export DISPLAY=$display XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/runtime
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0
unset QT_QPA_PLATFORM
dbus-run-session -- bash -c '
  /usr/libexec/at-spi-bus-launcher --launch-immediately &
  # Calvex joins the accessibility bus only if it answers when Calvex starts: wait for it.
  for _ in $(seq 600); do
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
      >/dev/null 2>&1 && break
    sleep 0.1
  done
  "$0" &
  app=$!
  status=0
  /usr/bin/python3 "$1/atspi_check.py" || status=$?
  kill $app 2>/dev/null || true
  exit $status
' "$calvex" "$here"
