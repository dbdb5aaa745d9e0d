#!/usr/bin/env bash
# Records the pinned traces that pinned_traces_test compares with: every case in cases.txt,
# played by the simulator, its round lines and its totals. Run it only when a change of the
# game's behaviour is meant, and say so in the commit.
#   tests/tools/traces/record.sh build/vortelle-sim
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")
sim=${1:?usage: record.sh PATH/TO/vortelle-sim}
out="$here/traces.txt"
: > "$out"
while read -r c; do
  echo "## $c" >> "$out"
  # shellcheck disable=SC2086
  "$sim" $c --trace | grep -E '^(round |rounds:|ticks:|wins:|no_winner:)' >> "$out"
done < "$here/cases.txt"
echo "recorded $(grep -c '^## ' "$out") cases in $out"
