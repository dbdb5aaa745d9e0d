#!/usr/bin/env bash
# Soak: headless matches of four computer riders over every difficulty, every bullet strength,
# every map and several arena sizes, down to the smallest play window, with the engine's
# invariants checked at every tick (--check). Fails on the first run that exits non-zero (a
# broken invariant, a sanitizer report, a crash) or does not play all its rounds.
#   tools/soak.sh [path/to/vortelle-sim] [rounds per run]
set -euo pipefail
sim=${1:-build/vortelle-sim}
rounds=${2:-5}
total=0
runs=0
start=$(date +%s)
for size in 234x211 400x300 640x480 1016x700; do
  for map in blank border talvori easteregg logo; do
    for bullets in off weak med strong; do
      for difficulty in easy medium hard select easy,medium,hard,select; do
        seed=$((runs * 7919 + 12345))
        out=$("$sim" --players 4 --rounds "$rounds" --riders cccc --difficulty "$difficulty" \
                     --bullets "$bullets" --map "$map" --size "$size" --seed "$seed" --check) || {
          echo "soak: FAILED: --difficulty $difficulty --bullets $bullets --map $map --size $size --seed $seed" >&2
          exit 1
        }
        played=$(sed -n 's/^rounds: //p' <<<"$out")
        if [ "$played" != "$rounds" ]; then
          echo "soak: played $played of $rounds rounds: --difficulty $difficulty --bullets $bullets --map $map --size $size --seed $seed" >&2
          exit 1
        fi
        total=$((total + played))
        runs=$((runs + 1))
      done
    done
  done
done
echo "soak: $runs runs, $total rounds, $(( $(date +%s) - start )) s, no fault"
