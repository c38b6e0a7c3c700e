#!/usr/bin/env bash
# make replays: records every replay in tests/replays/ anew with the current
# game and data. Each keeps its input, frame lengths, seed and starting
# profile; its data hash and final state hash become the current ones. Run it
# after a deliberate change of the game's behaviour and commit the replays
# with that change, saying why.
set -euo pipefail
bin="$(realpath "${1:-build/release/orbivore}")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for replay in tests/replays/*.replay; do
  before=$(grep '"finalHash"' "$replay")
  "$bin" --replay "$replay" --record "$replay" --profile "$work/profile" 2>"$work/err" >/dev/null ||
    { cat "$work/err"; exit 1; }
  after=$(grep '"finalHash"' "$replay")
  if [[ "$before" == "$after" ]]; then echo "unchanged  $replay"; else echo "recorded   $replay"; fi
done
