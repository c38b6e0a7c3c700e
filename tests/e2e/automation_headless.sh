#!/usr/bin/env bash
# The automation channel without a window: frames run at the set length until
# the input ends, a screenshot answers with an error, a controller's button is
# pressed like a key, and a bad line does not stop the run.
set -euo pipefail
bin="$(realpath "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# No quit: the end of standard input ends the run.
printf 'frames 3\nwait 0.5\nstate\nscreenshot %s/shot.png\nnot a command\nkey PadA\nkey NoSuchKey\nframes 2\n' "$work" >"$work/commands"
status=0
timeout 120 "$bin" --headless --automation --profile "$work/profile" <"$work/commands" >"$work/answers" 2>"$work/log" || status=$?
if [[ $status -ne 0 ]]; then echo "exit status $status"; cat "$work/answers" "$work/log"; exit 1; fi

python3 - "$work/answers" <<'PY'
import json, sys
answers = open(sys.argv[1], encoding="utf-8").read().splitlines()
assert len(answers) == 8, answers
assert answers[0] == "ok" and answers[1] == "ok", answers
state = json.loads(answers[2])
assert state["time"] >= 0.5 and state["language"], state
assert answers[3].startswith("error: no window"), answers[3]
assert answers[4].startswith("error: unknown command"), answers[4]
assert answers[5] == "ok", answers[5]
assert answers[6] == 'error: unknown key "NoSuchKey"', answers[6]
assert answers[7] == "ok", answers[7]
print("headless automation:", state["frame"], "frames,", round(state["time"], 3), "s")
PY
[[ ! -e "$work/shot.png" ]] || { echo "a headless run wrote a screenshot"; exit 1; }
