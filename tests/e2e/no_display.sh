#!/usr/bin/env bash
# Without a display the windowed program stops at once with one line that
# points to --headless, and a failure status.
set -uo pipefail
bin="$(realpath "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 30 "$bin" --sample physics --profile "$work/profile" \
  >"$work/out" 2>"$work/err"
status=$?
if [[ $status -ne 1 ]]; then echo "expected status 1, got $status"; cat "$work/err"; exit 1; fi
count="$(grep -c "use --headless" "$work/err")"
if [[ "$count" != 1 ]]; then echo "expected one line pointing to --headless, got $count"; cat "$work/err"; exit 1; fi
grep "use --headless" "$work/err"
