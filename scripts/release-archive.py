#!/usr/bin/env python3
"""Writes the release archive and the checksums beside it:

  release-archive.py --exe dist/Quorrel.exe --app sample/apps/quorrel --app-id quorrel
                     --version 1.0.0 --epoch-file build/release/source-date-epoch --out dist

<out>/<exe stem>-<version>-windows-x86_64.zip holds the executable at the top
and every file under --app as apps/<app id>/...; <out>/SHA256SUMS lists the
executable and the archive in the format `sha256sum -c` reads. Same inputs,
same bytes: entries in a fixed order, every time stamp the epoch's (UTC),
fixed attributes, no byte-code caches.
"""
import argparse
import hashlib
import os
import time
import zipfile
from pathlib import Path

# ZIP time stamps cover 1980 to 2107.
DOS_EPOCH = 315532800
DOS_END = 4354819198


def entry_time(epoch):
    return time.gmtime(min(max(epoch, DOS_EPOCH), DOS_END))[:6]


def archive_members(exe, app, app_id):
    """(name in the archive, file) pairs: the exe first, then apps/<id>/ sorted."""
    members = [(exe.name, exe)]
    files = []
    for path in app.rglob("*"):
        rel = path.relative_to(app)
        if path.is_file() and "__pycache__" not in rel.parts and path.suffix != ".pyc":
            files.append((f"apps/{app_id}/" + rel.as_posix(), path))
    return members + sorted(files)


def write_archive(target, members, stamp):
    partial = target.with_name(target.name + ".partial")
    with zipfile.ZipFile(partial, "w") as archive:
        for name, path in members:
            info = zipfile.ZipInfo(name, date_time=stamp)
            info.create_system = 0  # MS-DOS attributes: what Windows reads
            info.external_attr = 0
            info.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(info, path.read_bytes(), compresslevel=9)
    os.replace(partial, target)


def sha256(path):
    return hashlib.sha256(path.read_bytes()).hexdigest()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", type=Path, required=True)
    parser.add_argument("--app", type=Path, required=True)
    parser.add_argument("--app-id", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--epoch-file", type=Path, required=True)
    parser.add_argument("--out", type=Path, required=True)
    args = parser.parse_args()

    stamp = entry_time(int(args.epoch_file.read_text().strip()))
    archive = args.out / f"{args.exe.stem}-{args.version}-windows-x86_64.zip"
    write_archive(archive, archive_members(args.exe, args.app, args.app_id), stamp)
    sums = "".join(f"{sha256(p)}  {p.name}\n" for p in (args.exe, archive))
    partial = args.out / "SHA256SUMS.partial"
    partial.write_text(sums, encoding="ascii")
    os.replace(partial, args.out / "SHA256SUMS")


if __name__ == "__main__":
    main()
