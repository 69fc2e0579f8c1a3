#!/usr/bin/env python3
"""The application's requirements.lock, read as `uv pip sync --require-hashes`
reads it, and checked at configure time for what would make that sync fail on
users' machines or send it past the edition the launcher chose:

  check_lock.py <folder> [--require]   exit 1 naming file, line and reason;
                                       else prints a hint or nothing

read_lock() is the reader: other tools take each requirement's name,
version, extras, markers and hashes from it. The launcher's own reader
(src/conventions/lock_file.cpp) joins lines and drops comments the same way.
"""
import re
import sys
import tomllib
from dataclasses import dataclass, field
from pathlib import Path

LOCK_NAME = "requirements.lock"
EXPORT_UV_LOCK = "uv export --format requirements.txt --no-emit-project -o requirements.lock"
EXPORT_COMPILE = "uv pip compile pyproject.toml --universal --generate-hashes -o requirements.lock"

# Options that send uv to another index or to local files: domestic users
# would no longer get the mirror their launcher chose.
INDEX_OPTIONS = {"-i": "--index-url", "--index-url": "--index-url", "--extra-index-url": "--extra-index-url",
                 "-f": "--find-links", "--find-links": "--find-links", "--no-index": "--no-index"}
INCLUDES = {"-r": "-r", "--requirement": "-r", "-c": "-c", "--constraint": "-c"}
EDITABLE = {"-e", "--editable"}
HASH_LENGTHS = {"sha256": 64, "sha384": 96, "sha512": 128}

NAME = re.compile(r"[A-Za-z0-9](?:[A-Za-z0-9._-]*[A-Za-z0-9])?")
REQUIREMENT = re.compile(r"(?P<name>[A-Za-z0-9](?:[A-Za-z0-9._-]*[A-Za-z0-9])?)\s*"
                         r"(?:\[(?P<extras>[^\]]*)\])?\s*(?P<clauses>[^;]*?)\s*(?:;\s*(?P<markers>.*?))?\s*")
PIN = re.compile(r"(?P<op>===?)\s*(?P<version>[A-Za-z0-9._+!-]+)")
DRIVE_PATH = re.compile(r"[A-Za-z]:[\\/]")
ARCHIVE_SUFFIXES = (".whl", ".zip", ".tar.gz", ".tgz", ".tar.bz2", ".tar.xz", ".tar")


class LockError(Exception):
    """A line of the lock that the sync would refuse or that defeats it."""

    def __init__(self, line, reason):
        super().__init__(f"line {line}: {reason}")
        self.line = line
        self.reason = reason


@dataclass
class Requirement:
    line: int                 # where it starts
    name: str                 # as written
    version: str
    extras: list = field(default_factory=list)
    markers: str = ""         # "" when none
    hashes: list = field(default_factory=list)  # "sha256:<hex>", as written

    @property
    def key(self):
        return normalised(self.name)


def normalised(name):
    """A project name compared as indexes compare it (PEP 503)."""
    return re.sub(r"[-_.]+", "-", name).lower()


# White space as the launcher's reader knows it: ASCII only.
BLANKS = " \t\r\f\v"


def _comment_start(text):
    """'#' opens a comment at the start of a line or after white space."""
    for i, c in enumerate(text):
        if c == "#" and (i == 0 or text[i - 1] in BLANKS):
            return i
    return -1


def logical_lines(text):
    """(first line number, [(line number, text)...]) per logical line: `\\`
    continuations joined, comments dropped, blank ones skipped. A line with a
    comment never continues. BOM and CR line ends allowed."""
    if text.startswith("\ufeff"):
        text = text[1:]
    pieces = []
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    for number, line in enumerate(lines, 1):
        if line.endswith("\r"):
            line = line[:-1]
        comment = _comment_start(line)
        continues = comment < 0 and line.endswith("\\")
        pieces.append((number, line[:-1] if continues else (line if comment < 0 else line[:comment])))
        if continues and number < len(lines):
            continue
        if any(piece.strip(BLANKS) for _, piece in pieces):
            yield pieces[0][0], pieces
        pieces = []


def _tokens(pieces):
    return [(number, token) for number, piece in pieces for token in re.split(f"[{BLANKS}]+", piece) if token]


def _option_name(token):
    if token.startswith("--"):
        return token.split("=", 1)[0]
    return token[:2]


def _refuse_option(number, token):
    """Every option line the sync or the editions would not take."""
    name = _option_name(token)
    if name in EDITABLE:
        raise LockError(number, "an editable requirement (-e): the lock names released files by version and hash")
    if name in INCLUDES:
        raise LockError(number, f"an include ({INCLUDES[name]}): write what it names into the lock itself")
    if name in INDEX_OPTIONS:
        raise LockError(number, f"{INDEX_OPTIONS[name]} would send the install elsewhere than the edition "
                                "the launcher chose: remove it (the launcher gives uv the index)")
    if name == "--hash":
        raise LockError(number, "a --hash with no requirement on its line: end the requirement's line with \\")


def _is_path_or_url(text):
    head = text.split(";", 1)[0].strip()
    return ("://" in head or "@" in head or "/" in head or "\\" in head or head.startswith((".", "~", "file:"))
            or DRIVE_PATH.match(head) is not None or head.lower().endswith(ARCHIVE_SUFFIXES))


def _hashes(tokens):
    """The values of the --hash options among the tokens after the requirement."""
    hashes, i = [], 0
    while i < len(tokens):
        number, token = tokens[i]
        if token == "--hash":
            if i + 1 == len(tokens):
                raise LockError(number, "a --hash without its value")
            i += 1
            value = tokens[i][1]
        elif token.startswith("--hash="):
            value = token[len("--hash="):]
        else:
            _refuse_option(number, token)
            raise LockError(number, f"\"{token}\" after the requirement: only --hash options belong there")
        algorithm, _, digest = value.partition(":")
        if HASH_LENGTHS.get(algorithm) != len(digest) or not re.fullmatch(r"[0-9a-fA-F]+", digest):
            raise LockError(number, f"--hash={value} is not sha256:, sha384: or sha512: with its hex digest")
        hashes.append(value)
        i += 1
    return hashes


def _requirement(first, pieces, own_name):
    tokens = _tokens(pieces)
    split = next((i for i, (_, t) in enumerate(tokens) if t.startswith("-")), len(tokens))
    text = " ".join(t for _, t in tokens[:split])
    if _is_path_or_url(text):
        raise LockError(first, f"a path, directory or URL requirement ({text}): the lock names released "
                               "files by version and hash, fetched from the edition's index")
    match = REQUIREMENT.fullmatch(text)
    pin = PIN.fullmatch(match.group("clauses")) if match else None
    if not match:
        raise LockError(first, f"\"{text}\" is not a requirement")
    if own_name and normalised(match.group("name")) == normalised(own_name):
        raise LockError(first, f"{match.group('name')} is the application itself: export without it "
                               "(--no-emit-project); the launcher installs the application on its own")
    if not pin:
        raise LockError(first, f"{match.group('name')} is not pinned with == or ===: "
                               "uv pip sync --require-hashes installs exact versions only")
    hashes = _hashes(tokens[split:])
    if not hashes:
        raise LockError(first, f"{match.group('name')}=={pin.group('version')} has no --hash: "
                               "uv pip sync --require-hashes refuses it")
    extras = [e.strip() for e in (match.group("extras") or "").split(",") if e.strip()]
    return Requirement(first, match.group("name"), pin.group("version"), extras, match.group("markers") or "",
                       hashes)


def read_lock(text, own_name=None):
    """The requirements of a lock's text, in order; LockError at the first
    line the sync would refuse or that defeats it. `own_name` is the
    application's project name, which the lock must not name."""
    requirements = []
    for first, pieces in logical_lines(text):
        tokens = _tokens(pieces)
        if tokens[0][1].startswith("-"):
            for number, token in tokens:
                if token.startswith("-"):
                    _refuse_option(number, token)
            continue
        requirements.append(_requirement(first, pieces, own_name))
    return requirements


def project_name(folder):
    try:
        with open(Path(folder) / "pyproject.toml", "rb") as f:
            name = tomllib.load(f).get("project", {}).get("name")
    except (OSError, tomllib.TOMLDecodeError):
        return None
    return name if isinstance(name, str) else None


def check_folder(folder, require=False):
    """(problem, hint): what stops the configure, else a hint or None."""
    folder = Path(folder)
    lock = folder / LOCK_NAME
    if not lock.is_file():
        export = EXPORT_UV_LOCK if (folder / "uv.lock").is_file() else EXPORT_COMPILE
        if require:
            return (f"KESTROVA_REQUIRE_LOCK is ON and the application folder {folder} holds no {LOCK_NAME}: "
                    f"write it with `{export}`"), None
        for other in ("uv.lock", "pylock.toml"):
            if (folder / other).is_file():
                return None, (f"{folder} holds {other} but no {LOCK_NAME}, so users' machines resolve versions "
                              f"afresh: `{export}` writes one that installs the same files from either "
                              "edition, checked by hash")
        return None, None
    try:
        text = lock.read_bytes().decode("utf-8")
    except UnicodeDecodeError as e:
        return f"{lock}: not UTF-8 text (byte {e.start})", None
    try:
        read_lock(text, project_name(folder))
    except LockError as e:
        return f"{lock}:{e.line}: {e.reason}", None
    return None, None


def main(argv):
    if len(argv) not in (2, 3) or (len(argv) == 3 and argv[2] != "--require"):
        print(__doc__, file=sys.stderr)
        return 2
    problem, hint = check_folder(argv[1], require=len(argv) == 3)
    if problem:
        print(problem, file=sys.stderr)
        return 1
    if hint:
        print(hint)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
