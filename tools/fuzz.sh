#!/usr/bin/env bash
# make fuzz: runs every libFuzzer target of build/fuzz for a bounded time.
#   tools/fuzz.sh BUILD_DIR SECONDS_PER_TARGET
# Each target starts from its seed corpus (fuzz/corpus/NAME, read only) and
# keeps what it learns in BUILD_DIR/corpus/NAME. A crash, a leak or a timeout
# leaves its input in BUILD_DIR/findings/; copy it into fuzz/corpus/NAME so
# that make test replays it from then on. The targets' own output is closed
# (their log lines would fill hundreds of MB a minute); libFuzzer's lines and
# the sanitizers' reports still reach the log.
set -u
build=${1:?build folder}
seconds=${2:-60}
status=0
mkdir -p "$build/findings"
for target in "$build"/fuzz/fuzz_*; do
  [[ -x "$target" ]] || continue
  name=$(basename "$target"); name=${name#fuzz_}
  mkdir -p "$build/corpus/$name"
  echo "== $name: $seconds s"
  if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=200000 \
       -print_final_stats=1 -close_fd_mask=3 -artifact_prefix="$build/findings/$name-" \
       "$build/corpus/$name" "fuzz/corpus/$name" 2>"$build/findings/$name.log"; then
    echo "!! $name found a fault: see $build/findings/$name.log and $build/findings/$name-*"
    status=1
  fi
  grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$build/findings/$name.log" | sed "s/^/   /"
done
exit $status
