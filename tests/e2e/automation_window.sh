#!/usr/bin/env bash
# The automation channel drives the real program in a window: every command
# line gets exactly one answer, a bad line answers "error:" and the run goes
# on, clicks reach the UI by object name, and the screenshot has the window's
# size and shows the UI (many colours, not a flat fill). Uses the UI sample,
# which has buttons to click.
set -euo pipefail
source "$(dirname "$0")/tools/window.sh"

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

PYTHONPATH="$(dirname "$0")/tools" python3 - "$work/commands" "$work/answers" "$work/shot.png" <<'PY'
import json, sys
from png import read_png, sample_colours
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
width, height, bpp, rows = read_png(sys.argv[3])
assert [width, height] == third["ui"]["screen"], f"screenshot {width}x{height}, window {third['ui']['screen']}"
colours = set(sample_colours(width, bpp, rows, 4))
print(f"{len(answers)} answers; screenshot {width}x{height}, {len(colours)} distinct colours sampled")
assert len(colours) >= 50, "the screenshot is (nearly) a single colour"
PY
