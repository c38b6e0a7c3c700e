#!/usr/bin/env bash
# A match played through the HUD as a person would, in a window: steer by a
# mouse drag, boost with Z, bomb with X, open the pause question and answer
# no, open it again and answer yes, read the life's numbers on the
# statistics panel, leave it for the menu, and Play starts the next match.
set -euo pipefail
source "$(dirname "$0")/tools/window.sh"

cat >"$work/commands" <<CMDS
await Day1/CollectButton 240
wait 1
click Day1/CollectButton
wait 1.2
click PlayButton
wait 1.2
click TutorialOkButton
wait 1.3
wait 2
state
drag 700 600 1100 350 1.5
state
key X
key Z
wait 0.21
state
key Escape
wait 1.2
state
click NoButton
wait 1.2
state
click PauseButton
wait 1.2
click YesButton
wait 3
state
screenshot $work/statistics.png
click ExitButton
wait 1.5
state
click PlayButton
wait 1.3
state
quit
CMDS

# A roomier arena with fewer rivals, so that no rival ends the life before
# the script does; everything else is the shipped data.
cp -r "$(dirname "$0")/../../data" "$work/data"
python3 - "$work/data/match.json" <<'PY'
import json, sys
match = json.load(open(sys.argv[1], encoding="utf-8"))
match["playerCount"] = 12
match["areaRangeX"] = [-600, 600]
match["areaRangeY"] = [-600, 600]
json.dump(match, open(sys.argv[1], "w", encoding="utf-8"), ensure_ascii=False)
PY

status=0
timeout 400 "$bin" --automation --seed 11 --data "$work/data" --profile "$work/profile" <"$work/commands" >"$work/answers" 2>"$work/log" || status=$?
if [[ $status -ne 0 ]]; then echo "exit status $status"; cat "$work/answers" "$work/log"; exit 1; fi

PYTHONPATH="$(dirname "$0")/tools" python3 - "$work/commands" "$work/answers" "$work/statistics.png" <<'PY'
import json, math, sys
from png import read_png, sample_colours
commands = open(sys.argv[1], encoding="utf-8").read().splitlines()
answers = open(sys.argv[2], encoding="utf-8").read().splitlines()
assert len(answers) == len(commands), f"{len(commands)} commands but {len(answers)} answers:\n" + "\n".join(answers)
states = [json.loads(a) for c, a in zip(commands, answers) if c == "state"]
for c, a in zip(commands, answers):
    if c != "state":
        assert a == "ok", f"{c!r} answered {a!r}"
start, dragged, pressed, asked, refused, dead, after, again = states

# A match with its HUD: the score is the user's mass, six rows, the user's in green.
assert start["game"]["state"] == "Game" and start["game"]["player"]["alive"], start["game"]
hud = start["hud"]
assert hud["shown"] and hud["score"] == str(start["game"]["player"]["mass"]), hud
assert len(hud["rows"]) == 6, hud["rows"]
assert any(r["textColor"] == [0.0, 1.0, 0.0, 1.0] for r in hud["rows"]), hud["rows"]
assert hud["boostButton"]["interactable"] and hud["boostButton"]["iconAlpha"] == 130, hud

# The drag steered the blob; the stick is hidden again after the release.
a, b = start["game"]["player"]["position"], dragged["game"]["player"]["position"]
moved = math.dist(a, b)
assert moved > 5, f"the drag moved the blob {moved:.1f} units"
assert not dragged["hud"]["joystick"]["shown"], dragged["hud"]

# X threw a bomb, Z boosted (the button dims for its cool-down; Z comes last so slow
# sanitizer frames cannot outlast the cool-down before the state is read).
assert not pressed["hud"]["boostButton"]["interactable"] and pressed["hud"]["boostButton"]["iconAlpha"] == 50, pressed["hud"]
assert pressed["game"]["player"]["bombs"] == dragged["game"]["player"]["bombs"] - 1, (dragged["game"], pressed["game"])
assert pressed["hud"]["bombCount"] == str(pressed["game"]["player"]["bombs"]), pressed["hud"]

# Escape opened the question; no closed it and the match went on.
assert asked["hud"]["exitPanel"] == "in" and asked["hud"]["blackPanel"], asked["hud"]
assert refused["hud"]["exitPanel"] is False and refused["game"]["player"]["alive"], refused

# Yes: the blob died, the statistics show the life's numbers.
assert not dead["game"]["player"]["alive"] and dead["game"]["state"] == "Game", dead["game"]
assert dead["hud"]["statisticsPanel"] == "in" and dead["hud"]["exitPanel"] is False, dead["hud"]
stats = dead["hud"]["statistics"]
score = int(stats["score"].split(":")[1])
assert score >= refused["game"]["player"]["mass"], (stats, refused["game"]["player"])
assert stats["kills"] == "Total Kills : 0", stats
earned = score // 6
assert stats["earnedCoin"] == f"Earned Coin : {earned}", stats
bonus = 100  # the fresh profile's day 1, collected on the menu
assert dead["coins"] == bonus + earned, (dead["coins"], earned)
life = dead["time"] - start["time"]
hh, mm, ss = stats["timeAlive"].split(" : ")[1].split(":")
assert (hh, mm) == ("00", "00") and abs(int(ss) - life) <= 4, (stats["timeAlive"], life)

# Leaving: the menu with the coins; Play starts the next match with the HUD back.
assert after["game"]["state"] == "Menu" and not after["game"]["player"]["alive"], after["game"]
assert after["menu"]["shown"] and after["menu"]["mainView"] and not after["hud"]["shown"], after["menu"]
assert after["menu"]["coinText"] == str(bonus + earned), after["menu"]
assert again["game"]["state"] == "Game" and again["game"]["player"]["alive"], again["game"]
assert again["hud"]["shown"] and again["hud"]["statisticsPanel"] is False, again["hud"]

width, height, bpp, rows = read_png(sys.argv[3])
colours = set(sample_colours(width, bpp, rows, 4))
assert len(colours) >= 20, "the statistics screenshot is (nearly) a single colour"
print(f"moved {moved:.1f}; score {score}, {earned} coins, {stats['timeAlive']}; screenshot {width}x{height}")
PY
