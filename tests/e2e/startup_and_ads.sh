#!/usr/bin/env bash
# The start-up as a player sees it, and the ad layer driven from outside:
# the health notice with its loading display comes first, then the menu;
# --native messages given at launch reach the native command channel in
# order (Honor under Hw: the privacy button alone; the eye panel shown); the
# free-coins button plays the video overlay, whose end pays 1000 coins once;
# automation `native` messages change the settings again; a compliance
# button opens our own privacy page. Screenshots of the notice and the page are kept in
# ORB_SHOTS when that is set.
set -euo pipefail
source "$(dirname "$0")/tools/window.sh"
shots="${ORB_SHOTS:-$work}"

cat >"$work/commands" <<CMDS
frames 3
state
screenshot $shots/startup_notice.png
await Day1/CollectButton 240
wait 1
click Day1/CollectButton
wait 1.2
state
screenshot $shots/menu_hw_honor.png
click FreeCoinsButton
wait 1
state
screenshot $shots/video.png
wait 5
state
native SetPlatform Oppo
native EyePanel false
native SetPlatform Hw maybe
state
click PrivacyPolicyButton
frames 2
state
screenshot $shots/privacy_page.png
quit
CMDS

status=0
timeout 400 "$bin" --automation --profile "$work/profile" --native "SetPlatform Hw true" --native "EyePanel true" \
  <"$work/commands" >"$work/answers" 2>"$work/log" || status=$?
if [[ $status -ne 0 ]]; then echo "exit status $status"; cat "$work/answers" "$work/log"; exit 1; fi

PYTHONPATH="$(dirname "$0")/tools" python3 - "$work/commands" "$work/answers" "$shots" "$work/log" <<'PY'
import json, sys
from png import read_png, sample_colours
commands = open(sys.argv[1], encoding="utf-8").read().splitlines()
answers = open(sys.argv[2], encoding="utf-8").read().splitlines()
log = open(sys.argv[4], encoding="utf-8").read()
assert len(answers) == len(commands), f"{len(commands)} commands but {len(answers)} answers:\n" + "\n".join(answers)
for i, a in enumerate(answers):
    assert not a.startswith("error"), f"line {i + 1} ({commands[i]!r}) answered {a!r}"
state = lambda i: json.loads(answers[i])

first = state(1)["ads"]
assert first["startup"]["scene"] == "Startup" and first["startup"]["healthNotice"], first

menu = state(7)
later = menu["ads"]
assert later["startup"]["scene"] == "Game" and not later["startup"]["healthNotice"], later
assert later["settings"] == {"platform": "Hw", "isRongYao": True, "eyePanel": True}, later
assert later["compliance"] == {"PrivacyPolicyButton": True, "CustomerServiceButton": False,
                               "MoreGamesPageButton": False, "CleanDataButton": False}, later
assert later["platform"] == "Hw", later
coins = menu["coins"]

# Free coins: the video plays, its end pays 1000 coins, once.
playing = state(11)
assert playing["ads"]["video"]["playing"] and playing["coins"] == coins, playing["ads"]
paid = state(14)
assert not paid["ads"]["video"]["playing"], paid["ads"]
assert paid["coins"] == coins + 1000, (coins, paid["coins"])
assert paid["ads"]["rewardsSent"] == 1 and paid["ads"]["rewardedVideos"] == 1, paid["ads"]
assert paid["menu"]["coinText"] == str(coins + 1000), paid["menu"]

changed = state(18)["ads"]
# Oppo, then the eye hidden, then Hw with a flag that does not parse: the
# platform moved, the flag stayed, the buttons follow Hw with that flag.
assert changed["settings"] == {"platform": "Hw", "isRongYao": True, "eyePanel": False}, changed
assert changed["compliance"]["PrivacyPolicyButton"] and not changed["compliance"]["CleanDataButton"], changed
assert "is not true or false" in log, "the failed command is not in the log"

page = state(21)
assert "PrivacyPolicyPage" in page["ui"]["shown"], page["ui"]
assert state(21)["coins"] == coins + 1000, "a reward was paid twice"

for name in ("startup_notice.png", "menu_hw_honor.png", "video.png", "privacy_page.png"):
    width, height, bpp, rows = read_png(f"{sys.argv[3]}/{name}")
    colours = set(sample_colours(width, bpp, rows, 4))
    assert len(colours) >= 20, f"{name} is (nearly) a single colour"
print("start-up and ad layer: ok")
PY
