#!/bin/sh
# Runs vortelle-sim several times and prints the median of its timing lines.
# usage: bench/sim_median.sh SIM RUNS [vortelle-sim arguments...]
# e.g.   taskset -c 1 bench/sim_median.sh build/vortelle-sim 11 --players 4 --difficulty hard \
#            --bullets strong --map border --seed 1000
set -eu
if [ $# -lt 2 ]; then
  echo "usage: $0 SIM RUNS [vortelle-sim arguments...]" >&2
  exit 2
fi
sim=$1
runs=$2
shift 2
out=$(mktemp)
trap 'rm -f "$out"' EXIT
i=0
while [ "$i" -lt "$runs" ]; do
  "$sim" "$@" | awk '/^(ticks|seconds|ticks_per_second):/ { printf "%s ", $2 } END { print "" }' >>"$out"
  i=$((i + 1))
done
# Columns: ticks, seconds, ticks_per_second. The ticks are the same in every run of one seed.
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo "runs: $runs"
echo "ticks: $(cut -d' ' -f1 "$out" | sort -u | tr '\n' ' ')"
echo "median seconds: $(cut -d' ' -f2 "$out" | median)"
echo "median ticks_per_second: $(cut -d' ' -f3 "$out" | median)"
echo "min/max ticks_per_second: $(cut -d' ' -f3 "$out" | sort -g | sed -n '1p;$p' | tr '\n' ' ')"
