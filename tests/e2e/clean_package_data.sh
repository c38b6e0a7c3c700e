#!/usr/bin/env bash
# "Clean package data" as a player meets it: the compliance button (shown
# under Hw without the Honor flag) asks first; "Cancel" keeps everything;
# "Delete" wipes the profile and the game starts again, on a fresh profile,
# in the same process slot (the automation channel keeps answering).
set -euo pipefail
source "$(dirname "$0")/tools/window.sh"

# The restarted program reads what is left of standard input, so the second
# half is written only once the program has started again (its log says so
# twice), however long a loaded machine takes for it.
{
  printf 'await Day1/CollectButton 240\nwait 1\nstate\nclick Day1/CollectButton\nwait 1.2\nkey J\nstate\nclick CleanDataButton\nframes 2\nclick CleanNoButton\nstate\n'
  printf 'click CleanDataButton\nframes 2\nclick CleanYesButton\n'
  until [[ $(grep -c "Orbivore starting" "$work/log" 2>/dev/null) -ge 2 ]]; do sleep 0.2; done
  printf 'await Day1/CollectButton 240\nstate\nquit\n'
} | timeout 400 "$bin" --automation --profile "$work/profile" --native "SetPlatform Hw false" \
    >"$work/answers" 2>"$work/log" || { echo "exit status $?"; cat "$work/answers" "$work/log"; exit 1; }

python3 - "$work/answers" "$work/log" <<'PY'
import json, sys
answers = open(sys.argv[1], encoding="utf-8").read().splitlines()
log = open(sys.argv[2], encoding="utf-8").read()
states = [json.loads(a) for a in answers if a.startswith("{")]
errors = [a for a in answers if a.startswith("error")]
assert not errors, errors
assert len(states) == 4, answers
fresh, rich, kept, restarted = (s["coins"] for s in states)
assert rich > fresh, (fresh, rich)
assert kept == rich, "Cancel must keep the profile"
assert restarted == fresh, f"after the cleaning the balance is {restarted}, a fresh profile has {fresh}"
assert log.count("Orbivore starting") == 2, "the game did not start again"
assert "Clean package data: profile removed" in log
print(f"coins {fresh} -> {rich}, kept on cancel, {restarted} after the cleaning")
PY
