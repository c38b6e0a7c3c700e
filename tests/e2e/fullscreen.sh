#!/usr/bin/env bash
# --fullscreen fills the whole screen even where no window manager resizes the
# window (a bare X server, as here): the picture has the screen's size and
# every corner shows the scene, not the black of an undrawn framebuffer. Run
# with the GL renderer and with SDL's software renderer.
set -euo pipefail
source "$(dirname "$0")/tools/window.sh"

for driver in "" software; do
  # Each run has a log and a picture of its own: the second run's wait must
  # not find the line the first one wrote before the new game has even
  # opened its log (it would stop the game as it starts).
  name="${driver:-default}"
  log="$work/log-$name" shot="$work/shot-$name.png"
  status=0
  SDL_RENDER_DRIVER="$driver" timeout 240 "$bin" --sample physics --fullscreen --profile "$work/profile" \
    --screenshot-at 1 "$shot" >"$log" 2>&1 &
  pid=$!
  # The shot comes after a second of game time, however long a loaded machine
  # takes to start the game and get there; the time limit above ends a run
  # that hangs.
  until grep -q "screenshot written" "$log" 2>/dev/null; do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.3
  done
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" || status=$?
  if [[ $status -ne 0 ]] || ! grep -q "screenshot written" "$log"; then
    echo "renderer '$name': exit status $status, no screenshot"; cat "$log"; exit 1
  fi
  PYTHONPATH="$(dirname "$0")/tools" python3 - "$shot" "$name" <<'PY'
import sys
from png import read_png
width, height, bpp, rows = read_png(sys.argv[1])
assert (width, height) == (1920, 1080), f"{sys.argv[2]}: picture {width}x{height}, expected the screen's 1920x1080"
def black(x0, y0):
    return all(rows[y][x * bpp:x * bpp + 3] == b"\0\0\0" for y in range(y0, y0 + 100, 5) for x in range(x0, x0 + 100, 5))
corners = {"top left": (0, 0), "top right": (width - 100, 0), "bottom left": (0, height - 100),
           "bottom right": (width - 100, height - 100)}
dark = [name for name, (x, y) in corners.items() if black(x, y)]
assert not dark, f"{sys.argv[2]}: nothing drawn in the {', '.join(dark)} corner(s)"
print(f"{sys.argv[2]}: {width}x{height}, every corner drawn")
PY
done
