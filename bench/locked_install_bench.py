#!/usr/bin/env python3
"""The first start of an application that ships requirements.lock (sync, then
the application with --no-deps: two uv runs) against the same application
without one (one uv run), side by side in one run, on loopback stand-ins.

Each round empties drive O: and starts both from empty install folders, in
alternating order (KESTROVA_NET=en: no probe; the uv stand-in is downloaded
from the local server by each). Then, in both folders, one source file
changes and the start that installs again alone is timed the same way. The
stand-in uv does no network work: the figures are the launcher's share and
the cost of one more uv process start under Wine, not uv's own.

Usage: KESTROVA_BUILD_DIR=build/test python3 bench/locked_install_bench.py [runs]
(inside scripts/testing/sandbox.sh, as bench/run.sh starts it)
"""
import statistics
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
from harness import BUILD_DIR, Drive  # noqa: E402
from scenario import World, e2e_install  # noqa: E402

LOCK = (b"idna==3.10 \\\n"
        b"    --hash=sha256:12f65c9b470abda6dc35cf8e63cc574b1c52b11df2c86030af0ac09b01b13ea9 \\\n"
        b"    --hash=sha256:946d195a0d259cbba61165e88e65941f16e9b36ea6ddb97f00452bae8b1287d3\n")
EN = {"KESTROVA_NET": "en"}


def timed_run(world, install):
    result = world.run(install, env=EN)
    if result.code != 0:
        raise SystemExit(f"{install.exe_win} exited {result.code}:\n{result.text}")
    return result.seconds


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    drive = Drive("o")
    first = {"lock": [], "plain": []}
    again = {"lock": [], "plain": []}
    with tempfile.TemporaryDirectory(dir=BUILD_DIR) as work:
        world = World(work, international=False)
        try:
            for n in range(runs):
                drive.clear()
                installs = {"lock": e2e_install(drive, name="locked"), "plain": e2e_install(drive, name="plain")}
                (installs["lock"].app_dir / "requirements.lock").write_bytes(LOCK)
                order = ["lock", "plain"] if n % 2 == 0 else ["plain", "lock"]
                for kind in order:
                    first[kind].append(timed_run(world, installs[kind]))
                for kind in order:
                    source = installs[kind].app_dir / "quorrel_app" / "__init__.py"
                    source.write_bytes(source.read_bytes() + f"# round {n}\n".encode())
                    again[kind].append(timed_run(world, installs[kind]))
                calls = [r["args"][:2] for r in world.records() if r["program"] == "uv"]
                if calls.count(["pip", "sync"]) != 2:
                    raise SystemExit(f"expected two syncs in round {n}, uv ran {calls}")
        finally:
            world.close()
    for title, figures in (("first start", first), ("install again after a source change", again)):
        lock, plain = statistics.median(figures["lock"]), statistics.median(figures["plain"])
        print(f"{title}: with a lock {lock:.3f} s, without {plain:.3f} s (medians of {runs}); "
              f"with: {', '.join(f'{s:.3f}' for s in figures['lock'])}; "
              f"without: {', '.join(f'{s:.3f}' for s in figures['plain'])}")
        print(f"RATIO\t{title} with a lock / without (stand-ins)\t{lock / plain:.2f}\t"
              f"{lock:.3f} s / {plain:.3f} s, +{(lock - plain) * 1000:.0f} ms")


if __name__ == "__main__":
    main()
