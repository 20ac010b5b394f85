#!/usr/bin/env python3
"""The soak's sampler and report (a helper of scripts/soak).

  soak-sample.py sample --root ROOT --scale K --out FILE --stop FILE
      Every product minute (60/K real seconds) until the file named by
      --stop exists: for each product process whose environment names the
      machine root ROOT (warden, zuvo, zuvo-webhost), its resident memory,
      threads and open descriptors; for the root, its files and the size of
      its trace logs. One line per figure:
          <product minute> <role> <pid> <rss kB> <threads> <descriptors>
          <product minute> root - <files> <trace log bytes> -
      A process seen before and gone now is written as
          <product minute> gone <pid> <role> - -

  soak-sample.py report --samples FILE --hours H --allowed FILE
      Each figure's first and last product hour side by side (median, and
      the range), a verdict per process, and every process that ended
      without being one of the soak's own kills (the pids in --allowed, one
      a line). Exit code 0 when every figure is flat and no process died
      otherwise, 1 when not.
"""

import argparse
import os
import statistics
import sys
import time

ROLES = ("warden", "zuvo", "zuvo-webhost")


def product_processes(root):
    want = ("ZUVO_ROOT=" + root).encode()
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            exe = os.path.basename(os.readlink(f"/proc/{name}/exe"))
            if exe.endswith(" (deleted)"):
                exe = exe[: -len(" (deleted)")]
            if exe not in ROLES:
                continue
            with open(f"/proc/{name}/environ", "rb") as f:
                if want not in f.read().split(b"\0"):
                    continue
            yield int(name), exe
        except OSError:
            continue


def figures(pid):
    rss = threads = None
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                rss = int(line.split()[1])
            elif line.startswith("Threads:"):
                threads = int(line.split()[1])
    fds = len(os.listdir(f"/proc/{pid}/fd"))
    return rss, threads, fds


def root_figures(root):
    files = 0
    log_bytes = 0
    for folder, _, names in os.walk(root):
        files += len(names)
        for n in names:
            if n.startswith("ClientZuvoLog"):
                try:
                    log_bytes += os.stat(os.path.join(folder, n)).st_size
                except OSError:
                    pass
    return files, log_bytes


def sample(args):
    period = 60.0 / args.scale
    start = time.monotonic()
    seen = {}
    with open(args.out, "a", buffering=1) as out:
        tick = 0
        while not os.path.exists(args.stop):
            minute = int((time.monotonic() - start) * args.scale / 60)
            now = {}
            for pid, role in product_processes(args.root):
                try:
                    rss, threads, fds = figures(pid)
                except (OSError, ValueError):
                    continue
                if rss is None:  # a zombie, already ended
                    continue
                now[pid] = role
                out.write(f"{minute}\t{role}\t{pid}\t{rss}\t{threads}\t{fds}\n")
            for pid, role in seen.items():
                if pid not in now:
                    out.write(f"{minute}\tgone\t{pid}\t{role}\t-\t-\n")
            seen = now
            files, log_bytes = root_figures(args.root)
            out.write(f"{minute}\troot\t-\t{files}\t{log_bytes}\t-\n")
            tick += 1
            delay = start + tick * period - time.monotonic()
            if delay > 0:
                time.sleep(delay)


# The bounds within which a figure counts as flat: the last hour's median may
# exceed the first hour's highest value by this much (see docs/soak.md for
# why each is what it is).
def bound(figure, first_high):
    if figure == "resident kB":
        return max(first_high * 0.10, 8192)
    if figure == "threads":
        return 2
    if figure == "descriptors":
        return 4
    if figure == "root files":
        return 8
    if figure == "trace log bytes":
        return max(first_high * 0.10, 65536)
    return 0


def number(value):
    """A figure as a person reads it: whole numbers whole (never 1.38365e+06),
    a median between two a half."""
    return f"{value:.0f}" if value == int(value) else f"{value:.1f}"


def report(args):
    rows = []
    with open(args.samples) as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if len(parts) == 6:
                rows.append(parts)
    last_minute = max((int(r[0]) for r in rows), default=0)
    hours = args.hours
    first = (0, 60)
    last = (max(60, hours * 60 - 60), hours * 60)
    series = {}  # (process, figure) -> [(minute, value)]
    gone = []
    for minute, role, pid, a, b, c in rows:
        minute = int(minute)
        if role == "gone":
            gone.append((minute, int(pid), a))
            continue
        if role == "root":
            series.setdefault(("machine root", "root files"), []).append((minute, int(a)))
            series.setdefault(("machine root", "trace log bytes"), []).append((minute, int(b)))
            continue
        for figure, value in (("resident kB", a), ("threads", b), ("descriptors", c)):
            series.setdefault((role, figure), []).append((minute, int(value)))

    allowed = set()
    if args.allowed and os.path.exists(args.allowed):
        with open(args.allowed) as f:
            allowed = {int(x) for x in f.read().split() if x.isdigit()}

    print(f"product minutes sampled: {last_minute + 1} (first hour: minutes {first[0]}-{first[1] - 1}, "
          f"last hour: minutes {last[0]}-{last[1] - 1})")
    header = ("process", "figure", "first hour median", "first hour range", "last hour median",
              "last hour range", "bound", "verdict")
    table = []
    verdicts = {}
    for (proc, figure), values in sorted(series.items()):
        a = [v for m, v in values if first[0] <= m < first[1]]
        b = [v for m, v in values if last[0] <= m < last[1]]
        if not a or not b:
            table.append((proc, figure, "-", "-", "-", "-", "-", "not sampled in both hours"))
            verdicts.setdefault(proc, []).append(False)
            continue
        ma, mb = statistics.median(a), statistics.median(b)
        limit = bound(figure, max(a))
        flat = mb <= max(a) + limit
        verdicts.setdefault(proc, []).append(flat)
        table.append((proc, figure, number(ma), f"{min(a)}-{max(a)}", number(mb), f"{min(b)}-{max(b)}",
                      f"+{number(limit)}", "flat" if flat else "GROWING"))
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    for row in table:
        print("| " + " | ".join(row) + " |")
    ok = True
    for proc, flats in sorted(verdicts.items()):
        verdict = "flat" if all(flats) else "GROWING"
        ok = ok and all(flats)
        print(f"verdict: {proc}: {verdict}")
    unexpected = [(m, p, r) for m, p, r in gone if p not in allowed]
    for m, p, r in gone:
        if p in allowed:
            continue
        print(f"died: {r} (process {p}) ended at product minute {m}, not by the soak")
    kills = len([1 for _, p, _ in gone if p in allowed])
    print(f"processes ended by the soak's own kills and closes: {kills}; otherwise: {len(unexpected)}")
    if unexpected:
        ok = False
    return 0 if ok else 1


def main():
    p = argparse.ArgumentParser()
    sub = p.add_subparsers(dest="what", required=True)
    s = sub.add_parser("sample")
    s.add_argument("--root", required=True)
    s.add_argument("--scale", type=float, required=True)
    s.add_argument("--out", required=True)
    s.add_argument("--stop", required=True)
    r = sub.add_parser("report")
    r.add_argument("--samples", required=True)
    r.add_argument("--hours", type=int, required=True)
    r.add_argument("--allowed")
    args = p.parse_args()
    if args.what == "sample":
        sample(args)
        return 0
    return report(args)


if __name__ == "__main__":
    sys.exit(main())
