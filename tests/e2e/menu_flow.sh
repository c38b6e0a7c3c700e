#!/usr/bin/env bash
# A new player's first minutes, in a window through the automation channel:
# a fresh profile opens on the menu with the daily bonus; collect it; Play
# opens the tutorial, closing it starts the match; wait for the blob to die
# and come back to the menu with the coins earned; coins with the developer
# key J; buy and equip a skin and a font, play and see the blob wear them;
# then every language, with a screenshot of the menu in each (written to
# $ORB_E2E_SHOTS when set, for looking at them).
set -euo pipefail
source "$(dirname "$0")/tools/window.sh"
shots="${ORB_E2E_SHOTS:-$work/shots}"
mkdir -p "$shots"

PYTHONPATH="$(dirname "$0")/tools" python3 - "$bin" "$work" "$shots" <<'PY'
import json, subprocess, sys
from png import read_png, sample_colours

binary, work, shots = sys.argv[1:4]
game = subprocess.Popen([binary, "--automation", "--profile", f"{work}/profile", "--seed", "11"],
                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=open(f"{work}/log", "w"),
                        text=True, encoding="utf-8")

def send(line):
    game.stdin.write(line + "\n")
    game.stdin.flush()
    answer = game.stdout.readline().rstrip("\n")
    assert answer, f"no answer to {line!r}; log:\n" + open(f"{work}/log").read()[-3000:]
    return answer

def ok(line):
    answer = send(line)
    assert answer == "ok", f"{line!r} answered {answer!r}"

def state():
    return json.loads(send("state"))

def shot(name):
    path = f"{shots}/{name}.png"
    ok(f"screenshot {path}")
    width, height, bpp, rows = read_png(path)
    assert len(set(sample_colours(width, bpp, rows, 8))) > 20, f"{name}: a flat picture"
    return path

try:
    # The start-up scene's health notice first, then the game scene and its menu.
    for _ in range(40):
        ok("wait 0.5")
        s = state()
        if s.get("menu") and s["menu"]["dailyBonus"]["shown"]:
            break
    else:
        raise AssertionError(f"no menu after the start-up: {s}")
    menu = s["menu"]
    assert s["game"]["state"] == "Menu" and menu["shown"], s
    assert menu["dailyBonus"]["shown"] and menu["dailyBonus"]["activeDay"] == 1, menu["dailyBonus"]
    assert not menu["mainView"], menu
    shot("daily_bonus")
    ok("click Day1/CollectButton")
    ok("wait 1.2")
    menu = state()["menu"]
    assert menu["mainView"] and menu["coinText"] == "100" and not menu["dailyBonus"]["shown"], menu
    shot("menu")

    # The first Play teaches; closing the tutorial plays.
    ok("click PlayButton")
    ok("wait 1.1")
    s = state()
    assert s["menu"]["panel"] == "TutorialPanel" and s["game"]["state"] == "Menu", s["menu"]
    shot("tutorial")
    ok("click TutorialOkButton")
    ok("wait 1.3")
    s = state()
    assert s["game"]["state"] == "Game" and s["game"]["player"]["alive"], s["game"]
    assert not s["menu"]["shown"], s["menu"]
    shot("match")

    # Until the blob dies (it sits still; the arena's blobs come for it).
    for _ in range(120):
        ok("wait 2")
        s = state()
        if not s["game"]["player"]["alive"]:
            break
    else:
        raise AssertionError("the user's blob lived for four minutes")
    # Leave the statistics panel when it shows; the menu comes back.
    for _ in range(20):
        s = state()
        if s["menu"]["shown"] and s["game"]["state"] == "Menu":
            break
        if "PlayerStatisticPanel" in json.dumps(s["ui"]["shown"]):
            send("click ExitButton")
        ok("wait 0.5")
    else:
        raise AssertionError(f"no menu after the death: {s}")
    ok("wait 0.2")
    s = state()
    assert s["menu"]["mainView"], s["menu"]
    assert int(s["menu"]["coinText"]) == s["coins"] >= 100, (s["menu"]["coinText"], s["coins"])
    earned = s["coins"]

    # Coins from the developer key, then a skin and a font.
    ok("hold J 0.2")
    s = state()
    assert s["coins"] >= earned + 1000 and s["menu"]["coinText"] == str(s["coins"]), s["coins"]
    ok("click SkinsButton")
    ok("wait 1.1")
    ok("click Skin1/BuyButton")
    s = state()
    skin1 = [i for i in s["menu"]["skins"]["items"] if i["name"] == "Skin1"][0]
    assert skin1["owned"] and skin1["inUse"] and s["menu"]["skins"]["inUse"] == "Skin1", skin1
    ok("click Skin1/ColorPanel/ColorRightButton")
    shot("shop_skins")
    ok("click SkinsExitButton")
    ok("wait 1.1")
    ok("click FontsButton")
    ok("wait 1.1")
    ok("click Font3/BuyButton")
    s = state()
    assert s["menu"]["fonts"]["inUse"] == "Font3", s["menu"]["fonts"]
    shot("shop_fonts")
    ok("click FontsExitButton")
    ok("wait 1.1")
    # The field shows the shipped name; the click selects it, so typing replaces it.
    assert s["menu"]["nickname"] not in ("", "Blob"), s["menu"]["nickname"]
    ok("click NameInputField")
    ok("type Blob")
    ok("click PlayButton")
    ok("wait 1.3")
    s = state()
    assert s["game"]["state"] == "Game" and s["game"]["player"]["name"] == "Blob", s["game"]
    assert s["menu"]["wearing"] == {"face": "skins/Skin1", "font": "Lobster Two"}, s["menu"]["wearing"]
    shot("match_with_skin")

    # Back to the menu through the rest of this life.
    for _ in range(150):
        s = state()
        if s["menu"]["shown"] and s["menu"]["mainView"]:
            break
        if "PlayerStatisticPanel" in json.dumps(s["ui"]["shown"]):
            send("click ExitButton")
        ok("wait 2")
    else:
        raise AssertionError("no menu after the second life")

    # Every language: the settings and the main view in each, in its own script.
    languages = ["English", "Chinese", "Spanish", "German", "Korean", "French", "Russian", "Japanese", "Italian",
                 "Turkish", "Portuguese"]
    for i, language in enumerate(languages):
        ok("click SettingsButton")
        ok("wait 1.1")
        if i:
            ok("click LanguageRightButton")
        s = state()
        assert s["language"] == language and s["menu"]["language"] == language, (language, s["language"])
        shot(f"settings_{language}")
        ok("click SettingsExitButton")
        ok("wait 1.1")
        shot(f"menu_{language}")
    ok("quit")
    game.wait(timeout=30)
    print(f"menu flow done; {earned} coins after the first life; screenshots in {shots}")
finally:
    if game.poll() is None:
        game.kill()
PY
