#!/usr/bin/env python3
"""Source digest over a generated tree (about 5,000 files, 200 MB) against a
bare sequential loop that lists the tree and reads and hashes the same files,
and a tight in-memory FNV-1a loop over the same bytes, measured in one run by
source_digest_bench.exe (built with the tests) under Wine. The tree is made
once in <build>/bench/digest-tree and reused; the first round warms the page
cache, the best of the rounds counts.

Usage: KESTROVA_BUILD_DIR=build/test python3 bench/source_digest_bench.py [rounds]
"""
import os
import random
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
from harness import BUILD_DIR, WINE_RUN, wine_env  # noqa: E402

FILES = 5000
TOTAL = 200 * 1000 * 1000
TREE = BUILD_DIR / "bench" / "digest-tree"
MARKER = TREE.parent / "digest-tree.done"


def make_tree():
    if MARKER.exists():
        return
    rng = random.Random(5)
    # Sizes spread from tiny to about 200 KB, scaled to the total.
    weights = [rng.expovariate(1.0) for _ in range(FILES)]
    scale = TOTAL / sum(weights)
    chunk = os.urandom(1 << 20)
    for i, w in enumerate(weights):
        size = int(w * scale)
        path = TREE / f"pkg{i % 50:02d}" / f"sub{i % 7}" / f"module_{i}.py"
        path.parent.mkdir(parents=True, exist_ok=True)
        start = rng.randrange(0, len(chunk))
        data = (chunk[start:] + chunk)[:size] if size <= len(chunk) else (chunk * (size // len(chunk) + 1))[:size]
        path.write_bytes(data)
    MARKER.write_text("ok\n")


def main():
    rounds = sys.argv[1] if len(sys.argv) > 1 else "5"
    make_tree()
    exe = BUILD_DIR / "tests" / "source_digest_bench.exe"
    tree = "Z:" + str(TREE).replace("/", "\\")
    env = wine_env()
    env.setdefault("KESTROVA_WINEPREFIX", str(BUILD_DIR / "wineprefix"))
    subprocess.run([str(WINE_RUN), str(exe), tree, rounds], check=True, env=env, stdin=subprocess.DEVNULL)


if __name__ == "__main__":
    main()
