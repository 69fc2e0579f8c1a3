"""An independent reference for the application's source stamp: the walk's
skip rules, the component order and FNV-1a over every file's record, with
runs of zero bytes folded in arithmetically (a zero byte only multiplies by
the prime), so a huge sparse file costs nothing and is never read whole."""
import re
from pathlib import Path

OFFSET_BASIS = 0xCBF29CE484222325
PRIME = 0x100000001B3
MASK = (1 << 64) - 1

SKIPPED_DIRS = {".venv", "__pycache__", ".git", "dist", "build"}
SKIPPED_FILES = {"uv.lock"}
_NONZERO = re.compile(rb"[^\x00]")
_ZERO = re.compile(rb"\x00")


def fnv_update(h, data):
    """FNV-1a over bytes, zero runs in one multiplication."""
    i, n = 0, len(data)
    while i < n:
        m = _NONZERO.search(data, i)
        j = m.start() if m else n
        if j > i:
            h = (h * pow(PRIME, j - i, 1 << 64)) & MASK
        if j == n:
            break
        z = _ZERO.search(data, j)
        k = z.start() if z else n
        for b in data[j:k]:
            h = ((h ^ b) * PRIME) & MASK
        i = k
    return h


def fnv_zeros(h, count):
    return (h * pow(PRIME, count, 1 << 64)) & MASK


def source_files(app_dir):
    """Relative paths (with backslashes) the walk keeps, in digest order."""
    kept = []

    def walk(d, parts):
        for entry in Path(d).iterdir():
            if entry.is_dir() and not entry.is_symlink():
                if entry.name not in SKIPPED_DIRS and not entry.name.endswith(".egg-info"):
                    walk(entry, parts + [entry.name])
            elif entry.name not in SKIPPED_FILES and not entry.name.endswith((".pyc", ".pyo")):
                kept.append(parts + [entry.name])
    walk(app_dir, [])
    kept.sort(key=lambda p: [c.encode("utf-8") for c in p])
    return ["\\".join(p) for p in kept]


def record_header(h, relative, length):
    h = fnv_update(h, relative.encode("utf-8") + b"\x00")
    return fnv_update(h, length.to_bytes(8, "little") + b"\x00")


def source_digest(app_dir, contents=None):
    """The digest of the tree; `contents` maps a relative path to a function
    feeding that file's bytes (for files too big to read), else each file is
    read whole."""
    contents = contents or {}
    h = OFFSET_BASIS
    for relative in source_files(app_dir):
        path = Path(app_dir, *relative.split("\\"))
        size = path.stat().st_size
        h = record_header(h, relative, size)
        h = contents[relative](h) if relative in contents else fnv_update(h, path.read_bytes())
    return f"{h:016x}"
