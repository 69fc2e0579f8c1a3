#!/usr/bin/env python3
"""First start from a full bundle with no network at all, against a first
start of the same release (QuorrelE2E.exe, stand-ins) over the loopback
network: the archive served by the local GitHub stand-in, the international
probe target listening. Alternated in one run, each from an empty drive.

Usage: KESTROVA_BUILD_DIR=build/test python3 bench/bundle_first_start_bench.py [runs]
(inside scripts/testing/sandbox.sh, which trusts the test CA).
"""
import statistics
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
from harness import BUILD_DIR, Drive  # noqa: E402
from scenario import World, e2e_install  # noqa: E402
from test_bundle_runs import RELEASE, fill_bundle  # noqa: E402


def first_start(drive, bundled):
    drive.clear()
    install = e2e_install(drive, name=RELEASE)
    with tempfile.TemporaryDirectory(dir=BUILD_DIR) as tmp:
        world = World(tmp, international=not bundled, bases=() if bundled else (47443, 47444, 47445))
        try:
            if bundled:
                fill_bundle(install)
            result = world.run(install)
        finally:
            world.close()
    if result.code != 0:
        raise SystemExit(f"first start exited {result.code}:\n{result.text}")
    return result.seconds


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    drive = Drive("o")
    first_start(drive, True)  # Wine's services start with the first program
    bundled, network = [], []
    for _ in range(runs):
        bundled.append(first_start(drive, True))
        network.append(first_start(drive, False))
    b, n = statistics.median(bundled), statistics.median(network)
    print(f"runs                          {runs}")
    print(f"first start, bundle, no net   {b * 1000:.0f} ms median (min {min(bundled) * 1000:.0f})")
    print(f"first start, loopback network {n * 1000:.0f} ms median (min {min(network) * 1000:.0f})")
    print(f"RATIO\tfirst start, bundle without network / loopback network\t{b / n:.2f}\t"
          f"{b * 1000:.0f} ms vs {n * 1000:.0f} ms")
    drive.clear()


if __name__ == "__main__":
    main()
