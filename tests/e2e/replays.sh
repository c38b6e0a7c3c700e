#!/usr/bin/env bash
# Every recorded replay in tests/replays/ plays back to the final state it
# recorded. A change of the game's behaviour (or of its data) shows here as a
# changed replay: record them anew on purpose with `make replays` and say why
# in the commit.
set -uo pipefail
bin="$(realpath "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0
shopt -s nullglob
replays=(tests/replays/*.replay)
if [[ ${#replays[@]} -eq 0 ]]; then echo "no replays in tests/replays"; exit 1; fi
for replay in "${replays[@]}"; do
  if ! timeout 300 "$bin" --replay "$replay" --profile "$work/profile" >"$work/out" 2>"$work/err"; then
    echo "$replay:"; grep -v "\[info\]" "$work/err"; cat "$work/out"
    failed=1
  fi
done
if [[ $failed -ne 0 ]]; then
  echo "The game plays these replays differently now. If that is intended, run: make replays"
  exit 1
fi
# A replay recorded with other data says so instead of playing.
cp -r data "$work/data"
echo '{}' >"$work/data/extra.json"
"$bin" --replay "${replays[0]}" --data "$work/data" --profile "$work/profile" >"$work/out" 2>"$work/err"
status=$?
if [[ $status -ne 1 ]] || ! grep -q "was recorded with other scene data" "$work/err"; then
  echo "a replay with other data: expected status 1 and a line saying so, got $status"; cat "$work/err"; exit 1
fi
echo "${#replays[@]} replays play as recorded"
