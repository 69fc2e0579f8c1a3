#!/usr/bin/env python3
"""Fills a build's output folder, emptied first so that nothing of an earlier
build or identity stays beside what this build writes:

  stage-dist.py --out <build>/dist --exe <Name>.exe --app <folder> --app-id <id> [--exclude pattern]...
                [--bundle <folder> --uv-sha256 HEX --python-archive <tag>/<file> --python-sha256 HEX
                 [--require-offline]]

<out>/<Name>.exe and <out>/apps/<id>/ with the files app_folder.shipped_files()
lists (the archive takes the same list), and <out>/bundle/ with every file of
the bundle folder when one is given. The bundle is checked first, as the
configure checked it (its files are no configure input): a refusal leaves
the output folder empty and fails with the configure's message.
"""
import argparse
import shutil
import sys
from pathlib import Path

# The configure's own checks decide what ships.
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "configure"))
from app_folder import bundle_files, shipped_files  # noqa: E402
from bundle_check import Pins, Refused, check, refusal  # noqa: E402


def empty(folder):
    folder.mkdir(parents=True, exist_ok=True)
    for child in folder.iterdir():
        if child.is_dir() and not child.is_symlink():
            shutil.rmtree(child)
        else:
            child.unlink()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", type=Path, required=True)
    parser.add_argument("--exe", type=Path, required=True)
    parser.add_argument("--app", type=Path, required=True)
    parser.add_argument("--app-id", required=True)
    parser.add_argument("--exclude", action="append", default=[])
    parser.add_argument("--bundle", type=Path)
    parser.add_argument("--uv-sha256")
    parser.add_argument("--python-archive")
    parser.add_argument("--python-sha256")
    parser.add_argument("--require-offline", action="store_true")
    args = parser.parse_args()

    empty(args.out)
    if args.bundle:
        try:
            _, warnings = check(args.app, Pins(args.uv_sha256, args.python_archive, args.python_sha256),
                                args.bundle, args.require_offline)
        except Refused as refused:
            print(refusal(refused), file=sys.stderr)
            sys.exit(1)
        for warning in warnings:
            print(f"Warning: {warning}", file=sys.stderr)
    shutil.copy(args.exe, args.out / args.exe.name)
    target = args.out / "apps" / args.app_id
    files, _ = shipped_files(args.app, args.exclude)
    for rel in files:
        (target / rel).parent.mkdir(parents=True, exist_ok=True)
        shutil.copy(args.app / rel, target / rel)
    target.mkdir(parents=True, exist_ok=True)
    if args.bundle:
        for rel in bundle_files(args.bundle):
            (args.out / "bundle" / rel).parent.mkdir(parents=True, exist_ok=True)
            shutil.copy(args.bundle / rel, args.out / "bundle" / rel)


if __name__ == "__main__":
    main()
