#!/usr/bin/env python3
"""Fills a bundle folder (for KESTROVA_BUNDLE_DIR) on a machine with internet:

  fill-bundle.py <bundle folder> --app <application folder>
                 [--python-url URL --python-sha256 HEX]
                 [--uv-base URL] [--uv-sha256 HEX] [--index URL]

  - uv-x86_64-pc-windows-msvc.zip from <uv base>/0.11.28/ (default the GitHub
    releases base), checked against the pinned digest;
  - with --python-url, the CPython archive that uv 0.11.28 picks for 3.13 on
    Windows x86-64 (`uv python list cpython-3.13-windows-x86_64-none
    --all-platforms --only-downloads --show-urls` names it), checked against
    --python-sha256, as python/<release tag>/<file name, percent-decoded>;
  - wheels/: for each requirement of the application's requirements.lock that
    applies on Windows x86-64 with CPython 3.13, a wheel for that target whose
    hash the lock names; for each requirement of [build-system] requires
    (none for uv_build), the newest wheel for that target that the index
    lists, checked against the hash the index gives. Both from the index's
    simple pages (default PyPI).

Every file is written under a ".partial" name while its hash is computed and
moved into place only when the hash matches; a mismatch stops the script
with the reason and leaves no partial file. Files already in place with the
right hash are kept.
"""
import argparse
import html.parser
import os
import re
import sys
import urllib.parse
import urllib.request
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from app_folder import file_digest  # noqa: E402
from bundle_check import (UV_ASSET, applies_on_target, build_requirements, locked, runs_on_target,  # noqa: E402
                          wheel_tags)
from check_lock import normalised  # noqa: E402

UV_VERSION = "0.11.28"
UV_SHA256 = "0a23463216d09c6a72ff80ef5dc5a795f07dc1575cb84d24596c2f124a441b7b"
UV_BASE = "https://github.com/astral-sh/uv/releases/download"
INDEX = "https://pypi.org/simple"


class Mismatch(Exception):
    pass


def matches(path, allowed):
    return any(file_digest(path, value.partition(":")[0]) == value.partition(":")[2].lower() for value in allowed)


def fetch(url, target, allowed):
    """`url` into `target` when its bytes give one of the `allowed`
    "algorithm:hex" digests; otherwise Mismatch, and neither target nor
    partial file."""
    target = Path(target)
    if target.is_file() and matches(target, allowed):
        return
    target.parent.mkdir(parents=True, exist_ok=True)
    partial = target.with_name(target.name + ".partial")
    try:
        with urllib.request.urlopen(url, timeout=600) as response, open(partial, "wb") as out:
            for block in iter(lambda: response.read(1 << 20), b""):
                out.write(block)
        if not matches(partial, allowed):
            raise Mismatch(f"{url}: SHA-256 {file_digest(partial, 'sha256')}, expected "
                           f"{' or '.join(sorted(allowed))}")
        os.replace(partial, target)
    finally:
        partial.unlink(missing_ok=True)
    print(f"{target}")


class Links(html.parser.HTMLParser):
    """(file name, absolute URL, sha256 or None) of a simple index page."""

    def __init__(self, base):
        super().__init__()
        self.base, self.files, self._href = base, [], None

    def handle_starttag(self, tag, attrs):
        if tag == "a":
            self._href = dict(attrs).get("href")

    def handle_data(self, data):
        if self._href:
            url, _, fragment = urllib.parse.urljoin(self.base, self._href).partition("#")
            digest = fragment[len("sha256="):] if fragment.startswith("sha256=") else None
            self.files.append((data.strip(), url, digest))
            self._href = None


def index_files(index, name):
    page = index.rstrip("/") + "/" + normalised(name) + "/"
    with urllib.request.urlopen(page, timeout=60) as response:
        parser = Links(page)
        parser.feed(response.read().decode("utf-8"))
    return parser.files


def target_wheels(files):
    return [(f, url, digest, tags) for f, url, digest in files
            if (tags := wheel_tags(f)) and runs_on_target(tags[2])]


def fill_locked(wheels, lock, index):
    for requirement in locked(lock):
        if not applies_on_target(requirement.markers):
            continue
        files = [w for w in target_wheels(index_files(index, requirement.name))
                 if w[3][1] == requirement.version]
        chosen = [w for w in files if w[2] and f"sha256:{w[2].lower()}" in requirement.hashes] or files
        if not chosen:
            raise Mismatch(f"{lock.name} line {requirement.line}: the index lists no wheel of "
                           f"{requirement.name}=={requirement.version} for Windows x86-64 and CPython 3.13")
        name, url, _, _ = chosen[0]
        fetch(url, wheels / name, requirement.hashes)


def version_key(version):
    return [int(p) if p.isdigit() else -1 for p in re.split(r"[.+-]", version)]


def fill_build(wheels, app, index):
    for name in build_requirements(app):
        files = [w for w in target_wheels(index_files(index, name)) if w[2]]
        if not files:
            raise Mismatch(f"the index lists no wheel of {name} with a hash for Windows x86-64 and CPython 3.13")
        newest = max(files, key=lambda w: version_key(w[3][1]))
        fetch(newest[1], wheels / newest[0], {f"sha256:{newest[2]}"})


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("bundle", type=Path)
    parser.add_argument("--app", type=Path, required=True)
    parser.add_argument("--python-url")
    parser.add_argument("--python-sha256")
    parser.add_argument("--uv-base", default=UV_BASE)
    parser.add_argument("--uv-sha256", default=UV_SHA256)
    parser.add_argument("--index", default=INDEX)
    args = parser.parse_args(argv)
    if bool(args.python_url) != bool(args.python_sha256):
        parser.error("--python-url and --python-sha256 go together")
    try:
        fetch(f"{args.uv_base.rstrip('/')}/{UV_VERSION}/{UV_ASSET}", args.bundle / UV_ASSET,
              {f"sha256:{args.uv_sha256}"})
        if args.python_url:
            path = urllib.parse.urlparse(args.python_url).path.rstrip("/").split("/")
            tag, name = urllib.parse.unquote(path[-2]), urllib.parse.unquote(path[-1])
            fetch(args.python_url, args.bundle / "python" / tag / name, {f"sha256:{args.python_sha256}"})
        wheels = args.bundle / "wheels"
        lock = args.app / "requirements.lock"
        if lock.is_file():
            fill_locked(wheels, lock, args.index)
        fill_build(wheels, args.app, args.index)
        wheels.mkdir(parents=True, exist_ok=True)
    except (Mismatch, OSError) as reason:
        print(f"fill-bundle: {reason}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
