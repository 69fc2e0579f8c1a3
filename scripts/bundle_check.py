#!/usr/bin/env python3
"""What a build checks of a bundle folder (KESTROVA_BUNDLE_DIR) before it
ships it beside the executable, so that a first start can be served from it:

  bundle_check.py <bundle folder> <application folder> <pinned uv sha256>

Prints nothing and exits 0 when the bundle can serve; otherwise prints the
reason and exits 1. Every part is optional; a part that is there must be
usable:
  - uv-x86_64-pc-windows-msvc.zip has the pinned digest;
  - python/ holds exactly one CPython 3.13 Windows x86-64 archive, one
    folder down (python/<release tag>/<archive>);
  - wheels/ holds a wheel for every requirement of [build-system] requires
    (none needed for uv's own uv_build), and, when the application folder has
    requirements.lock, a wheel that runs on Windows x86-64 with CPython 3.13,
    whose hash the lock names, for every locked requirement, and no wheel
    whose hash no lock line names.
"""
import re
import sys
import tomllib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from app_folder import sha256  # noqa: E402

UV_ASSET = "uv-x86_64-pc-windows-msvc.zip"
PYTHON_ARCHIVE = re.compile(r"cpython-3\.13\.\d+.*-x86_64-pc-windows-msvc-.*\.tar\.(gz|zst)")


class Refused(Exception):
    pass


# Windows x86-64 with CPython 3.13, as environment markers see it.
TARGET_ENVIRONMENT = {
    "os_name": "nt", "sys_platform": "win32", "platform_system": "Windows", "platform_machine": "AMD64",
    "platform_release": "", "platform_version": "", "python_version": "3.13", "python_full_version": "3.13.0",
    "implementation_name": "cpython", "platform_python_implementation": "CPython",
    "implementation_version": "3.13.0", "extra": "",
}


def applies_on_target(marker):
    """Whether a requirement's environment marker holds on the target; a
    marker that cannot be evaluated here counts as holding (the stricter)."""
    if not marker:
        return True
    try:
        from packaging.markers import Marker
    except ImportError:
        try:
            from pip._vendor.packaging.markers import Marker
        except ImportError:
            return True
    return Marker(marker).evaluate(TARGET_ENVIRONMENT)


class Locked:
    def __init__(self, name, version, marker, hashes, line):
        self.name, self.version, self.marker, self.hashes, self.line = name, version, marker, hashes, line


def read_lock(path):
    """The requirements of a requirements.lock (continuations joined,
    comments dropped): name, pinned version, marker, sha256 hashes, first line.
    Lock-file reader of the bundle tools; the lock's own configure check
    refuses what this does not read (unpinned lines, includes, options)."""
    text = Path(path).read_bytes().decode("utf-8-sig").replace("\r\n", "\n")
    requirements, logical, first = [], "", None
    for number, raw in enumerate(text.split("\n"), start=1):
        line = re.sub(r"(^|\s)#.*", "", raw).rstrip()
        first = first or number
        if line.endswith("\\"):
            logical += line[:-1] + " "
            continue
        logical += line
        entry = _locked(logical.strip(), first)
        if entry:
            requirements.append(entry)
        logical, first = "", None
    return requirements


def _locked(text, line):
    if not text or text.startswith("-"):
        return None
    hashes = re.findall(r"--hash[= ]sha256:([0-9a-fA-F]{64})", text)
    spec = re.split(r"\s--hash", text)[0]
    spec, _, marker = spec.partition(";")
    match = re.match(r"\s*([A-Za-z0-9][A-Za-z0-9._-]*)\s*(\[[^\]]*\])?\s*===?\s*([^\s;]+)", spec)
    if not match:
        return None
    return Locked(match.group(1), match.group(3), marker.strip(), [h.lower() for h in hashes], line)


def normalized(name):
    """A project name as indexes compare them."""
    return re.sub(r"[-_.]+", "-", name).lower()


def wheel_tags(filename):
    """(name, version, [(python, abi, platform)...]) of a wheel file name, or None."""
    parts = filename[:-len(".whl")].split("-") if filename.endswith(".whl") else []
    if len(parts) not in (5, 6):
        return None
    name, version, python, abi, platform = parts[0], parts[1], parts[-3], parts[-2], parts[-1]
    return normalized(name), version, [(p, a, pl) for p in python.split(".") for a in abi.split(".")
                                       for pl in platform.split(".")]


def runs_on_target(tags):
    """Whether any tag triple installs on Windows x86-64 with CPython 3.13."""
    for python, abi, platform in tags:
        if platform not in ("any", "win_amd64"):
            continue
        if abi == "none" and python in ("py3", "py313", "cp313"):
            return True
        if abi == "cp313" and python == "cp313":
            return True
        if abi == "abi3" and re.fullmatch(r"cp3\d+", python) and int(python[3:]) <= 13:
            return True
    return False


def check_uv(bundle, pinned):
    archive = bundle / UV_ASSET
    if archive.is_file() and sha256(archive) != pinned.lower():
        raise Refused(f"{archive}: its SHA-256 {sha256(archive)} is not the pinned uv release's {pinned.lower()}")


def check_python(bundle):
    folder = bundle / "python"
    if not folder.exists():
        return
    found = sorted(p.relative_to(folder).as_posix() for p in folder.glob("*/*")
                   if p.is_file() and PYTHON_ARCHIVE.fullmatch(p.name))
    if len(found) != 1:
        held = ", ".join(found) if found else "none"
        raise Refused(f"{folder} must hold exactly one CPython 3.13 Windows x86-64 archive as "
                      f"<release tag>/<archive>; it holds {held}")


def build_requirements(app):
    """Names that [build-system] requires, none for uv_build."""
    try:
        with open(Path(app) / "pyproject.toml", "rb") as f:
            build = tomllib.load(f).get("build-system", {})
    except (OSError, tomllib.TOMLDecodeError):
        return []
    if build.get("build-backend") == "uv_build":
        return []
    names = []
    for requirement in build.get("requires", []):
        match = re.match(r"\s*([A-Za-z0-9][A-Za-z0-9._-]*)", requirement)
        if match:
            names.append(normalized(match.group(1)))
    return names


def check_wheels(bundle, app, lock_reader=read_lock):
    folder = bundle / "wheels"
    if not folder.exists():
        return
    wheels = {}
    for path in sorted(folder.iterdir()):
        tags = wheel_tags(path.name) if path.is_file() else None
        if tags:
            wheels[path.name] = (tags, path)
    present = {tags[0] for tags, _ in wheels.values()}
    build = build_requirements(app)
    for name in build:
        if name not in present:
            raise Refused(f"{folder} holds no wheel for {name}, which [build-system] requires names "
                          f"(the application is built offline)")
    lock = Path(app) / "requirements.lock"
    if lock.is_file() and lock_reader:
        check_locked_wheels(folder, wheels, lock, lock_reader, set(build))


def check_locked_wheels(folder, wheels, lock, lock_reader, build):
    """Each locked requirement has a target wheel with a locked hash; each
    wheel's hash is locked, but the build back-end's, which no lock names."""
    locked = lock_reader(lock)
    by_hash = {}
    for requirement in locked:
        for digest in requirement.hashes:
            by_hash[digest] = requirement
    digests = {name: sha256(path) for name, (_, path) in wheels.items()}
    for requirement in locked:
        if not applies_on_target(requirement.marker):
            continue
        usable = [name for name, (tags, _) in wheels.items()
                  if tags[0] == normalized(requirement.name) and tags[1] == requirement.version
                  and runs_on_target(tags[2]) and digests[name] in requirement.hashes]
        if not usable:
            raise Refused(f"{folder} holds no wheel of {requirement.name}=={requirement.version} for Windows "
                          f"x86-64 and CPython 3.13 whose hash {lock.name} names (line {requirement.line})")
    for name, digest in digests.items():
        if digest not in by_hash and wheels[name][0][0] not in build:
            raise Refused(f"{folder / name}: its hash sha256:{digest} is named by no line of {lock.name}")


def check(bundle, app, pinned, lock_reader=read_lock):
    bundle = Path(bundle)
    if not bundle.is_dir():
        raise Refused(f"{bundle} is not a folder")
    check_uv(bundle, pinned)
    check_python(bundle)
    check_wheels(bundle, app, lock_reader)


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        check(*argv)
    except Refused as reason:
        print(reason)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
