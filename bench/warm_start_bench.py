#!/usr/bin/env python3
"""Warm start of the launcher (second start, everything present, stand-ins)
against starting the Python stand-in directly, side by side in one run.

An install folder on drive M: gets the uv stand-in pre-placed in the shared
uv folder and one complete first start (KESTROVA_NET=cn: no probe, no
download). Then the two are started alternately, each from Linux through
Wine with stdio redirected, and timed from spawn to exit. The launcher's
figure includes its own Wine process start and the application's; the
difference is the launcher's own work plus one extra process start.

The launcher built with the windowed failure notice runs in the same loop,
from a second install folder on the same drive: its warm start (exit code 0,
no box) against the launcher without it.

With KESTROVA_BENCH_BASELINE_EXE naming another build's loopback launcher
(say, the previous commit's build/test/QuorrelLoopback.exe), that one runs in
the same loop too, from a third install folder: a paired comparison of two
builds' warm starts on the same machine at the same moments.

Usage: KESTROVA_BUILD_DIR=build/test python3 bench/warm_start_bench.py [runs]
"""
import os
import shutil
import statistics
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
from harness import BUILD_DIR, FIXTURES_DIR, WINE_RUN, Drive, InstallDir, wine_env  # noqa: E402

NOTICE_EXE = BUILD_DIR / "tests" / "QuorrelNotice.exe"

STANDINS = FIXTURES_DIR / "standins"


def timed(command, env):
    start = time.monotonic()
    proc = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, env=env)
    elapsed = time.monotonic() - start
    if proc.returncode != 0:
        raise SystemExit(f"{command[1]} exited {proc.returncode}:\n{proc.stderr.decode('utf-8', 'replace')}")
    return elapsed, proc.stderr


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 20
    drive = Drive("m")
    drive.clear()
    install = InstallDir(drive)
    notice_install = InstallDir(drive, name="notice", exe=NOTICE_EXE)
    baseline_exe = os.environ.get("KESTROVA_BENCH_BASELINE_EXE")
    baseline_install = InstallDir(drive, name="baseline", exe=Path(baseline_exe)) if baseline_exe else None
    uv_dir = drive.root / "kestrova-shared" / "uv" / "0.11.28"
    uv_dir.mkdir(parents=True)
    shutil.copy(STANDINS / "uv.exe", uv_dir / "uv.exe")
    standin = drive.root / "python_standin.exe"
    shutil.copy(STANDINS / "python_standin.exe", standin)
    shutil.copy(STANDINS / "pythonw_standin.exe", drive.root / "pythonw_standin.exe")
    env = wine_env({"KESTROVA_NET": "cn", "KESTROVA_STANDIN_PYTHON": drive.win(standin)})
    env.setdefault("KESTROVA_WINEPREFIX", str(BUILD_DIR / "wineprefix"))

    # A wineserver that outlives each program, as in the test runs; it leaves
    # by itself ten seconds after the last program of the prefix.
    server_env = {**env, "WINEPREFIX": env["KESTROVA_WINEPREFIX"]}
    subprocess.run(["wineserver", "-p10"], env=server_env)  # 2 when one already serves
    # Wine's background services start with the first program; start them now.
    subprocess.run(["wine", "wineboot"], env=server_env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    launcher = [str(WINE_RUN), install.exe_win]
    notice = [str(WINE_RUN), notice_install.exe_win]
    direct = [str(WINE_RUN), drive.win(drive.root / "pythonw_standin.exe"), "-m", "quorrel_app", "gui"]
    timed(launcher, env)  # first start: installs everything
    _, second = timed(launcher, env)
    if second.decode("utf-8").count("\n") != 1:
        raise SystemExit("the second start printed more than the preference line:\n" + second.decode("utf-8"))
    timed(notice, env)  # its own venv and stamp; uv and Python are shared
    timed(notice, env)
    baseline = [str(WINE_RUN), baseline_install.exe_win] if baseline_install else None
    if baseline:
        timed(baseline, env)
        timed(baseline, env)

    warm, bare, warm_notice, warm_baseline = [], [], [], []
    for i in range(runs):
        # The baseline goes first every other round, so neither build always
        # follows the same program.
        if baseline and i % 2:
            warm_baseline.append(timed(baseline, env)[0])
        warm.append(timed(launcher, env)[0])
        bare.append(timed(direct, env)[0])
        warm_notice.append(timed(notice, env)[0])
        if baseline and not i % 2:
            warm_baseline.append(timed(baseline, env)[0])
    w, b, n = statistics.median(warm), statistics.median(bare), statistics.median(warm_notice)
    print(f"runs                        {runs}")
    print(f"launcher warm start         {w * 1000:.0f} ms median (min {min(warm) * 1000:.0f})")
    print(f"python stand-in directly    {b * 1000:.0f} ms median (min {min(bare) * 1000:.0f})")
    print(f"difference                  {(w - b) * 1000:.0f} ms")
    print(f"ratio                       {w / b:.2f}  (launcher / direct)")
    print(f"launcher with failure notice {n * 1000:.0f} ms median (min {min(warm_notice) * 1000:.0f})")
    print(f"RATIO\twarm start, launcher / app directly\t{w / b:.2f}\t{w * 1000:.0f} ms vs {b * 1000:.0f} ms")
    print(f"RATIO\twarm start, failure notice on / off\t{n / w:.3f}\t{n * 1000:.1f} ms vs {w * 1000:.1f} ms")
    if baseline:
        o = statistics.median(warm_baseline)
        paired = statistics.median(x / y for x, y in zip(warm, warm_baseline))
        print(f"baseline build warm start   {o * 1000:.0f} ms median (min {min(warm_baseline) * 1000:.0f})")
        print(f"RATIO\twarm start, this build / baseline (median of paired runs)\t{paired:.3f}"
              f"\t{w * 1000:.1f} ms vs {o * 1000:.1f} ms")
    drive.clear()


if __name__ == "__main__":
    main()
