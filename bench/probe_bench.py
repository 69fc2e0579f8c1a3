#!/usr/bin/env python3
"""Probe decision time of the loopback launcher, measured side by side.

Two scenarios: "both answer" (listeners on 127.0.0.2:47480 and
127.0.0.3:47480, the loopback build's probe targets) and "neither answers"
(nothing listens there: connections refused). Two measurements of each:

1. In process: probe_timer.exe (a test fixture) times probe_networks() itself,
   threads, resolver and connects included, under Wine.
2. Whole launcher: QuorrelLoopback.exe in fresh empty install folders on drive
   H:, timed from start until the preference line appears on stderr, beside a
   baseline run that KESTROVA_NET=cn decides without a probe. The difference
   is the probe's share; Wine's start dominates the absolute figure.

Only loopback addresses are ever contacted. Usage:
  KESTROVA_BUILD_DIR=build/test python3 bench/probe_bench.py [runs]
"""
import os
import socket
import statistics
import subprocess
import sys
import time
from contextlib import ExitStack
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
from harness import BUILD_DIR, WINE_RUN, Drive, InstallDir, wine_env  # noqa: E402

PORT = 47480
TARGETS = ("127.0.0.3", "127.0.0.2")
MARK = "网络偏好: ".encode("utf-8")


def time_to_preference(drive, env):
    install = InstallDir(drive, with_app=False)
    start = time.monotonic()
    proc = subprocess.Popen([str(WINE_RUN), install.exe_win], stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=wine_env(env))
    seen = b""
    elapsed = None
    for line in proc.stderr:
        seen += line
        if MARK in line and elapsed is None:
            elapsed = time.monotonic() - start
            decided = line.decode("utf-8").strip()
    proc.wait()
    if elapsed is None:
        raise SystemExit("no preference line:\n" + seen.decode("utf-8", "replace"))
    return elapsed, decided


def open_listeners(stack):
    for host in TARGETS:
        s = stack.enter_context(socket.socket(socket.AF_INET, socket.SOCK_STREAM))
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        s.bind((host, PORT))
        s.listen(16)


def one_round(drive):
    """One run of each scenario, back to back, so drift hits all three alike."""
    out = {}
    drive.clear()
    out["baseline"] = time_to_preference(drive, {"KESTROVA_NET": "cn"})
    with ExitStack() as stack:
        open_listeners(stack)
        drive.clear()
        out["both"] = time_to_preference(drive, None)
    drive.clear()
    out["none"] = time_to_preference(drive, None)
    return out


def probe_timer(runs):
    exe = BUILD_DIR / "tests" / "fixtures" / "probe_timer" / "probe_timer.exe"
    out = subprocess.run([str(WINE_RUN), str(exe), str(runs)], stdin=subprocess.DEVNULL, capture_output=True,
                         env=wine_env(), check=True, text=True).stdout.split("\n")
    rows = [line.split() for line in out if line.strip()]
    # The first probe also starts Winsock; report the rest.
    ms = [float(r[0]) for r in rows[1:]] or [float(rows[0][0])]
    return statistics.median(ms), max(ms), rows[-1][1:]


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    os.environ.setdefault("KESTROVA_WINEPREFIX", str(BUILD_DIR / "wineprefix"))
    # A server that outlives each run keeps Wine's start cost steady.
    subprocess.run(["wineserver", "-p5"], env={**os.environ, "WINEPREFIX": os.environ["KESTROVA_WINEPREFIX"]})
    with ExitStack() as stack:
        open_listeners(stack)
        both = probe_timer(runs + 1)
    none = probe_timer(runs + 1)
    print(f"in process, probe_networks() over {runs} runs (median / max ms, domestic international):")
    print(f"  both answer      {both[0]:8.2f} / {both[1]:.2f}   {' '.join(both[2])}")
    print(f"  neither answers  {none[0]:8.2f} / {none[1]:.2f}   {' '.join(none[2])}")
    print(f"  ratio to the 3 s wait: both {both[0] / 3000:.4f}, neither {none[0] / 3000:.4f}")
    print(f"RATIO\tprobe, both answer / 3 s wait\t{both[0] / 3000:.4f}\t{both[0]:.1f} ms in process")
    print(f"RATIO\tprobe, neither answers / 3 s wait\t{none[0] / 3000:.4f}\t{none[0]:.1f} ms in process")

    drive = Drive("h")
    time_to_preference(drive, {"KESTROVA_NET": "cn"})  # warm-up
    rounds = [one_round(drive) for _ in range(runs)]
    drive.clear()
    med = {k: statistics.median(r[k][0] for r in rounds) for k in rounds[0]}
    low = {k: min(r[k][0] for r in rounds) for k in rounds[0]}
    print(f"whole launcher, {runs} rounds (median / min seconds from start to the preference line)")
    for key, title in (("baseline", "baseline (no probe)"), ("both", "both answer"), ("none", "neither answers")):
        print(f"{title:22s}{med[key]:7.3f} / {low[key]:.3f}   {rounds[0][key][1]}")
    print(f"probe decision time (median minus baseline): both answer {med['both'] - med['baseline']:+.3f} s, "
          f"neither answers {med['none'] - med['baseline']:+.3f} s (limit 3.0 s)")

if __name__ == "__main__":
    main()
