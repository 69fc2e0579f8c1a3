#!/usr/bin/env python3
"""What a build checks of the application's requirements and of a bundle
folder (KESTROVA_BUNDLE_DIR) before it ships them, at configure time and
again when the build stages them:

  bundle_check.py --app <application folder> --uv-sha256 HEX
                  --python-archive <tag>/<file> --python-sha256 HEX
                  [--bundle <folder>] [--require-offline]

Exit 0: prints {"summary": [lines], "warnings": [texts]} as JSON. Exit 1:
prints the reason the build stops for. Every part of a bundle is optional
(a missing one is a warning saying what a first start then downloads, a
stop with --require-offline); a part that is there must serve:
  - uv-x86_64-pc-windows-msvc.zip has the pinned digest;
  - python/ holds exactly the archive uv asks for, with its digest;
  - wheels/ holds, for every requirement the lock names and that applies on
    the target, a wheel for the target whose hash the lock names, and no
    wheel whose hash no lock line names (but the build back-end's);
  - nothing else: a file the launcher does not read is refused, named.
Requirements must be complete: with a lock, the application's dependencies
and the Requires-Dist of every locked wheel are met by locked lines; without
one, by the bundle's wheels; the build back-end's requirements (none for
uv_build) by the bundle's wheels. Without wheels, the lock must meet the
application's own dependencies. uv_build counts as needing no wheels only
when uv 0.11.28 builds the project itself: its one build requirement admits
0.9.30, 0.10.12 or 0.11.28.
"""
import argparse
import json
import re
import sys
import tomllib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from app_folder import file_digest  # noqa: E402
from check_lock import LOCK_NAME, read_lock  # noqa: E402
from target_python import (TARGET, Offer, Unmet, follow, marker_holds, requirement, runs_on_target,  # noqa: E402
                           uv_builds_directly, wheel_tags)

UV_ASSET = "uv-x86_64-pc-windows-msvc.zip"
UV_VERSION = "0.11.28"
PYTHON_ARCHIVE = re.compile(r"(?P<tag>[^/]+)/cpython-(?P<version>\d+\.\d+\.\d+)[^/]*")


class Refused(Exception):
    """Why the build stops; `bundle` when it is the bundle's fault."""

    def __init__(self, reason, bundle=True):
        super().__init__(reason)
        self.bundle = bundle


class Pins:
    def __init__(self, uv_sha256, python_archive, python_sha256):
        self.uv_sha256 = uv_sha256.lower()
        self.python_archive = python_archive.strip("/")
        self.python_sha256 = python_sha256.lower()


def read_pyproject(app):
    try:
        with open(Path(app) / "pyproject.toml", "rb") as f:
            return tomllib.load(f)
    except (OSError, tomllib.TOMLDecodeError):
        return {}


def app_requirements(app, pyproject):
    """((source, Requirement) pairs of [project] dependencies, or None when
    the configure cannot read them, with why)."""
    source = f"{Path(app) / 'pyproject.toml'} ([project] dependencies)"
    project = pyproject.get("project")
    if not isinstance(project, dict):
        return None, "has no [project] table: its dependencies are in another tool's table"
    if "dependencies" in project.get("dynamic", []):
        return None, "declares its dependencies dynamic (dynamic = [\"dependencies\"])"
    return [(source, requirement(text, source)) for text in project.get("dependencies", [])], None


def build_requirements(app, pyproject):
    """(source, Requirement) pairs of [build-system] requires, none where uv
    builds the project itself (uv_build in a range that admits it)."""
    build = pyproject.get("build-system", {})
    if uv_builds_directly(build):
        return []
    source = f"{Path(app) / 'pyproject.toml'} ([build-system] requires)"
    return [(source, requirement(text, source)) for text in build.get("requires", [])]


def check_uv(bundle, pins):
    archive = bundle / UV_ASSET
    if not archive.is_file():
        return False
    digest = file_digest(archive, "sha256")
    if digest != pins.uv_sha256:
        raise Refused(f"{archive}: its SHA-256 {digest} is not the pinned uv release's {pins.uv_sha256}")
    return True


def check_python(bundle, pins):
    """The release the bundle serves, or None without a python folder."""
    folder = bundle / "python"
    if not folder.exists():
        return None
    expected = folder / pins.python_archive
    asked = (f"{pins.python_archive} (SHA-256 {pins.python_sha256}), the one file uv {UV_VERSION} asks the "
             "mirror for CPython 3.13 on Windows x86-64")
    if not expected.is_file():
        held = sorted(p.relative_to(folder).as_posix() for p in folder.rglob("*") if p.is_file())
        raise Refused(f"{folder} must hold {asked}; it holds {', '.join(held) or 'nothing'}")
    digest = file_digest(expected, "sha256")
    if digest != pins.python_sha256:
        raise Refused(f"{expected}: its SHA-256 {digest} is not {pins.python_sha256}: {folder} must hold {asked}")
    match = PYTHON_ARCHIVE.fullmatch(pins.python_archive)
    return f"{match.group('version')} ({match.group('tag')})" if match else pins.python_archive


def check_known_files(bundle, pins):
    """Refuses the first file the launcher would not read."""
    known = {Path(UV_ASSET), Path("python") / pins.python_archive}
    for path in sorted(p for p in bundle.rglob("*") if not p.is_dir()):
        rel = path.relative_to(bundle)
        wheel = rel.parent == Path("wheels") and wheel_tags(rel.name) is not None
        if rel not in known and not wheel:
            raise Refused(f"{path}: the bundle serves only {UV_ASSET}, python/{pins.python_archive} and "
                          "wheels/*.whl; this file would ship unread: remove it")


def bundle_wheels(folder):
    """Offers of the wheels in `folder` that install on the target."""
    offers = {}
    for path in sorted(folder.iterdir()):
        tags = wheel_tags(path.name)
        if tags and runs_on_target(tags[2]):
            offers.setdefault(tags[0], []).append(Offer(tags[0], tags[1], str(path), f"{path.name} is {tags[1]}", path))
    return offers


def named_hash(path, hashes):
    """The first of the "algorithm:hex" values that the file's bytes give, or None."""
    for value in hashes:
        algorithm, _, digest = value.partition(":")
        if file_digest(path, algorithm) == digest.lower():
            return value
    return None


def locked(lock):
    """The lock's requirements; the configure has checked the lock before."""
    return read_lock(Path(lock).read_bytes().decode("utf-8"))


def locked_offers(lock, requirements, wheels, folder):
    """Offers of the locked lines that apply on the target, each with the
    bundle's wheel whose hash it names (when `wheels` is not None)."""
    offers = {}
    for line in requirements:
        if not marker_holds(line.markers, f"{lock} line {line.line}"):
            continue
        wheel = None
        if wheels is not None:
            usable = [o.wheel for o in wheels.get(line.key, [])
                      if o.version == line.version and named_hash(o.wheel, line.hashes)]
            if not usable:
                raise Refused(f"{folder} holds no wheel of {line.name}=={line.version} for Windows "
                              f"x86-64 and CPython 3.13 whose hash {lock.name} names (line {line.line})")
            wheel = usable[0]
        offers.setdefault(line.key, []).append(Offer(line.key, line.version, str(wheel or lock),
                                                     f"line {line.line} locks {line.version}", wheel))
    return offers


def lock_roots(lock, requirements):
    """Each locked line that applies, with its extras: its wheel's
    Requires-Dist must be locked too."""
    return [(f"{lock} line {line.line}",
             requirement(f"{line.name}{'[' + ','.join(line.extras) + ']' if line.extras else ''}=={line.version}",
                         lock))
            for line in requirements if marker_holds(line.markers, f"{lock} line {line.line}")]


def check(app, pins, bundle=None, require_offline=False):
    """(summary lines, warnings), or Refused."""
    app = Path(app)
    pyproject = read_pyproject(app)
    lock = app / LOCK_NAME
    requirements = locked(lock) if lock.is_file() else None
    summary, warnings, missing = [], [], []

    wheels = None
    if bundle is not None:
        bundle = Path(bundle)
        if not bundle.is_dir():
            raise Refused(f"{bundle} is not a folder")
        has_uv = check_uv(bundle, pins)
        release = check_python(bundle, pins)
        check_known_files(bundle, pins)
        folder = bundle / "wheels"
        if folder.is_dir():
            wheels = bundle_wheels(folder)
        summary.append(f"Bundle shipped beside the executable: {bundle}")
        summary.append(f"   uv               {'yes (' + UV_VERSION + ')' if has_uv else 'no'}")
        summary.append(f"   Python           {release or 'no'}")
        if not has_uv:
            missing.append(f"{bundle} holds no {UV_ASSET}: a first start downloads uv {UV_VERSION} "
                           "(about 25 MB) from GitHub or its mirrors")
        if release is None:
            missing.append(f"{bundle} holds no python folder: a first start downloads "
                           f"{pins.python_archive} from the Python mirror")
        if wheels is None:
            missing.append(f"{bundle} holds no wheels folder: a first start installs the application's "
                           "dependencies and its build back-end from the package index")
    elif require_offline:
        raise Refused("KESTROVA_REQUIRE_OFFLINE is ON and no KESTROVA_BUNDLE_DIR is given: a first start "
                      "downloads uv, Python and the application's dependencies", bundle=False)

    roots, unreadable = app_requirements(app, pyproject)
    if unreadable and (requirements is not None or wheels is not None):
        checked = "the lock" if requirements is not None else "the bundle"
        missing.append(f"{app / 'pyproject.toml'} {unreadable}, so the configure cannot check that "
                       f"{checked} meets them")
    roots = roots or []

    try:
        if wheels is not None:
            summary.append(wheels_line(app, pyproject, lock, requirements, wheels, bundle / "wheels", roots))
        elif requirements is not None:
            follow(roots, locked_offers(lock, requirements, None, None), f"{lock}")
    except Unmet as unmet:
        raise Refused(str(unmet), bundle=bundle is not None) from None

    if require_offline and missing:
        raise Refused("KESTROVA_REQUIRE_OFFLINE is ON and " + "; ".join(missing), bundle=False)
    warnings.extend(missing)
    return summary, warnings


def wheels_line(app, pyproject, lock, requirements, wheels, folder, roots):
    """Checks the wheels folder; its summary line."""
    build = follow(build_requirements(app, pyproject), wheels,
                   f"{folder} (the build back-end installs from the bundle, unlocked)")
    if requirements is None:
        served = follow(roots, wheels, f"{folder}")
        return (f"   wheels           {len(served)} for the application's requirements on {TARGET}, "
                f"{len(build)} for the build back-end")
    offers = locked_offers(lock, requirements, wheels, folder)
    follow(roots + lock_roots(lock, requirements), offers, f"{lock}")
    every_hash = [value for line in requirements for value in line.hashes]
    for name in sorted(p.name for p in folder.iterdir()):
        path = folder / name
        if not any(o.wheel == path for o in build) and not named_hash(path, every_hash):
            raise Refused(f"{path}: its hash sha256:{file_digest(path, 'sha256')} is named by no "
                          f"line of {lock.name}")
    count = sum(len(v) for v in offers.values())
    return (f"   wheels           {count} of {count} locked for {TARGET}, "
            f"{len(build)} for the build back-end")


def refusal(refused):
    """The message a refusal stops the configure and the build with."""
    return f"KESTROVA_BUNDLE_DIR cannot be shipped: {refused}" if refused.bundle else str(refused)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--app", type=Path, required=True)
    parser.add_argument("--bundle", type=Path)
    parser.add_argument("--uv-sha256", required=True)
    parser.add_argument("--python-archive", required=True)
    parser.add_argument("--python-sha256", required=True)
    parser.add_argument("--require-offline", action="store_true")
    args = parser.parse_args(argv)
    try:
        summary, warnings = check(args.app, Pins(args.uv_sha256, args.python_archive, args.python_sha256),
                                  args.bundle, args.require_offline)
    except Refused as refused:
        print(refusal(refused))
        return 1
    print(json.dumps({"summary": summary, "warnings": warnings}, ensure_ascii=False))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
