#!/usr/bin/env python3
"""The crowd run: the headless game with 600 blobs (599 AI and the pilot) and
10 000 food items, for the frame cost at a size far above the shipped arena.

    tools/crowd.py --binary build/release/orbivore --runs 3

The shipped scene data is copied to a scratch folder with the arena grown to
+-953 (the mega food, ghost bonuses and portals by the same area, so their
density stays the shipped one, and the arena's closing out of reach) and the game runs headless with the pilot for
--seconds. Prints each run's report timing (median, 99th percentile and
maximum frame cost, the invariant checks' share) and, with --frames FILE, the
last run's --frame-costs file (every frame's cost and where it went) for
looking at the slow frames. Exit status 2 when a run fails.
"""
import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SHIPPED_DATA = os.path.join(HERE, "..", "data")


def crowd_data(folder, half_width, blobs, food, closing_mass):
    """A copy of the shipped data with the crowd's arena and counts."""
    shutil.copytree(SHIPPED_DATA, folder)
    with open(os.path.join(folder, "match.json")) as f:
        match = json.load(f)
    with open(os.path.join(folder, "arena.json")) as f:
        arena = json.load(f)
    old_width = match["areaRangeX"][1] - match["areaRangeX"][0]
    old_height = match["areaRangeY"][1] - match["areaRangeY"][0]
    area = (2 * half_width) ** 2 / (old_width * old_height)
    match["areaRangeX"] = [-half_width, half_width]
    match["areaRangeY"] = [-half_width, half_width]
    match["playerCount"] = blobs
    arena["foodCount"] = food
    for key in ("megaFoodCount", "ghostBonusCount", "portalCount"):
        arena[key] = round(arena[key] * area)
    with open(os.path.join(folder, "match.json"), "w") as f:
        json.dump(match, f, indent=2)
    with open(os.path.join(folder, "arena.json"), "w") as f:
        json.dump(arena, f, indent=2)
    # The tenth of 600 blobs always passes the shipped closing mass, which
    # would close the arena every few seconds and leave it mostly empty.
    hud_file = os.path.join(folder, "hud.json")
    with open(hud_file) as f:
        hud = f.read()
    hud, count = re.subn(r'"closingMass"\s*:\s*[0-9.]+', f'"closingMass": {closing_mass}', hud)
    if count != 1:
        raise SystemExit("crowd: hud.json has no closingMass to set")
    with open(hud_file, "w") as f:
        f.write(hud)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", default=os.path.join(HERE, "..", "build", "release", "orbivore"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--seed", type=int, default=1, help="seed of the first run; the others count up")
    parser.add_argument("--same-seed", action="store_true", help="every run on the first run's seed")
    parser.add_argument("--half-width", type=int, default=953)
    parser.add_argument("--blobs", type=int, default=600)
    parser.add_argument("--food", type=int, default=10000)
    parser.add_argument("--closing-mass", type=int, default=10000)
    parser.add_argument("--frames", help="write the last run's per-frame costs to this file")
    parser.add_argument("--keep-report", help="copy the last run's report to this file")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="orbivore-crowd-") as scratch:
        data = os.path.join(scratch, "data")
        crowd_data(data, args.half_width, args.blobs, args.food, args.closing_mass)
        medians, p99s = [], []
        for run in range(args.runs):
            seed = args.seed if args.same_seed else args.seed + run
            profile = os.path.join(scratch, f"profile{run}")
            report = os.path.join(scratch, f"report{run}.json")
            cmd = [args.binary, "--headless", "--autopilot", "--seconds", str(args.seconds), "--seed", str(seed),
                   "--data", data, "--profile", profile, "--report", report]
            if args.frames and run == args.runs - 1:
                cmd += ["--frame-costs", os.path.abspath(args.frames)]
            done = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            if done.returncode != 0:
                sys.stderr.write(done.stderr)
                print(f"run {run + 1} (seed {seed}) failed with exit status {done.returncode}", file=sys.stderr)
                return 2
            with open(report) as f:
                result = json.load(f)
            timing = result["timing"]
            medians.append(timing["frameCostMedianUs"])
            p99s.append(timing["frameCostP99Us"])
            print(f"run {run + 1} seed {seed}: median {timing['frameCostMedianUs']:.0f} us, "
                  f"p99 {timing['frameCostP99Us']:.0f} us, max {timing['frameCostMaxUs']:.0f} us, "
                  f"invariant checks {100 * timing['invariantChecksShare']:.1f} %, "
                  f"violations {len(result['violations'])}")
            if args.keep_report and run == args.runs - 1:
                shutil.copyfile(report, args.keep_report)
        if args.runs > 1:
            print(f"median of runs: median {statistics.median(medians):.0f} us, p99 {statistics.median(p99s):.0f} us")
    return 0


if __name__ == "__main__":
    sys.exit(main())
