"""The Python a first start gets, as requirements and wheels see it: CPython
3.13.14 (the release uv 0.11.28 installs for 3.13) on Windows x86-64.

Markers are evaluated for it, wheel tags matched against it, and a set of
requirements followed through the Requires-Dist of the wheels that meet
them, extras included, to say whether a lock or a folder of wheels serves
them all."""
import email.parser
import re
import zipfile
from dataclasses import dataclass, field

try:
    from packaging.markers import InvalidMarker, Marker
    from packaging.requirements import InvalidRequirement, Requirement
    from packaging.utils import canonicalize_name
except ImportError:  # a Python whose packaging comes only with pip
    from pip._vendor.packaging.markers import InvalidMarker, Marker
    from pip._vendor.packaging.requirements import InvalidRequirement, Requirement
    from pip._vendor.packaging.utils import canonicalize_name

PYTHON_VERSION = "3.13.14"
TARGET = "CPython 3.13.14 on Windows x86-64"
ENVIRONMENT = {
    "os_name": "nt", "sys_platform": "win32", "platform_system": "Windows", "platform_machine": "AMD64",
    "platform_release": "", "platform_version": "", "python_version": "3.13", "python_full_version": PYTHON_VERSION,
    "implementation_name": "cpython", "platform_python_implementation": "CPython",
    "implementation_version": PYTHON_VERSION, "extra": "",
}


# uv 0.11.28 builds a uv_build project itself, in Rust, when its one build
# requirement admits one of these (crates/uv-build-backend/src/metadata.rs,
# check_direct_build: COMPATIBLE_VERSIONS and uv's own version); any other
# back-end, or uv_build in another range, is fetched from the index and run
# through the interpreter.
UV_DIRECT_BUILD_VERSIONS = ("0.9.30", "0.10.12", "0.11.28")


def uv_builds_directly(build_system):
    """Whether uv 0.11.28 builds a project with this [build-system] table
    without a back-end to install."""
    if build_system.get("build-backend") != "uv_build":
        return False
    requires = build_system.get("requires", [])
    if not isinstance(requires, list) or len(requires) != 1:
        return False
    try:
        req = Requirement(requires[0])
    except (InvalidRequirement, TypeError):
        return False
    if canonical(req.name) != "uv-build" or req.url:
        return False
    # No bound at all is taken as compatible, as uv does.
    return not req.specifier or any(req.specifier.contains(v, prereleases=True) for v in UV_DIRECT_BUILD_VERSIONS)


class Unmet(Exception):
    """A requirement that nothing offered meets, or a wheel that cannot be read."""


def canonical(name):
    return canonicalize_name(name)


def requirement(text, source):
    try:
        return Requirement(text)
    except InvalidRequirement as e:
        raise Unmet(f"{source}: \"{text}\" is not a requirement ({e})") from None


def marker_holds(text, source):
    """Whether a marker written as text (a lock line's) holds on the target."""
    if not text:
        return True
    try:
        return applies(Marker(text))
    except InvalidMarker as e:
        raise Unmet(f"{source}: \"{text}\" is not a marker ({e})") from None


def applies(marker, extras=()):
    """Whether a marker holds on the target for a package installed with
    `extras` (no marker always holds)."""
    if marker is None:
        return True
    return any(marker.evaluate(dict(ENVIRONMENT, extra=extra)) for extra in ("", *sorted(extras)))


def wheel_tags(filename):
    """(name, version, [(python, abi, platform)...]) of a wheel file name, or None."""
    parts = filename[:-len(".whl")].split("-") if filename.endswith(".whl") else []
    if len(parts) not in (5, 6):
        return None
    name, version, python, abi, platform = parts[0], parts[1], parts[-3], parts[-2], parts[-1]
    return canonical(name), version, [(p, a, pl) for p in python.split(".") for a in abi.split(".")
                                      for pl in platform.split(".")]


def runs_on_target(tags):
    """Whether any tag triple installs on the target."""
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


def requires_dist(path):
    """The Requires-Dist requirements of a wheel file, from its METADATA."""
    try:
        with zipfile.ZipFile(path) as archive:
            found = [n for n in archive.namelist() if re.fullmatch(r"[^/]+\.dist-info/METADATA", n)]
            if len(found) != 1:
                raise Unmet(f"{path}: a wheel holds one *.dist-info/METADATA; this one holds {len(found)}")
            text = archive.read(found[0]).decode("utf-8")
    except (OSError, zipfile.BadZipFile, UnicodeDecodeError) as e:
        raise Unmet(f"{path}: its METADATA cannot be read ({e})") from None
    headers = email.parser.HeaderParser().parsestr(text)
    return [requirement(value, path) for value in headers.get_all("Requires-Dist") or []]


@dataclass(eq=False)
class Offer:
    """One thing that can meet a requirement: a locked line or a wheel."""
    name: str              # canonical
    version: str
    label: str             # what a message names as the source of its Requires-Dist
    held: str              # what a message says it holds, when it falls outside a specifier
    wheel: object = None   # the wheel file whose Requires-Dist are followed, or None
    extras_seen: set = field(default_factory=set)


def shown(req):
    """A requirement as a message names it: its marker after "when"."""
    extras = f"[{','.join(sorted(req.extras))}]" if req.extras else ""
    return f"{req.name}{extras}{req.specifier}" + (f" when {req.marker}" if req.marker else "")


def follow(roots, offers, where):
    """Follows `roots` ((source, Requirement) pairs) through `offers` (canonical
    name -> [Offer]): every requirement that applies must be met by an offer
    of its name whose version is in its specifier, and that offer's wheel's
    Requires-Dist are followed with the extras asked of it. Unmet names the
    source, the requirement and `where`. Returns the offers reached."""
    reached = []
    queue = [(source, req, ()) for source, req in roots]
    while queue:
        source, req, extras = queue.pop(0)
        if not applies(req.marker, extras):
            continue
        named = offers.get(canonical(req.name), [])
        meeting = [o for o in named if req.specifier.contains(o.version, prereleases=True)]
        if not meeting:
            held = "; ".join(o.held for o in named) or f"nothing named {canonical(req.name)}"
            raise Unmet(f"{source} requires {shown(req)}, which {where} does not meet ({held})")
        for offer in meeting:
            asked = set(req.extras)
            if offer not in reached:
                reached.append(offer)
            elif asked <= offer.extras_seen:
                continue
            offer.extras_seen |= asked
            if offer.wheel is not None:
                queue.extend((offer.label, dep, tuple(sorted(offer.extras_seen))) for dep in requires_dist(offer.wheel))
    return reached
