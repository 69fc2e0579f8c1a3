#!/usr/bin/env python3
"""Writes an update feed for the application folder as it ships:
<out>/<id>-<version>.zip, <out>/update.toml and <out>/update.toml.sig (the
DER signature openssl gives for SHA-256 over the feed's exact bytes). The
signing key is only read by openssl; nothing of it is written here."""
import argparse
import hashlib
import subprocess
import sys
import zipfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "configure"))
from app_folder import shipped_files  # noqa: E402

# Fixed entry times: the same folder gives the same archive.
ZIP_TIME = (1980, 1, 1, 0, 0, 0)


def write_archive(app, files, path):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for rel in files:
            info = zipfile.ZipInfo(rel, ZIP_TIME)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            z.writestr(info, (app / rel).read_bytes())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", type=Path, required=True)
    parser.add_argument("--app-id", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--key", type=Path, required=True)
    parser.add_argument("--out", type=Path, required=True)
    parser.add_argument("--exclude", action="append", default=[])
    parser.add_argument("--openssl", default="openssl")
    args = parser.parse_args()

    args.out.mkdir(parents=True, exist_ok=True)
    for old in args.out.iterdir():
        if old.is_file():
            old.unlink()
    files, _ = shipped_files(args.app, args.exclude)
    archive = args.out / f"{args.app_id}-{args.version}.zip"
    write_archive(args.app, files, archive)
    data = archive.read_bytes()
    feed = (f'app = "{args.app_id}"\n'
            f'version = "{args.version}"\n'
            f'archive = "{archive.name}"\n'
            f"size = {len(data)}\n"
            f'sha256 = "{hashlib.sha256(data).hexdigest()}"\n')
    feed_path = args.out / "update.toml"
    feed_path.write_bytes(feed.encode())
    subprocess.run([args.openssl, "dgst", "-sha256", "-sign", str(args.key), "-out",
                    str(args.out / "update.toml.sig"), str(feed_path)], check=True)
    print(f"{args.out}: {archive.name} ({len(data)} bytes), update.toml, update.toml.sig")


if __name__ == "__main__":
    main()
