#!/usr/bin/env python3
"""Strength ladder: plays paired seeded vortelle-sim matches between computer levels and prints,
per pairing, the wins, draws, the win rate over decided rounds with its 95 % Wilson interval and
the Elo difference. The rate is over decided rounds: draws (every rider crashed) and rounds
settled in their first tick by a walled-in start pixel ("start") are shown apart.

Every pairing is played with each level in each seat it can take (one against one: both seats;
one against three: the single rider in each of the four seats), on every map and size given,
with the same seeds, so that neither seat nor map favours a side. Matches run in parallel.

Examples (bench/README.md has the ones used for the published figures):
  tools/ladder.py build/vortelle-sim --pair expert:hard --seeds 2 --rounds 4
  tools/ladder.py build/vortelle-sim --pair expert:hard --one-vs-three --bullets strong
  tools/ladder.py build/vortelle-sim --ladder easy,medium,hard,expert
"""
import argparse
import concurrent.futures
import itertools
import math
import os
import subprocess
import sys

MAPS = ["blank", "border", "talvori", "easteregg", "logo"]
SIZES = ["400x300", "1016x700", "1920x1080"]


def wilson(wins, n, z=1.959964):
    if n == 0:
        return (0.0, 1.0)
    p = wins / n
    d = 1 + z * z / n
    centre = (p + z * z / (2 * n)) / d
    half = z * math.sqrt(p * (1 - p) / n + z * z / (4 * n * n)) / d
    return (max(0.0, centre - half), min(1.0, centre + half))


def elo(p):
    if p <= 0.0:
        return float("-inf")
    if p >= 1.0:
        return float("inf")
    return 400.0 * math.log10(p / (1.0 - p))


def run_match(job):
    sim, seats, players, args = job
    cmd = [sim, "--players", str(players), "--riders", "cccc",
           "--difficulty", ",".join(seats), "--rounds", str(args["rounds"]),
           "--bullets", args["bullets"], "--map", args["map"], "--size", args["size"],
           "--seed", str(args["seed"]), "--trace"]
    out = subprocess.run(cmd, capture_output=True, text=True, check=True,
                         timeout=args["timeout"]).stdout
    # "round <n> ticks <t> winner <w> ...": a round over in its first tick was settled by a
    # start pixel walled in on a map (no move was free), not by play; it is counted apart.
    wins, draws, forced, rounds = [0] * players, 0, 0, 0
    for line in out.splitlines():
        f = line.split()
        if len(f) < 6 or f[0] != "round":
            continue
        rounds += 1
        ticks, winner = int(f[3]), int(f[5])
        if ticks <= 1:
            forced += 1
        elif winner == 0:
            draws += 1
        else:
            wins[winner - 1] += 1
    if rounds != args["rounds"]:
        raise RuntimeError("wrong number of rounds from: " + " ".join(cmd))
    return job, wins, draws, forced


def jobs_for(sim, a, b, opts):
    """Matches of level a against level b: seatings x maps x sizes x seeds."""
    if opts.one_vs_three:
        players = 4
        seatings = [[a if s == i else b for s in range(4)] for i in range(4)]
    else:
        players = 2
        seatings = [[a, b, "hard", "hard"], [b, a, "hard", "hard"]]
    for seats, m, size, k in itertools.product(seatings, opts.maps, opts.sizes, range(opts.seeds)):
        yield (sim, tuple(seats), players,
               {"rounds": opts.rounds, "bullets": opts.bullets, "map": m, "size": size,
                "seed": opts.seed + 7919 * k, "timeout": opts.timeout})


def play_pairing(sim, a, b, opts, pool):
    a_wins = b_wins = draws = forced = 0
    per_size = {}
    for job, wins, d, f in pool.map(run_match, list(jobs_for(sim, a, b, opts))):
        seats, players, args = job[1], job[2], job[3]
        # One against three: only the lone rider's wins are a's; the others' are b's.
        wa = sum(w for s, w in zip(seats[:players], wins) if s == a)
        wb = sum(w for s, w in zip(seats[:players], wins) if s != a)
        if a == b:  # a level against itself: rider 1 is "a"
            wa, wb = wins[0], sum(wins[1:])
        a_wins += wa
        b_wins += wb
        draws += d
        forced += f
        cell = per_size.setdefault(args["size"], [0, 0, 0, 0])
        cell[0] += wa
        cell[1] += wb
        cell[2] += d
        cell[3] += f
    return a_wins, b_wins, draws, forced, per_size


def line(label, a_wins, b_wins, draws, forced):
    decided = a_wins + b_wins
    rate = a_wins / decided if decided else 0.0
    lo, hi = wilson(a_wins, decided)
    e = elo(rate) if decided else 0.0
    return (f"{label:<22} {a_wins:>6} {b_wins:>6} {draws:>6} {forced:>6} {rate * 100:>7.1f}%"
            f"  [{lo * 100:5.1f}%, {hi * 100:5.1f}%] {e:>+8.0f}")


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("sim", help="path to vortelle-sim")
    ap.add_argument("--pair", action="append", default=[],
                    help="A:B, level A against level B (easy, medium, hard, expert)")
    ap.add_argument("--ladder", help="comma-separated levels: every pair of them")
    ap.add_argument("--one-vs-three", action="store_true",
                    help="one rider of level A against three of level B")
    ap.add_argument("--bullets", default="off", choices=["off", "weak", "med", "strong"])
    ap.add_argument("--maps", default=",".join(MAPS))
    ap.add_argument("--sizes", default=",".join(SIZES))
    ap.add_argument("--seeds", type=int, default=2, help="seeds per seating, map and size")
    ap.add_argument("--seed", type=int, default=1700000000, help="first seed")
    ap.add_argument("--rounds", type=int, default=4, help="rounds per match")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--timeout", type=int, default=3600, help="seconds per match")
    ap.add_argument("--by-size", action="store_true", help="also print each size's figures")
    opts = ap.parse_args()
    opts.maps = opts.maps.split(",")
    opts.sizes = opts.sizes.split(",")

    pairs = [tuple(p.split(":")) for p in opts.pair]
    if opts.ladder:
        levels = opts.ladder.split(",")
        pairs += [(levels[j], levels[i]) for i in range(len(levels))
                  for j in range(i + 1, len(levels))]
    if not pairs:
        ap.error("give --pair or --ladder")

    print(f"# bullets {opts.bullets}, {'one against three' if opts.one_vs_three else 'one against one'}, "
          f"maps {','.join(opts.maps)}, sizes {','.join(opts.sizes)}, {opts.seeds} seed(s), "
          f"{opts.rounds} round(s) a match, seeds from {opts.seed}")
    print(f"{'pairing (A vs B)':<22} {'A wins':>6} {'B wins':>6} {'draws':>6} {'start':>6}"
          f" {'A rate':>8}"
          f"  {'95% Wilson':<16} {'Elo A-B':>8}")
    with concurrent.futures.ProcessPoolExecutor(max_workers=opts.jobs) as pool:
        for a, b in pairs:
            a_wins, b_wins, draws, forced, per_size = play_pairing(opts.sim, a, b, opts, pool)
            print(line(f"{a} vs {b}", a_wins, b_wins, draws, forced), flush=True)
            if opts.by_size:
                for size, (wa, wb, d, f) in per_size.items():
                    print(line(f"  {size}", wa, wb, d, f), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
