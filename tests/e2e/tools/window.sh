# The set-up every window test shares, sourced right after `set -euo
# pipefail` (so it sees the test's own arguments): reruns the test under a
# virtual display when there is none, then gives it the game binary ($bin,
# from the first argument) and a scratch folder ($work) removed on exit.
# A test may set $screen (WxHxDEPTH) before sourcing it.
if [[ -z "${DISPLAY:-}" ]]; then
  exec xvfb-run -a -s "-screen 0 ${screen:-1920x1080x24}" bash "$0" "$@"
fi
bin="$(realpath "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
