#!/usr/bin/env python3
"""Fills a bundle folder (for KESTROVA_BUNDLE_DIR) on a machine with internet:

  fill-bundle.py <bundle folder> --app <application folder>
                 [--uv-base URL] [--uv-sha256 HEX]
                 [--python-base URL] [--python-archive <tag>/<file>] [--python-sha256 HEX]
                 [--index URL]

  - uv-x86_64-pc-windows-msvc.zip from <uv base>/0.11.28/ (default the GitHub
    releases base), checked against the pinned digest (--uv-sha256);
  - python/<tag>/<file>: the CPython archive uv 0.11.28 asks a mirror for
    (--python-archive, default the build's KESTROVA_PYTHON_ARCHIVE), from
    <python base>/<tag>/<file, percent-encoded> (default the
    python-build-standalone releases on GitHub), checked against
    --python-sha256 (default KESTROVA_PYTHON_ARCHIVE_SHA256);
  - wheels/: for each requirement of the application's requirements.lock that
    applies on Windows x86-64 with CPython 3.13, a wheel for that target whose
    hash the lock names; without a lock, for the application's dependencies,
    the newest wheel for that target inside each specifier, followed through
    its Requires-Dist; the same for [build-system] requires (none for
    uv_build), which no lock names. From the index's simple pages (--index,
    default PyPI), each checked against the hash the lock or the page gives.

Every file is written under a ".partial" name while its hash is computed and
moved into place only when the hash matches; a failure stops the script
naming the URL or file it was about and leaves no partial file. Files already
in place with the right hash are kept.
"""
import argparse
import html.parser
import os
import re
import sys
import tomllib
import urllib.error
import urllib.parse
import urllib.request
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "configure"))
from app_folder import file_digest  # noqa: E402
from bundle_check import UV_ASSET, UV_VERSION, app_requirements, build_requirements, locked  # noqa: E402
from check_lock import LOCK_NAME, LockError, normalised  # noqa: E402
from target_python import (Unmet, applies, canonical, marker_holds, requires_dist, runs_on_target,  # noqa: E402
                           shown, wheel_tags)

UV_SHA256 = "0a23463216d09c6a72ff80ef5dc5a795f07dc1575cb84d24596c2f124a441b7b"
UV_BASE = "https://github.com/astral-sh/uv/releases/download"
# The build's KESTROVA_PYTHON_ARCHIVE and its digest (CMakeLists.txt names their source).
PYTHON_ARCHIVE = "20260623/cpython-3.13.14+20260623-x86_64-pc-windows-msvc-install_only_stripped.tar.gz"
PYTHON_ARCHIVE_SHA256 = "7c3159205dda0289a47e6dd1226c4e5800b1f99a03146cdc25a41fed8ef74f5a"
PYTHON_BASE = "https://github.com/astral-sh/python-build-standalone/releases/download"
INDEX = "https://pypi.org/simple"


class Failed(Exception):
    pass


def matches(path, allowed):
    return any(file_digest(path, value.partition(":")[0]) == value.partition(":")[2].lower() for value in allowed)


def fetch(url, target, allowed):
    """`url` into `target` when its bytes give one of the `allowed`
    "algorithm:hex" digests; otherwise Failed naming the URL, and neither
    target nor partial file."""
    target = Path(target)
    if target.is_file() and matches(target, allowed):
        return
    target.parent.mkdir(parents=True, exist_ok=True)
    partial = target.with_name(target.name + ".partial")
    try:
        try:
            with urllib.request.urlopen(url, timeout=600) as response, open(partial, "wb") as out:
                for block in iter(lambda: response.read(1 << 20), b""):
                    out.write(block)
        except (urllib.error.URLError, OSError) as e:
            raise Failed(f"{url}: {reason(e)}") from None
        if not matches(partial, allowed):
            raise Failed(f"{url}: SHA-256 {file_digest(partial, 'sha256')}, expected "
                         f"{' or '.join(sorted(allowed))}")
        os.replace(partial, target)
    finally:
        partial.unlink(missing_ok=True)
    print(f"{target}")


def reason(error):
    """What went wrong, without the URL the caller names."""
    if isinstance(error, urllib.error.HTTPError):
        return f"HTTP {error.code} {error.reason}"
    if isinstance(error, urllib.error.URLError):
        return str(error.reason)
    return f"{error.strerror or error} ({error.filename})" if error.filename else str(error)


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
    try:
        with urllib.request.urlopen(page, timeout=60) as response:
            parser = Links(page)
            parser.feed(response.read().decode("utf-8"))
    except (urllib.error.URLError, OSError, UnicodeDecodeError) as e:
        raise Failed(f"{page}: {reason(e) if not isinstance(e, UnicodeDecodeError) else e}") from None
    return page, parser.files


def target_wheels(files):
    return [(f, url, digest, tags) for f, url, digest in files
            if (tags := wheel_tags(f)) and runs_on_target(tags[2])]


def fill_locked(wheels, lock, index):
    try:
        requirements = locked(lock)
    except (LockError, UnicodeDecodeError) as e:
        raise Failed(f"{lock}: {e} (scripts/configure/check_lock.py says more)") from None
    for requirement in requirements:
        if not marker_holds(requirement.markers, f"{lock} line {requirement.line}"):
            continue
        page, listed = index_files(index, requirement.name)
        files = [w for w in target_wheels(listed) if w[3][1] == requirement.version]
        chosen = [w for w in files if w[2] and f"sha256:{w[2].lower()}" in requirement.hashes] or files
        if not chosen:
            raise Failed(f"{page}: lists no wheel of {requirement.name}=={requirement.version} for Windows "
                         f"x86-64 and CPython 3.13 ({lock} line {requirement.line})")
        name, url, _, _ = chosen[0]
        fetch(url, wheels / name, requirement.hashes)


def version_key(version):
    return [int(p) if p.isdigit() else -1 for p in re.split(r"[.+-]", version)]


def fill_newest(wheels, roots, index):
    """For each requirement that applies, the newest target wheel the index
    lists inside its specifier, then the same for its Requires-Dist."""
    queue = [(source, req, ()) for source, req in roots]
    done = set()
    while queue:
        source, req, extras = queue.pop(0)
        key = (canonical(req.name), str(req.specifier), frozenset(req.extras))
        if not applies(req.marker, extras) or key in done:
            continue
        done.add(key)
        page, listed = index_files(index, req.name)
        files = [w for w in target_wheels(listed) if w[2] and req.specifier.contains(w[3][1], prereleases=False)]
        if not files:
            raise Failed(f"{page}: lists no wheel with a hash for Windows x86-64 and CPython 3.13 that meets "
                         f"{shown(req)} ({source})")
        name, url, digest, _ = max(files, key=lambda w: version_key(w[3][1]))
        fetch(url, wheels / name, {f"sha256:{digest}"})
        queue.extend((wheels / name, dep, tuple(sorted(req.extras))) for dep in requires_dist(wheels / name))


def read_app(app):
    path = Path(app) / "pyproject.toml"
    try:
        with open(path, "rb") as f:
            return tomllib.load(f)
    except (OSError, tomllib.TOMLDecodeError) as e:
        raise Failed(f"{path}: {e}") from None


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("bundle", type=Path)
    parser.add_argument("--app", type=Path, required=True)
    parser.add_argument("--uv-base", default=UV_BASE)
    parser.add_argument("--uv-sha256", default=UV_SHA256)
    parser.add_argument("--python-base", default=PYTHON_BASE)
    parser.add_argument("--python-archive", default=PYTHON_ARCHIVE)
    parser.add_argument("--python-sha256", default=PYTHON_ARCHIVE_SHA256)
    parser.add_argument("--index", default=INDEX)
    args = parser.parse_args(argv)
    tag, _, name = args.python_archive.strip("/").partition("/")
    if not tag or not name or "/" in name:
        parser.error(f"--python-archive {args.python_archive}: give <release tag>/<file name>")
    try:
        fetch(f"{args.uv_base.rstrip('/')}/{UV_VERSION}/{UV_ASSET}", args.bundle / UV_ASSET,
              {f"sha256:{args.uv_sha256}"})
        fetch(f"{args.python_base.rstrip('/')}/{urllib.parse.quote(tag)}/{urllib.parse.quote(name)}",
              args.bundle / "python" / tag / name, {f"sha256:{args.python_sha256}"})
        wheels = args.bundle / "wheels"
        wheels.mkdir(parents=True, exist_ok=True)
        pyproject = read_app(args.app)
        lock = args.app / LOCK_NAME
        if lock.is_file():
            fill_locked(wheels, lock, args.index)
        else:
            roots, _ = app_requirements(args.app, pyproject)
            fill_newest(wheels, roots or [], args.index)
        fill_newest(wheels, build_requirements(args.app, pyproject), args.index)
    except (Failed, Unmet) as failure:
        print(f"fill-bundle: {failure}", file=sys.stderr)
        return 1
    except OSError as e:
        print(f"fill-bundle: {reason(e)}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
