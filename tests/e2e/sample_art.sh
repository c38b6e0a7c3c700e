#!/usr/bin/env bash
# The art sample draws the whole art sheet in a 1920x1080 window: the
# screenshot has the window's size and many colours, no sprite falls back to
# the magenta placeholder (neither in the log nor in the picture), no
# nameplate font shows a nickname's characters as boxes, and the program
# exits cleanly when asked to stop. A second run with one sprite removed
# must report it, so the log check cannot pass for the wrong reason.
set -euo pipefail
if [[ -z "${ORB_ART_SCREEN:-}" ]]; then
  # A screen of our own, large enough for the full window.
  ORB_ART_SCREEN=1 exec xvfb-run -a -s "-screen 0 1920x1080x24" bash "$0" "$@"
fi
bin="$(realpath "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Runs the sample with the given data folder until the screenshot is written,
# then stops it; fails unless it exits with status 0.
run_sample() {
  local data="$1" shot="$2" log="$3"
  timeout 240 "$bin" --sample art --data "$data" --profile "$work/profile" --screenshot-at 1 "$shot" >"$log" 2>&1 &
  local pid=$!
  # Until the shot is written, however long a loaded machine takes; the time
  # limit on the game ends a run that hangs.
  until grep -q "screenshot written" "$log" 2>/dev/null; do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.5
  done
  if ! grep -q "screenshot written" "$log"; then
    echo "no screenshot was written"; cat "$log"; kill "$pid" 2>/dev/null || true; return 1
  fi
  kill -TERM "$pid"
  local status=0
  wait "$pid" || status=$?
  if [[ $status -ne 0 ]]; then echo "exit status $status"; cat "$log"; return 1; fi
}

run_sample data "$work/art.png" "$work/log"
[[ -s "$work/art.png" ]] || { echo "no picture at $work/art.png"; exit 1; }
if grep -E "cannot be drawn|placeholder|as boxes|cannot be built|\[error\]" "$work/log"; then
  echo "the art sheet logged a missing sprite, missing glyphs or an error"; exit 1
fi
window="$(grep -oE "window [0-9]+x[0-9]+ pixels" "$work/log" | head -1 | grep -oE "[0-9]+x[0-9]+")"
[[ -n "$window" ]] || { echo "the log names no window size"; cat "$work/log"; exit 1; }

# check_picture PNG WINDOWSIZE clean|broken
check_picture() {
PYTHONPATH="$(dirname "$0")/tools" python3 - "$1" "$2" "$3" <<'PY'
import sys
from png import read_png, sample_colours
width, height, bpp, rows = read_png(sys.argv[1])
window = tuple(int(v) for v in sys.argv[2].split("x"))
assert (width, height) == window, f"picture {width}x{height}, window {window[0]}x{window[1]}"
assert (width, height) == (1920, 1080), f"the sheet wants a 1920x1080 window, got {width}x{height}"
samples = sample_colours(width, bpp, rows, 2)
colours = set(samples)
magenta = samples.count(b"\xff\x00\xff")
print(f"{width}x{height}, {len(colours)} distinct colours sampled, {magenta} placeholder-magenta samples")
assert len(colours) >= 500, "the sheet is (nearly) a single colour"
if sys.argv[3] == "clean":
    assert magenta < 20, "the sheet shows the magenta placeholder of a missing sprite"
else:
    assert magenta >= 20, "a missing sprite did not show the magenta placeholder"
PY
}
check_picture "$work/art.png" "$window" clean

# The same sheet with a sprite gone: the renderer must name it, once.
cp -r data "$work/data"
rm "$work/data/sprites/skins/Skin3.svg"
run_sample "$work/data" "$work/broken.png" "$work/broken.log"
count="$(grep -c "sprite .*Skin3.* cannot be drawn" "$work/broken.log" || true)"
if [[ "$count" -ne 1 ]]; then
  echo "a missing sprite was reported $count times, expected once"; cat "$work/broken.log"; exit 1
fi
check_picture "$work/broken.png" "$window" broken
echo "ok"
