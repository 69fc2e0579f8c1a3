#!/usr/bin/env python3
"""Download, digest check and extraction of a large uv archive by the
launcher, against curl + sha256sum + unzip on the same archive in the same
run, and the launcher's peak memory at two archive sizes.

The archive is served by the local HTTPS server of the tests on
localhost:47443 (trusted only inside a private mount namespace, as in the
test runs). For each size a launcher whose pinned digest is that archive's is
built in <build>/bench (loopback hosts, release flags). Each launcher run is
timed twice: a first start that downloads, and one with uv.exe already in
place; the difference is the download, check and extraction. Peak memory is
the VmHWM of the Wine process running the launcher, polled from /proc.

The floor is tests/fixtures/download_floor: the same client, hash and
inflate over the body as it arrives, nothing written to disk.

Usage (after ./scripts/test.sh has built things once):
    python3 bench/download_bench.py [runs] [sizes in MB, e.g. 25,100]
KESTROVA_BUILD_DIR picks the build tree whose Wine prefix and certificates
are used (default build/test). Drive K: of that prefix is used and emptied.
"""
import hashlib
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
sys.path.insert(0, str(ROOT / "tests" / "fixtures"))
from harness import BUILD_DIR, WINE_RUN, Drive, InstallDir, run_measured, wine_env  # noqa: E402

BENCH_DIR = BUILD_DIR / "bench"
TLS = BUILD_DIR / "tls"
PORT = 47443
URL_PATH = "/astral-sh/uv/releases/download/0.11.28/uv-x86_64-pc-windows-msvc.zip"
URL = f"https://localhost:{PORT}{URL_PATH}"


def in_namespace():
    """Re-runs this script in the sandbox, where the test CA is trusted."""
    if os.environ.get("KESTROVA_SANDBOX") == "1":
        return
    os.execv(str(ROOT / "scripts" / "testing" / "sandbox.sh"), [str(ROOT / "scripts" / "testing" / "sandbox.sh"), str(BUILD_DIR),
                                                   sys.executable, *sys.argv])


def make_archive(megabytes):
    """A deflated uv.exe of mostly incompressible bytes plus some text, about
    `megabytes` MB of archive; the same bytes on every run."""
    path = BENCH_DIR / f"uv-{megabytes}mb.zip"
    if not path.exists():
        import uv_archive
        rng = random.Random(megabytes)
        random_part = rng.randbytes(int(megabytes * 1_000_000 * 0.96))
        text_part = b"uv stand-in text section; repeated so that inflate has work. " * (megabytes * 10_000)
        data = uv_archive.build_archive([("uv-x86_64-pc-windows-msvc/uv.exe", random_part + text_part)])
        path.write_bytes(data)
    return path


def build_launcher(digest):
    """The release launcher with loopback hosts and this digest; reconfiguring
    recompiles only the catalogue."""
    tree = BENCH_DIR / "tree"
    exe = BENCH_DIR / f"Quorrel-{digest[:12]}.exe"
    if exe.exists():
        return exe
    subprocess.run(["cmake", "--preset", "release", "-B", str(tree),
                    "-DKESTROVA_GITHUB_HOST=localhost:47443", "-DKESTROVA_GH_PROXY1_HOST=localhost:47444",
                    "-DKESTROVA_GH_PROXY2_HOST=localhost:47445", "-DKESTROVA_PYPI_MIRROR_HOST=127.0.0.3",
                    "-DKESTROVA_PYPI_HOST=127.0.0.2", "-DKESTROVA_PROBE_PORT=47480",
                    f"-DKESTROVA_UV_SHA256={digest}"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", str(tree), "--target", "Quorrel", "-j", str(os.cpu_count() or 2)],
                   check=True, stdout=subprocess.DEVNULL)
    shutil.copy(tree / "Quorrel.exe", exe)
    return exe


def launcher_runs(exe, archive, runs, env):
    drive = Drive("k")
    uv_bytes = None
    downloads, present, peaks = [], [], []
    for _ in range(runs):
        drive.clear()
        install = InstallDir(drive, with_app=False, exe=exe)
        t, peak, text = run_measured([str(WINE_RUN), install.exe_win], env, install.path.name)
        if "uv 就绪" not in text:
            raise SystemExit("the launcher did not install uv.exe:\n" + text)
        uv_exe = drive.root / "kestrova-shared" / "uv" / "0.11.28" / "uv.exe"
        uv_bytes = uv_bytes or uv_exe.stat().st_size
        downloads.append(t)
        peaks.append(peak)
        # The same start with uv.exe in place: everything but the download.
        t0, _, _ = run_measured([str(WINE_RUN), install.exe_win], env, install.path.name)
        present.append(t0)
    drive.clear()
    return downloads, present, peaks


def tool_runs(archive, runs):
    times = []
    for _ in range(runs):
        with tempfile.TemporaryDirectory() as tmp:
            out = Path(tmp) / "download.zip"
            start = time.monotonic()
            subprocess.run(["curl", "-sS", "--fail", "--cacert", str(TLS / "trusted-ca.pem"), "-o", str(out), URL],
                           check=True)
            subprocess.run(["sha256sum", str(out)], check=True, stdout=subprocess.DEVNULL)
            subprocess.run(["unzip", "-q", "-o", str(out), "-d", str(Path(tmp) / "x")], check=True)
            times.append(time.monotonic() - start)
    return times


def floor_runs(runs, env):
    """The bare client: the same WinHTTP, BCrypt and inflate, no disk."""
    floor = BUILD_DIR / "tests" / "fixtures" / "download_floor" / "download_floor.exe"
    if not floor.exists():
        return None
    walls, inner = [], []
    for _ in range(runs):
        start = time.monotonic()
        proc = subprocess.run([str(WINE_RUN), str(floor), URL], stdin=subprocess.DEVNULL, capture_output=True, env=env)
        walls.append(time.monotonic() - start)
        if proc.returncode != 0:
            raise SystemExit("download_floor failed: " + proc.stderr.decode("utf-8", "replace"))
        inner.append(int(proc.stdout.split()[-1]) / 1000)
    return walls, inner


def main():
    in_namespace()
    import https_server as hs
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 3
    sizes = [int(s) for s in (sys.argv[2] if len(sys.argv) > 2 else "25,100").split(",")]
    BENCH_DIR.mkdir(parents=True, exist_ok=True)

    env = wine_env({"KESTROVA_NET": "en"})
    env.setdefault("KESTROVA_WINEPREFIX", str(BUILD_DIR / "wineprefix"))
    server_env = {**env, "WINEPREFIX": env["KESTROVA_WINEPREFIX"], "WINEDEBUG": "-all"}
    subprocess.run(["wineserver", "-p10"], env=server_env)
    subprocess.run(["wine", "wineboot"], env=server_env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    rows = []
    for mb in sizes:
        archive = make_archive(mb)
        data = archive.read_bytes()
        exe = build_launcher(hashlib.sha256(data).hexdigest())
        server = hs.HttpsServer(PORT, str(TLS / "server.pem"), hs.serve_bytes(data))
        try:
            downloads, present, peaks = launcher_runs(exe, archive, runs, env)
            tools = tool_runs(archive, runs)
            floor = floor_runs(runs, env)
        finally:
            server.stop()
        rows.append((mb, len(data), downloads, present, peaks, tools, floor))

    print(f"runs per figure: {runs} (medians)")
    for mb, size, downloads, present, peaks, tools, floor in rows:
        d, p, t = statistics.median(downloads), statistics.median(present), statistics.median(tools)
        print(f"\narchive {size:,} bytes (~{mb} MB)")
        print(f"  launcher first start          {d:7.2f} s")
        print(f"  launcher with uv.exe present  {p:7.2f} s")
        print(f"  launcher download+check+unzip {d - p:7.2f} s  ({size / (d - p) / 1e6:.0f} MB/s)")
        print(f"  curl + sha256sum + unzip      {t:7.2f} s  ({size / t / 1e6:.0f} MB/s)")
        print(f"  ratio launcher / tools        {(d - p) / t:7.2f}")
        print(f"RATIO\tdownload+check+extract {mb} MB, launcher / curl+sha256sum+unzip\t{(d - p) / t:.2f}"
              f"\t{d - p:.2f} s vs {t:.2f} s")
        if floor:
            fw, fi = statistics.median(floor[0]), statistics.median(floor[1])
            print(f"  floor: WinHTTP+BCrypt+inflate {fi:7.2f} s in process, {fw:.2f} s with its Wine start"
                  f"  ({size / fi / 1e6:.0f} MB/s)")
            print(f"  ratio launcher / floor        {(d - p) / fi:7.2f}")
            print(f"RATIO\tdownload+check+extract {mb} MB, launcher / WinHTTP+BCrypt+inflate floor\t"
                  f"{(d - p) / fi:.2f}\t{d - p:.2f} s vs {fi:.2f} s")
        print(f"  launcher peak memory          {max(peaks) / 1024:7.1f} MiB (max of {len(peaks)} runs)")
    if len(rows) > 1:
        small, large = rows[0], rows[-1]
        growth = max(large[4]) - max(small[4])
        print(f"\npeak memory growth from {small[0]} MB to {large[0]} MB archive: {growth / 1024:+.1f} MiB")
        print(f"RATIO\tlauncher peak memory, {large[0]} MB / {small[0]} MB archive\t"
              f"{max(large[4]) / max(small[4]):.2f}\t{max(small[4]) / 1024:.1f} MiB vs {max(large[4]) / 1024:.1f} MiB")


if __name__ == "__main__":
    main()
