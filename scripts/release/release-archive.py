#!/usr/bin/env python3
"""Writes the release archive and the checksums beside it:

  release-archive.py --exe dist/Quorrel.exe --app dist/apps/quorrel --app-id quorrel
                     --version 0.1.0 --epoch-file build/release/source-date-epoch --out dist
                     [--exclude pattern]... [--bundle <folder>] [--also <file>]...

<out>/<exe stem>-<version>-windows-x86_64.zip holds the executable at the top
and, as apps/<app id>/..., the files of --app that app_folder.shipped_files()
lists (the same list the output folder was filled from), and as bundle/...
every file of the bundle folder when one is given; <out>/SHA256SUMS
lists the executable, the archive and each --also file (the setup) in the format `sha256sum -c` reads,
UTF-8 whatever the names. Both are written under temporary names and moved
into place only once both are complete: a failed run leaves neither, nor an
older pair. Same inputs, same bytes: entries in a fixed order, every time
stamp the epoch's (UTC), fixed attributes.
"""
import argparse
import os
import sys
import time
import zipfile
from pathlib import Path

# The configure's own rule decides what ships.
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "configure"))
from app_folder import bundle_files, file_digest, shipped_files  # noqa: E402

# ZIP time stamps cover 1980 to 2107.
DOS_EPOCH = 315532800
DOS_END = 4354819198


def entry_time(epoch):
    return time.gmtime(min(max(epoch, DOS_EPOCH), DOS_END))[:6]


def archive_members(exe, app, app_id, patterns=(), bundle=None):
    """(name in the archive, file) pairs: the exe first, then apps/<id>/ sorted,
    then bundle/ sorted."""
    files, _ = shipped_files(app, patterns)
    bundled = [(f"bundle/{rel}", bundle / rel) for rel in bundle_files(bundle)] if bundle else []
    return [(exe.name, exe)] + [(f"apps/{app_id}/{rel}", app / rel) for rel in files] + bundled


def write_archive(target, members, stamp):
    with zipfile.ZipFile(target, "w") as archive:
        for name, path in members:
            info = zipfile.ZipInfo(name, date_time=stamp)
            info.create_system = 0  # MS-DOS attributes: what Windows reads
            info.external_attr = 0
            info.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(info, path.read_bytes(), compresslevel=9)


def publish(out, archive_name, exe, members, stamp, also=()):
    archive = out / archive_name
    sums = out / "SHA256SUMS"
    partial_archive = out / (archive_name + ".partial")
    partial_sums = out / "SHA256SUMS.partial"
    # An older pair would describe another build once this one fails.
    for stale in (sums, archive):
        stale.unlink(missing_ok=True)
    try:
        write_archive(partial_archive, members, stamp)
        lines = f"{file_digest(exe)}  {exe.name}\n{file_digest(partial_archive)}  {archive_name}\n"
        lines += "".join(f"{file_digest(path)}  {path.name}\n" for path in also)
        partial_sums.write_bytes(lines.encode("utf-8"))
        os.replace(partial_archive, archive)
        os.replace(partial_sums, sums)
    except BaseException:
        for path in (partial_archive, partial_sums, archive, sums):
            path.unlink(missing_ok=True)
        raise


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", type=Path, required=True)
    parser.add_argument("--app", type=Path, required=True)
    parser.add_argument("--app-id", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--epoch-file", type=Path, required=True)
    parser.add_argument("--out", type=Path, required=True)
    parser.add_argument("--exclude", action="append", default=[])
    parser.add_argument("--bundle", type=Path)
    # Further files of the release beside the archive (the setup), listed after it.
    parser.add_argument("--also", type=Path, action="append", default=[])
    args = parser.parse_args()

    stamp = entry_time(int(args.epoch_file.read_text().strip()))
    members = archive_members(args.exe, args.app, args.app_id, args.exclude, args.bundle)
    publish(args.out, f"{args.exe.stem}-{args.version}-windows-x86_64.zip", args.exe, members, stamp, args.also)


if __name__ == "__main__":
    main()
