#!/usr/bin/env bash
# Runs every libFuzzer target for a while, starting from the saved corpus; any finding is copied
# into fuzz/corpus/<name>/ so that the replay tests keep checking it.
#   tools/fuzz.sh [build dir] [seconds per target]
set -uo pipefail
build=$(cd "${1:-build-fuzz}" && pwd)
seconds=${2:-600}
root=$(cd "$(dirname "$0")/.." && pwd)
status=0
for bin in "$build"/fuzz/*_fuzz; do
  name=$(basename "$bin" _fuzz)
  work=$(mktemp -d)
  cp -r "$root/fuzz/corpus/$name/." "$work/" 2>/dev/null || true
  echo "fuzz: $name for $seconds s"
  (cd "$work" && "$bin" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
       -print_final_stats=1 . > "$work/log" 2>&1)
  code=$?
  grep -E '^(Done [0-9]+ runs|stat::(number_of_executed_units|new_units_added|peak_rss_mb)|SUMMARY|==[0-9]+==ERROR)' "$work/log"
  if [ $code -ne 0 ]; then
    echo "fuzz: $name exited with $code"
    tail -n 30 "$work/log"
    status=1
  fi
  for crash in "$work"/crash-* "$work"/timeout-* "$work"/oom-* "$work"/leak-*; do
    [ -e "$crash" ] || continue
    cp "$crash" "$root/fuzz/corpus/$name/"
    echo "fuzz: $name found $(basename "$crash"), kept in fuzz/corpus/$name/"
    status=1
  done
  rm -rf "$work"
done
exit $status
