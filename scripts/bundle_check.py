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
from app_folder import file_digest  # noqa: E402
from check_lock import LOCK_NAME, normalised, read_lock  # noqa: E402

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


def wheel_tags(filename):
    """(name, version, [(python, abi, platform)...]) of a wheel file name, or None."""
    parts = filename[:-len(".whl")].split("-") if filename.endswith(".whl") else []
    if len(parts) not in (5, 6):
        return None
    name, version, python, abi, platform = parts[0], parts[1], parts[-3], parts[-2], parts[-1]
    return normalised(name), version, [(p, a, pl) for p in python.split(".") for a in abi.split(".")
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
    digest = file_digest(archive, "sha256") if archive.is_file() else None
    if digest and digest != pinned.lower():
        raise Refused(f"{archive}: its SHA-256 {digest} is not the pinned uv release's {pinned.lower()}")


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
            names.append(normalised(match.group(1)))
    return names


def locked(lock):
    """The lock's requirements; the configure has checked the lock before."""
    return read_lock(Path(lock).read_bytes().decode("utf-8"))


def check_wheels(bundle, app):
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
    lock = Path(app) / LOCK_NAME
    if lock.is_file():
        check_locked_wheels(folder, wheels, lock, set(build))


def named_hash(path, hashes):
    """The first of the "algorithm:hex" values that the file's bytes give, or None."""
    for value in hashes:
        algorithm, _, digest = value.partition(":")
        if file_digest(path, algorithm) == digest.lower():
            return value
    return None


def check_locked_wheels(folder, wheels, lock, build):
    """Each locked requirement that applies on the target has a target wheel
    with a locked hash; each wheel's hash is locked, but the build back-end's,
    which no lock names."""
    requirements = locked(lock)
    all_hashes = [value for requirement in requirements for value in requirement.hashes]
    for requirement in requirements:
        if not applies_on_target(requirement.markers):
            continue
        usable = [name for name, (tags, path) in wheels.items()
                  if tags[0] == requirement.key and tags[1] == requirement.version
                  and runs_on_target(tags[2]) and named_hash(path, requirement.hashes)]
        if not usable:
            raise Refused(f"{folder} holds no wheel of {requirement.name}=={requirement.version} for Windows "
                          f"x86-64 and CPython 3.13 whose hash {lock.name} names (line {requirement.line})")
    for name, (tags, path) in wheels.items():
        if tags[0] not in build and not named_hash(path, all_hashes):
            raise Refused(f"{folder / name}: its hash sha256:{file_digest(path, 'sha256')} is named by no "
                          f"line of {lock.name}")


def check(bundle, app, pinned):
    bundle = Path(bundle)
    if not bundle.is_dir():
        raise Refused(f"{bundle} is not a folder")
    check_uv(bundle, pinned)
    check_python(bundle)
    check_wheels(bundle, app)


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
