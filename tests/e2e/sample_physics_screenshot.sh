#!/usr/bin/env bash
# The physics sample opens a window, writes a screenshot after 1.5 s of game
# time, keeps running, and exits cleanly (status 0) when asked to stop. The
# picture must show something: many colours, not one flat fill.
set -euo pipefail
if [[ -z "${DISPLAY:-}" ]]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$@"
fi
bin="$(realpath "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$bin" --sample physics --profile "$work/profile" --screenshot-at 1.5 "$work/shot.png" >"$work/log" 2>&1 &
pid=$!

for _ in $(seq 1 120); do
  grep -q "screenshot written" "$work/log" 2>/dev/null && break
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
python3 - "$work/shot.png" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
pos, idat, width, height, ctype = 8, b"", 0, 0, 0
while pos < len(data):
    length, kind = struct.unpack(">I4s", data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + length]
    if kind == b"IHDR":
        width, height, depth, ctype = struct.unpack(">IIBB", body[:10])
        assert depth == 8 and ctype in (2, 6), f"unexpected PNG format {depth}/{ctype}"
    elif kind == b"IDAT":
        idat += body
    pos += 12 + length
bpp = 3 if ctype == 2 else 4
raw = zlib.decompress(idat)
stride = width * bpp
prev = bytearray(stride)
colours = set()
for y in range(height):
    f = raw[y * (stride + 1)]
    line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        a = line[i - bpp] if i >= bpp else 0
        b = prev[i]
        c = prev[i - bpp] if i >= bpp else 0
        if f == 1: line[i] = (line[i] + a) & 255
        elif f == 2: line[i] = (line[i] + b) & 255
        elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
        elif f == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    if y % 4 == 0:
        for x in range(0, stride, bpp * 4):
            colours.add(bytes(line[x:x + 3]))
    prev = line
print(f"{width}x{height}, {len(colours)} distinct colours sampled")
assert width >= 320 and height >= 200, "picture too small"
assert len(colours) >= 50, "the picture is (nearly) a single colour"
PY
