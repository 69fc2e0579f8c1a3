"""The demonstration behind ./scripts/build-and-run.sh (run inside its private
namespaces): the release Quorrel.exe once with no network at all, then a
first and a second start of the loopback build against local stand-ins for
GitHub, the download proxies, both probe targets, uv and Python."""
import os
import shutil
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
from harness import BUILD_DIR, Drive, InstallDir  # noqa: E402
from scenario import World, e2e_install  # noqa: E402


def show(title, result, extra=""):
    print(f"\n===== {title} =====", flush=True)
    sys.stdout.buffer.write(result.stderr)
    print(f"----- exit code {result.code}, {result.seconds:.2f} s{extra}", flush=True)


def main():
    release_exe = ROOT / "dist" / "Quorrel.exe"
    drive = Drive("d")
    drive.clear()

    # 1. The shipped build, offline: it probes, tries every download base and
    # ends with the failure report.
    offline = InstallDir(drive, name="Quorrel-release", exe=release_exe)
    show(r"dist\Quorrel.exe in a scratch copy of dist\, no network", offline.run(timeout=120))

    # 2. The loopback build: only the international probe target answers.
    drive.clear()
    work = tempfile.mkdtemp(dir=BUILD_DIR)
    world = World(work, international=True, domestic=False)
    try:
        install = e2e_install(drive, name="Quorrel 演示")
        first = world.run(install, env={"KESTROVA_STANDIN_EXIT": "0"})
        show(r"first start of D:\Quorrel 演示\Quorrel.exe (loopback build)", first)
        world.records()
        second = world.run(install)
        calls = [r["program"] for r in world.records()]
        show("second start", second, f", child processes: {', '.join(calls)}")
    finally:
        world.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    os.environ.setdefault("KESTROVA_BUILD_DIR", str(BUILD_DIR))
    main()
