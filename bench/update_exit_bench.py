#!/usr/bin/env python3
"""The launcher with updates, its application ending at once: a start whose
daily check meets a stalled feed (a loopback server that accepts and never
answers) against a start with checking off, side by side in one run. The
difference is what an unfinished check adds between the application's exit
and the launcher's: it should be nothing, the check being dropped.

Also the warm start of the same launcher with checking off against the
launcher without updates (QuorrelLoopback.exe, same stand-ins, same flags):
what the update part costs a start that checks nothing.

Usage: KESTROVA_BUILD_DIR=build/test python3 bench/update_exit_bench.py [runs]
"""
import shutil
import socket
import statistics
import subprocess
import sys
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
from harness import BUILD_DIR, FIXTURES_DIR, LOOPBACK_EXE, WINE_RUN, Drive, InstallDir, wine_env  # noqa: E402

UPDATE_EXE = BUILD_DIR / "tests" / "QuorrelUpdateE2E.exe"
STANDINS = FIXTURES_DIR / "standins"
PORT = 47448  # the feed port QuorrelUpdateE2E.exe is built with


def stalled_server():
    """Accepts every connection and holds it, sending nothing."""
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", PORT))
    listener.listen(64)
    held = []

    def accept():
        while True:
            try:
                conn, _ = listener.accept()
            except OSError:
                return
            held.append(conn)
    threading.Thread(target=accept, daemon=True).start()
    return listener


def timed(command, env):
    start = time.monotonic()
    proc = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, env=env)
    elapsed = time.monotonic() - start
    if proc.returncode != 0:
        raise SystemExit(f"{command[1]} exited {proc.returncode}:\n{proc.stderr.decode('utf-8', 'replace')}")
    return elapsed


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 20
    drive = Drive("m")
    drive.clear()
    updates_install = InstallDir(drive, name="updates", exe=UPDATE_EXE)
    plain_install = InstallDir(drive, name="plain", exe=LOOPBACK_EXE)
    uv_dir = drive.root / "kestrova-shared" / "uv" / "0.11.28"
    uv_dir.mkdir(parents=True)
    shutil.copy(STANDINS / "uv.exe", uv_dir / "uv.exe")
    standin = drive.root / "python_standin.exe"
    shutil.copy(STANDINS / "python_standin.exe", standin)
    env = wine_env({"KESTROVA_NET": "cn", "KESTROVA_STANDIN_PYTHON": drive.win(standin)})
    env.setdefault("KESTROVA_WINEPREFIX", str(BUILD_DIR / "wineprefix"))
    server_env = {**env, "WINEPREFIX": env["KESTROVA_WINEPREFIX"]}
    subprocess.run(["wineserver", "-p10"], env=server_env)
    subprocess.run(["wine", "wineboot"], env=server_env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    off = {**env, "KESTROVA_UPDATE": "off"}
    updates = [str(WINE_RUN), updates_install.exe_win]
    plain = [str(WINE_RUN), plain_install.exe_win]
    for command in (updates, plain):
        timed(command, off)  # first start: installs everything
        timed(command, off)
    listener = stalled_server()
    last_check = updates_install.data_dir / "updates" / "last-check"

    stalled, none, warm_off, warm_plain = [], [], [], []
    for i in range(runs):
        last_check.unlink(missing_ok=True)  # the daily check is due every time
        pair = [(stalled, env), (none, off)]
        for samples, e in (pair if i % 2 else pair[::-1]):
            samples.append(timed(updates, e))
        warm_off.append(timed(updates, off))
        warm_plain.append(timed(plain, env))
    listener.close()
    s, n = statistics.median(stalled), statistics.median(none)
    o, p = statistics.median(warm_off), statistics.median(warm_plain)
    paired = statistics.median(x / y for x, y in zip(stalled, none))
    print(f"runs                                 {runs}")
    print(f"stalled feed, check dropped at exit  {s * 1000:.0f} ms median (min {min(stalled) * 1000:.0f})")
    print(f"checking off                         {n * 1000:.0f} ms median (min {min(none) * 1000:.0f})")
    print(f"launcher without updates             {p * 1000:.0f} ms median (min {min(warm_plain) * 1000:.0f})")
    print(f"RATIO\tstart to exit, stalled feed / checking off (median of paired runs)\t{paired:.3f}"
          f"\t{s * 1000:.0f} ms vs {n * 1000:.0f} ms")
    print(f"RATIO\twarm start, update build (off) / build without updates\t{o / p:.3f}"
          f"\t{o * 1000:.0f} ms vs {p * 1000:.0f} ms")
    drive.clear()


if __name__ == "__main__":
    main()
