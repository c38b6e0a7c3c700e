#!/usr/bin/env bash
# The physics sample opens a window, writes a screenshot after 1.5 s of game
# time, keeps running, and exits cleanly (status 0) when asked to stop. The
# picture must show something: many colours, not one flat fill.
set -euo pipefail
screen=1280x800x24
source "$(dirname "$0")/tools/window.sh"

timeout 240 "$bin" --sample physics --profile "$work/profile" --screenshot-at 1.5 "$work/shot.png" >"$work/log" 2>&1 &
pid=$!

# Until the shot is written, however long a loaded machine takes; the time
# limit on the game ends a run that hangs.
until grep -q "screenshot written" "$work/log" 2>/dev/null; do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.5
done
if ! grep -q "screenshot written" "$work/log"; then
  echo "no screenshot was written"; cat "$work/log"; kill "$pid" 2>/dev/null || true; exit 1
fi
sleep 0.5
kill -0 "$pid" 2>/dev/null || { echo "the sample stopped after the screenshot"; cat "$work/log"; exit 1; }

# Ask the program to stop (SDL turns SIGTERM into a quit request); it must exit on its own.
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
if [[ $status -ne 0 ]]; then echo "exit status $status"; cat "$work/log"; exit 1; fi
grep -q "window closed after" "$work/log" || { echo "no clean shutdown"; cat "$work/log"; exit 1; }

# Count distinct colours in the PNG (8-bit RGB or RGBA, non-interlaced).
PYTHONPATH="$(dirname "$0")/tools" python3 - "$work/shot.png" <<'PY'
import sys
from png import read_png, sample_colours
width, height, bpp, rows = read_png(sys.argv[1])
colours = set(sample_colours(width, bpp, rows, 4))
print(f"{width}x{height}, {len(colours)} distinct colours sampled")
assert width >= 320 and height >= 200, "picture too small"
assert len(colours) >= 50, "the picture is (nearly) a single colour"
PY
