#!/usr/bin/env bash
# Builds the libFuzzer targets (preset fuzz: clang, AddressSanitizer and UndefinedBehaviorSanitizer)
# and runs each of them for a while, the three side by side.
# Usage: scripts/fuzz.sh [SECONDS]   (each target's time; default 600)
# The corpus grows in build-fuzz/corpus/<target>/ from the kept inputs in tests/fuzz/regressions/.
# A crash, hang, leak or sanitizer report leaves its input in build-fuzz/findings/<target>/ and
# ends the script with exit code 1: fix the cause, then keep the input in
# tests/fuzz/regressions/<target>/ so that the normal test run replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
bash scripts/setup.sh test fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(( $(nproc) < 6 ? $(nproc) : 6 ))"

declare -A max_len=([show_read]=65600 [hid_descriptor]=4096 [settings_file]=8192)
pids=()
for target in show_read hid_descriptor settings_file; do
  corpus=build-fuzz/corpus/$target findings=build-fuzz/findings/$target
  mkdir -p "$corpus" "$findings"
  cp -n tests/fuzz/regressions/$target/* "$corpus"/ 2>/dev/null || true
  build-fuzz/tests/fuzz/fuzz_$target -max_total_time="$seconds" -max_len="${max_len[$target]}" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" \
    >"build-fuzz/fuzz_$target.log" 2>&1 &
  pids+=($!)
done
status=0
for i in 0 1 2; do
  target=$(echo show_read hid_descriptor settings_file | cut -d' ' -f$((i + 1)))
  if wait "${pids[$i]}"; then
    echo "fuzz $target: $(grep -E '^stat::number_of_executed_units' "build-fuzz/fuzz_$target.log" | awk '{print $2}') runs in ${seconds} s, no finding"
  else
    echo "fuzz $target: FINDING, see build-fuzz/fuzz_$target.log and build-fuzz/findings/$target/" >&2
    status=1
  fi
done
exit $status
