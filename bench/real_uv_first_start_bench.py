#!/usr/bin/env python3
"""A first start with the real uv 0.11.28 under Wine 10 (QuorrelRealUv.exe,
nothing in place: no uv, no Python, no venv) against a plain cmd script that
runs the same uv.exe, already extracted where the launcher puts it, with the
launcher's command lines and variables one after another (python install,
venv, pip sync, pip install --no-deps), then starts the application as the
launcher does. Both against the same loopback world (real_uv_world.py), each
from an emptied drive O:, in alternating order.

The difference is the launcher's own share of a first start: uv's download,
digest and extraction, the edition decision, the certificate check, its
locks and checks. A third series starts the launcher with uv.exe already
in place, which leaves the download, digest and extraction out. Before timing, one run of each is compared: uv's own lines
must be the same (timings blanked), and each must start the application once.

Usage: KESTROVA_BUILD_DIR=build/test python3 bench/real_uv_first_start_bench.py [runs]
(inside scripts/testing/sandbox.sh, as bench/run.sh starts it; needs what
scripts/commands/install-deps.sh fetches for the real-uv suite)
"""
import io
import re
import statistics
import sys
import zipfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
from harness import WINE10, run_windows  # noqa: E402
from real_uv_world import PY_KEY, RealUvTest  # noqa: E402
from scenario import EN_INDEX, EN_PY_MIRROR, win  # noqa: E402

INSTALL = "first-start"


def script_text(drive, install):
    """The launcher's uv runs for an international first start with a lock,
    as cmd lines. Only the steps that reach a host get UV_SYSTEM_CERTS (the
    launcher's decision for the test CA)."""
    shared = f"{drive}:\\kestrova-shared"
    uv = f'"{shared}\\uv\\0.11.28\\uv.exe"'
    managed = f"{shared}\\python\\{PY_KEY}"
    inst = install.exe_win.rsplit("\\", 1)[0]
    data = f"{inst}\\.kestrova\\quorrel"
    venv = f"{data}\\venv"
    app = f"{inst}\\apps\\quorrel"
    lines = [
        "@echo off",
        f"set UV_DEFAULT_INDEX={EN_INDEX}",
        f"set UV_PYTHON_INSTALL_MIRROR={EN_PY_MIRROR}",
        f"set UV_PYTHON_INSTALL_DIR={shared}\\python",
        f"set UV_CACHE_DIR={drive}:\\UV_CACHE",
        f'mkdir "{data}"',
        "set UV_SYSTEM_CERTS=true",
        f"{uv} python install --no-bin --no-registry 3.13 --no-config || exit /b 11",
        "set UV_SYSTEM_CERTS=",
        f'{uv} venv --clear --force --python "{managed}\\python.exe" "{venv}" --no-config || exit /b 12',
        "set UV_SYSTEM_CERTS=true",
        f'{uv} pip sync --python "{venv}\\Scripts\\python.exe" --require-hashes "{app}\\requirements.lock"'
        " --no-config || exit /b 13",
        f'{uv} pip install --python "{venv}\\Scripts\\python.exe" --no-deps "{app}" --no-config || exit /b 14',
        "set UV_SYSTEM_CERTS=",
        f"set __PYVENV_LAUNCHER__={venv}\\Scripts\\pythonw.exe",
        "set KESTROVA_APP_VERSION=0.1.0",
        f'"{managed}\\pythonw.exe" -m quorrel_app gui',
    ]
    return "\r\n".join(lines) + "\r\n"


def uv_lines(text):
    """What uv itself printed: the launcher's tagged lines and its download
    progress left out, timings blanked."""
    kept = [line for line in text.splitlines(keepends=True)
            if not line.startswith("[Quorrel]") and not line.startswith("   已下载")]
    return re.sub(r" in \d+(\.\d+)?(ms|s)\b", " in <t>", "".join(kept))


class FirstStarts(RealUvTest):
    DRIVE = "o"

    def fresh(self):
        self.drive.clear()
        self.make_real_world()
        return self.real_install(name=INSTALL)

    def launcher(self):
        install = self.fresh()
        return install, self.run_real(install)

    def place_uv(self):
        uv_dir = self.drive.root / "kestrova-shared" / "uv" / "0.11.28"
        uv_dir.mkdir(parents=True)
        with zipfile.ZipFile(io.BytesIO(self.uv_archive)) as archive:
            (uv_dir / "uv.exe").write_bytes(archive.read("uv.exe"))

    def launcher_uv_in_place(self):
        install = self.fresh()
        self.place_uv()
        return install, self.run_real(install)

    def script(self):
        install = self.fresh()
        self.place_uv()
        cmd = Path(self.tmp) / "first-start.cmd"
        cmd.write_bytes(script_text(self.DRIVE.upper(), install).encode())
        return install, run_windows("cmd", ["/c", win(cmd)], env=self.world.merged_env({}), timeout=900,
                                    exe_win="cmd", wine=WINE10)

    def checked(self, kind, run):
        install, result = run()
        if result.code != 0:
            raise SystemExit(f"{kind} exited {result.code}:\n{result.text}")
        apps = [r for r in self.world.records() if r["args"][:2] == ["-m", "quorrel_app"]]
        if len(apps) != 1 or not (install.data_dir / "venv" / "Lib" / "site-packages" / "six.py").exists():
            raise SystemExit(f"{kind}: {len(apps)} application starts, or no six.py in the venv")
        return result


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    FirstStarts.setUpClass()
    bench = FirstStarts()
    bench.setUp()
    try:
        # One of each untimed: Wine's services start, and both must run the
        # same uv commands to the same effect.
        launcher_uv = uv_lines(bench.checked("launcher", bench.launcher).text)
        script_uv = uv_lines(bench.checked("script", bench.script).text)
        if launcher_uv != script_uv:
            raise SystemExit(f"uv said otherwise under the launcher:\n{launcher_uv}\nthan under the script:\n{script_uv}")
        times = {"launcher": [], "launcher_uv_in_place": [], "script": []}
        for n in range(runs):
            order = list(times) if n % 2 == 0 else list(reversed(times))
            for kind in order:
                times[kind].append(bench.checked(kind, getattr(bench, kind)).seconds)
    finally:
        bench.tearDown()
        bench.drive.clear()
        FirstStarts.tearDownClass()
    ratios = [a / b for a, b in zip(times["launcher"], times["script"])]
    lm, sm = statistics.median(times["launcher"]), statistics.median(times["script"])
    print(f"runs                                {runs}")
    for kind in times:
        print(f"{kind:<20} {statistics.median(times[kind]):.2f} s median: "
              + ", ".join(f"{s:.2f}" for s in times[kind]))
    print(f"pair ratios {', '.join(f'{r:.2f}' for r in ratios)} (median {statistics.median(ratios):.2f})")
    print(f"RATIO\tfirst start with real uv, launcher / the same uv commands from a script\t{lm / sm:.2f}\t"
          f"{lm:.2f} s vs {sm:.2f} s, +{lm - sm:.2f} s")
    pm = statistics.median(times["launcher_uv_in_place"])
    print(f"RATIO\tthe same, uv.exe already in place / the script (no download)\t{pm / sm:.2f}\t"
          f"{pm:.2f} s vs {sm:.2f} s, +{pm - sm:.2f} s")


if __name__ == "__main__":
    main()
