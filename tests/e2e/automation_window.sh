#!/usr/bin/env bash
# The automation channel drives the real program in a window: every command
# line gets exactly one answer, a bad line answers "error:" and the run goes
# on, clicks reach the UI by object name, and the screenshot has the window's
# size and shows the UI (many colours, not a flat fill). Uses the UI sample,
# which has buttons to click.
set -euo pipefail
if [[ -z "${DISPLAY:-}" ]]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" bash "$0" "$@"
fi
bin="$(realpath "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cat >"$work/commands" <<CMDS
frames 5
state
click PlayButton
click LanguageRightButton
state
bogus
click NameInputField
type Blöb 小球
press 5000000 1
screenshot $work/shot.png
click SettingsButton
state
key Escape
state
quit
CMDS

status=0
timeout 120 "$bin" --sample ui --automation --profile "$work/profile" <"$work/commands" >"$work/answers" 2>"$work/log" || status=$?
if [[ $status -ne 0 ]]; then echo "exit status $status"; cat "$work/answers" "$work/log"; exit 1; fi

python3 - "$work/commands" "$work/answers" "$work/shot.png" <<'PY'
import json, struct, sys, zlib
commands = [l for l in open(sys.argv[1], encoding="utf-8").read().splitlines()]
answers = open(sys.argv[2], encoding="utf-8").read().splitlines()
assert len(answers) == len(commands), f"{len(commands)} commands but {len(answers)} answers:\n" + "\n".join(answers)

def check(i, want):
    assert answers[i] == want, f"line {i + 1} ({commands[i]!r}) answered {answers[i]!r}, expected {want!r}"

def state(i):
    try:
        return json.loads(answers[i])
    except ValueError:
        raise AssertionError(f"line {i + 1} ({commands[i]!r}) is not JSON: {answers[i]!r}")

check(0, "ok")
first = state(1)
assert first["frame"] >= 5 and first["language"] == "English", first
assert first["sample"]["playClicks"] == 0, first
check(2, "ok")
check(3, "ok")
second = state(4)
assert second["sample"]["playClicks"] == 1, second
assert second["language"] == "Chinese", second
assert second["time"] > first["time"], (first, second)
assert answers[5].startswith("error: unknown command"), answers[5]
check(6, "ok")
check(7, "ok")
assert answers[8].startswith("error: coordinate out of range"), answers[8]
check(9, "ok")
check(10, "ok")
third = state(11)
assert third["sample"]["settingsOpen"] is True and third["sample"]["nickname"] == "Blöb 小球", third
assert "SettingsPanel" in third["ui"]["shown"], third
check(12, "ok")
assert state(13)["sample"]["settingsOpen"] is False, answers[13]
check(14, "ok")

# The screenshot: the window's size, and not a flat fill.
data = open(sys.argv[3], "rb").read()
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
assert [width, height] == third["ui"]["screen"], f"screenshot {width}x{height}, window {third['ui']['screen']}"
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
print(f"{len(answers)} answers; screenshot {width}x{height}, {len(colours)} distinct colours sampled")
assert len(colours) >= 50, "the screenshot is (nearly) a single colour"
PY
