#!/usr/bin/env bash
# A session recorded through the automation channel (a controller's button
# and a native message among its input) plays back the same headless,
# whether it ran in a window or headless.
#
# In a window the start-up waits on work whose length depends on the machine
# (the music and effects are synthesized on a worker thread while the notice
# shows, here on a sound device that plays nothing), so the recording keeps
# the frame of the hand-over to the game scene and the replay hands over at
# that frame; the session waits for the menu's daily bonus to be shown, not
# for a fixed time, so a loaded machine cannot make it click too early.
#
# A window of another shape (here a portrait screen filled by --fullscreen)
# shows another part of the arena, which decides which sounds play: its
# recording keeps the picture sizes and plays back the same too.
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
wait 2
drag 700 600 1100 350 1
key Z
key PadB
native SetPlatform Oppo
wait 1
quit
CMDS

# Records the commands (extra arguments: how to run; a leading "xvfb-run ..."
# up to "--" runs the game on a display of its own), then replays the
# recording headless and compares the final state's hash.
record_and_replay() {
  local name=$1
  shift
  local launcher=()
  if [[ "${1:-}" == xvfb-run ]]; then
    while [[ "$1" != -- ]]; do launcher+=("$1"); shift; done
    shift
  fi
  local status=0
  SDL_AUDIODRIVER=dummy timeout 240 "${launcher[@]}" "$bin" --automation --seed 5 --profile "$work/profile-$name" \
    --record "$work/$name.replay" "$@" <"$work/commands" >"$work/answers" 2>"$work/log" || status=$?
  if [[ $status -ne 0 ]]; then echo "$name recording: exit status $status"; cat "$work/answers" "$work/log"; exit 1; fi
  if grep -qv '^ok$' "$work/answers"; then echo "$name: a command failed:"; cat "$work/answers"; exit 1; fi
  recorded=$(sed -n 's/.*final state hash \([0-9a-f]*\).*/\1/p' "$work/log")
  [[ -n "$recorded" ]] || { echo "$name: no final state hash in the log"; cat "$work/log"; exit 1; }
  grep -q '"handover"' "$work/$name.replay" || { echo "$name: the recording holds no hand-over"; exit 1; }
  grep -q '"pointer"' "$work/$name.replay" || { echo "$name: the recording holds no pointer input"; exit 1; }
  grep -q '"button"' "$work/$name.replay" || { echo "$name: the recording holds no controller button"; exit 1; }
  grep -q '"native"' "$work/$name.replay" || { echo "$name: the recording holds no native message"; exit 1; }
  status=0
  timeout 300 "$bin" --replay "$work/$name.replay" --profile "$work/replay-$name" >"$work/out" 2>"$work/err" || status=$?
  if [[ $status -ne 0 ]]; then echo "$name replay: exit status $status"; cat "$work/out"; grep -v "\[info\]" "$work/err"; exit 1; fi
  grep -q "final state hash $recorded" "$work/out" || { echo "$name: recorded $recorded, replayed:"; cat "$work/out"; exit 1; }
  echo "$name recording replayed headless to $recorded"
}

record_and_replay window
# The sounds were synthesized during the window's start-up, not dropped.
grep -q "Audio: music and 12 effects synthesized" "$work/log" || { echo "no sounds synthesized:"; cat "$work/log"; exit 1; }
record_and_replay headless --headless
record_and_replay portrait xvfb-run -a -s "-screen 0 720x1280x24" -- --fullscreen
grep -q '"camera",720,1280' "$work/portrait.replay" || { echo "portrait: the recording holds no portrait picture size"; exit 1; }
