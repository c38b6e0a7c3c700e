#!/usr/bin/env python3
"""Windowed soak: the game in a window under a virtual display, the pilot
playing, for a given time; samples resident memory and reports its growth
after warm-up.

    tools/soak.py --binary build/release/orbivore --minutes 60

A short run first checks that the picture fills the screen (a screenshot
of the screen's size with every corner drawn). Prints one sample line every
--every seconds and a summary at the end (with the medians of the run's
four quarters); with --csv the samples go to a file as well, and with
--mappings the resident memory of each kind of mapping (the heap, anonymous
mappings, each library and font file) goes to a file every
--mappings-every seconds, to find what grows. Exit status 1 when the peak is above
--max-peak-mb or the resident memory after warm-up grew by more than
--max-growth-mb, 2 when the game could not be started or died.
"""
import argparse
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e", "tools"))
from png import read_png  # noqa: E402


def rss_kib(pid):
    """(VmRSS, VmHWM) of a process in KiB, or None once it is gone."""
    try:
        with open(f"/proc/{pid}/status") as f:
            fields = dict(line.split(":", 1) for line in f if ":" in line)
        return int(fields["VmRSS"].split()[0]), int(fields["VmHWM"].split()[0])
    except (OSError, KeyError, ValueError):
        return None


def mappings_kib(pid):
    """Resident KiB per kind of mapping: [heap], [anon], [stack], SYSV shared
    memory, or a file's base name. None once the process is gone."""
    groups = {}
    name = None
    try:
        with open(f"/proc/{pid}/smaps") as f:
            for line in f:
                head = line.split(None, 5)
                if len(head) >= 5 and "-" in head[0] and not head[0].endswith(":"):
                    path = head[5].strip() if len(head) > 5 else ""
                    if path.startswith("[stack"):
                        path = "[stack]"
                    elif path.startswith("/SYSV"):
                        path = "[sysv]"
                    elif path.startswith("/"):
                        path = os.path.basename(path)
                    name = path or "[anon]"
                elif line.startswith("Rss:") and name is not None:
                    groups[name] = groups.get(name, 0) + int(line.split()[1])
    except (OSError, ValueError):
        return None
    return groups


def find_game(root_pid, name):
    """The game's pid below xvfb-run (its shell and Xvfb are its siblings)."""
    try:
        out = subprocess.run(["ps", "-e", "-o", "pid=,ppid=,comm="], capture_output=True, text=True).stdout
    except OSError:
        return None
    children = {}
    comm = {}
    for line in out.splitlines():
        parts = line.split(None, 2)
        if len(parts) == 3:
            pid, ppid = int(parts[0]), int(parts[1])
            children.setdefault(ppid, []).append(pid)
            comm[pid] = parts[2].strip()
    todo = [root_pid]
    while todo:
        pid = todo.pop()
        if comm.get(pid, "").startswith(name[:15]) and pid != root_pid:
            return pid
        todo.extend(children.get(pid, []))
    return None


def check_picture(args, profile, want):
    """None when a screenshot of the game has the screen's size and every
    corner drawn; otherwise what is wrong."""
    shot = os.path.join(profile, "soak-shot.png")
    command = ["xvfb-run", "-a", "-s", f"-screen 0 {args.screen}", args.binary, "--autopilot", "--fullscreen",
               "--profile", os.path.join(profile, "check"), "--automation"] + args.extra
    try:
        subprocess.run(command, input=f"frames 60\nscreenshot {shot}\nquit\n", text=True, capture_output=True,
                       timeout=120)
    except subprocess.TimeoutExpired:
        return "the game did not take its screenshot"
    if not os.path.exists(shot):
        return "the game wrote no screenshot"
    width, height, bpp, rows = read_png(shot)
    if (width, height) != want:
        return f"the game draws {width}x{height}, not the screen's {want[0]}x{want[1]}"
    for x0, y0 in ((0, 0), (width - 100, 0), (0, height - 100), (width - 100, height - 100)):
        if all(rows[y][x * bpp:x * bpp + 3] == b"\0\0\0" for y in range(y0, y0 + 100, 5) for x in range(x0, x0 + 100, 5)):
            return f"nothing drawn in the corner at {x0},{y0} of the {width}x{height} picture"
    return None


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--binary", default="build/release/orbivore")
    ap.add_argument("--minutes", type=float, default=60.0)
    ap.add_argument("--warmup-minutes", type=float, default=3.0)
    ap.add_argument("--every", type=float, default=10.0, help="seconds between samples")
    ap.add_argument("--screen", default="1920x1080x24")
    ap.add_argument("--max-peak-mb", type=float, default=200.0)
    ap.add_argument("--max-growth-mb", type=float, default=10.0)
    ap.add_argument("--csv", help="write the samples here too")
    ap.add_argument("--mappings", help="write resident memory per kind of mapping here (CSV)")
    ap.add_argument("--mappings-every", type=float, default=60.0, help="seconds between mapping samples")
    ap.add_argument("--profile", help="profile folder (default: a fresh temporary one)")
    ap.add_argument("extra", nargs="*", help="further arguments for the game")
    args = ap.parse_args()

    profile = args.profile or tempfile.mkdtemp(prefix="orbivore-soak-")
    # First a short run that checks the picture fills the screen: a fullscreen
    # window that only filled a corner would soak a smaller picture than the
    # one asked for (and SDL would still report the screen's size). Apart, so
    # the screenshot's memory is not in the soak's peak.
    want = tuple(int(v) for v in args.screen.split("x")[:2])
    problem = check_picture(args, profile, want)
    if problem:
        print(f"soak: {problem}", file=sys.stderr)
        return 2
    print(f"soak: the picture fills the {want[0]}x{want[1]} screen", flush=True)

    command = ["xvfb-run", "-a", "-s", f"-screen 0 {args.screen}", args.binary, "--autopilot", "--fullscreen",
               "--profile", profile] + args.extra
    runner = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    game = None
    for _ in range(100):
        game = find_game(runner.pid, os.path.basename(args.binary))
        if game or runner.poll() is not None:
            break
        time.sleep(0.1)
    if not game:
        print("soak: the game did not start", file=sys.stderr)
        runner.kill()
        return 2

    samples = []  # (seconds, rss MiB)
    peak = 0.0
    peak_at = 0.0
    start = time.monotonic()
    csv = open(args.csv, "w") if args.csv else None
    if csv:
        csv.write("seconds,rss_mb,hwm_mb\n")
    maps = open(args.mappings, "w") if args.mappings else None
    if maps:
        maps.write("seconds,mapping,rss_kb\n")
    next_maps = 0.0
    died = False
    try:
        while True:
            now = time.monotonic() - start
            value = rss_kib(game)
            if value is None:
                died = True
                break
            rss, hwm = value[0] / 1024.0, value[1] / 1024.0
            if hwm > peak:
                peak_at = now  # the peak was reached between the last sample and this one
            peak = max(peak, hwm)
            samples.append((now, rss))
            line = f"{now:8.0f} s  rss {rss:7.1f} MB  peak {hwm:7.1f} MB"
            print(line, flush=True)
            if csv:
                csv.write(f"{now:.1f},{rss:.1f},{hwm:.1f}\n")
                csv.flush()
            if maps and now >= next_maps:
                next_maps = now + args.mappings_every
                groups = mappings_kib(game) or {}
                for group, kib in sorted(groups.items(), key=lambda item: -item[1]):
                    if kib >= 256:
                        maps.write(f"{now:.0f},{group},{kib}\n")
                maps.flush()
            if now >= args.minutes * 60.0:
                break
            time.sleep(args.every)
    finally:
        try:
            os.killpg(runner.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            runner.wait(timeout=20)
        except subprocess.TimeoutExpired:
            os.killpg(runner.pid, signal.SIGKILL)
        if csv:
            csv.close()
        if maps:
            maps.close()

    if died:
        print(f"soak: the game ended after {samples[-1][0] if samples else 0:.0f} s", file=sys.stderr)
        return 2
    warm = [rss for t, rss in samples if t >= args.warmup_minutes * 60.0]
    if len(warm) < 4:
        print(f"soak: peak {peak:.1f} MB; too short to judge growth after {args.warmup_minutes} min of warm-up")
        return 1 if peak > args.max_peak_mb else 0
    # Medians of the first and last quarter after warm-up: one busy moment
    # does not count as growth.
    quarter = max(1, len(warm) // 4)
    early = statistics.median(warm[:quarter])
    late = statistics.median(warm[-quarter:])
    growth = late - early
    minutes = (samples[-1][0] - args.warmup_minutes * 60.0) / 60.0
    print(f"soak: {samples[-1][0] / 60.0:.1f} min, peak {peak:.1f} MB (reached by {peak_at / 60.0:.1f} min), after warm-up {early:.1f} -> {late:.1f} MB "
          f"({growth:+.1f} MB over {minutes:.1f} min)")
    quarters = [statistics.median(rss for t, rss in samples[i * len(samples) // 4:(i + 1) * len(samples) // 4])
                for i in range(4)] if len(samples) >= 4 else []
    if quarters:
        print("soak: medians of the four quarters " + " / ".join(f"{q:.1f}" for q in quarters) + " MB")
    ok = peak <= args.max_peak_mb and growth <= args.max_growth_mb
    print("soak: " + ("ok" if ok else f"FAILED (limits: peak {args.max_peak_mb} MB, growth {args.max_growth_mb} MB)"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
