#!/usr/bin/env python3
"""What a build reads from an application folder. Both the copy into the
output folder and the release archive take their files from shipped_files(),
and the configure step checks the module and reads the version here:

  app_folder.py files <folder> [pattern...]   how many files ship; what is left out
  app_folder.py module <folder> <module>      exit 1 with the reason when python -m cannot find it
  app_folder.py version <folder>              VERSION, else pyproject.toml's static [project] version
"""
import difflib
import fnmatch
import hashlib
import os
import sys
import tomllib
from pathlib import Path

# Never shipped: version control, virtual environments, caches, editor
# folders and environment files (secrets), wherever they are.
LEFT_OUT_ANYWHERE = [".git", ".hg", ".svn", ".venv", "__pycache__", "*.pyc", "*.pyo", ".pytest_cache",
                     ".mypy_cache", ".ruff_cache", ".tox", "*.egg-info", ".idea", ".vscode", ".env", ".env.*"]
# Build output, only at the top: a package may well hold a sub-package named build.
LEFT_OUT_AT_TOP = ["build", "dist"]


def _left_out(rel, is_dir, patterns):
    """Whether the file or folder at `rel` (relative to the folder) stays behind."""
    name = rel.name
    if any(fnmatch.fnmatchcase(name, p) for p in LEFT_OUT_ANYWHERE):
        return True
    if is_dir and len(rel.parts) == 1 and name in LEFT_OUT_AT_TOP:
        return True
    # A pattern with a slash is a path from the folder; one without, any name.
    for p in patterns:
        target = rel.as_posix() if "/" in p else name
        if fnmatch.fnmatchcase(target, p.strip("/")):
            return True
    return False


def shipped_files(folder, patterns=()):
    """(files, left_out): the relative paths shipped, sorted, and the files and
    folders left behind as (relative path, number of files, is folder)."""
    folder = Path(folder)
    files, left = [], []
    for top, dirs, names in os.walk(folder):
        here = Path(top).relative_to(folder)
        dirs.sort()
        kept = []
        for d in dirs:
            path = Path(top) / d
            rel = here / d
            # A link to a folder is not followed (it may point anywhere).
            if path.is_symlink() or (path / "pyvenv.cfg").exists() or _left_out(rel, True, patterns):
                count = sum(len(n) for _, _, n in os.walk(path))
                left.append((rel.as_posix(), count, True))
            else:
                kept.append(d)
        dirs[:] = kept
        for n in sorted(names):
            rel = here / n
            if _left_out(rel, False, patterns):
                left.append((rel.as_posix(), 1, False))
            else:
                files.append(rel.as_posix())
    return sorted(files), sorted(left)


def file_digest(path, algorithm="sha256"):
    """The file's digest (a hashlib algorithm name) as lower-case hex, read in blocks."""
    digest = hashlib.new(algorithm)
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def bundle_files(folder):
    """Every file below a bundle folder, as sorted relative paths: it ships
    whole, as the team filled it."""
    folder = Path(folder)
    return sorted(p.relative_to(folder).as_posix() for p in folder.rglob("*") if p.is_file())


def module_problem(folder, module):
    """Why `python -m <module>` finds nothing to run in the folder, or None."""
    folder = Path(folder)
    parts = module.split(".")
    for root in (folder, folder / "src"):
        place = root
        for part in parts[:-1]:
            place = place / part
            if not (place / "__init__.py").is_file():
                break
        else:
            last = place / parts[-1]
            if (last / "__init__.py").is_file():
                if (last / "__main__.py").is_file():
                    return None
                where = last.relative_to(folder).as_posix()
                return (f"the package {module} ({where}/) has no __main__.py, so `python -m {module}` "
                        f"cannot run it: add {where}/__main__.py")
            if last.with_suffix(".py").is_file():
                return None
    packages = sorted({p.parent.name for root in (folder, folder / "src") for p in root.glob("*/__init__.py")})
    closest = difflib.get_close_matches(parts[0], packages, n=1, cutoff=0)
    hint = f"; the closest package there is {closest[0]}" if closest else "; it holds no package at all"
    path = "/".join(parts)
    return (f"the application folder {folder} holds no module {module} ({path}/__init__.py or {path}.py, "
            f"nor under src/){hint}")


def version(folder):
    """The application's version text, or "" when it gives none."""
    folder = Path(folder)
    version_file = folder / "VERSION"
    if version_file.is_file():
        lines = version_file.read_text(encoding="utf-8").splitlines()
        return lines[0].strip() if lines else ""
    try:
        with open(folder / "pyproject.toml", "rb") as f:
            project = tomllib.load(f).get("project", {})
    except (OSError, tomllib.TOMLDecodeError):
        return ""
    value = project.get("version")
    return value.strip() if isinstance(value, str) else ""


def files_summary(folder, patterns):
    """Two lines: how many files ship, and what is left out."""
    files, left = shipped_files(folder, patterns)
    def files_count(n):
        return f"{n} file" if n == 1 else f"{n} files"

    described = [f"{rel}/ ({files_count(count)})" if is_dir else rel for rel, count, is_dir in left]
    return f"{files_count(len(files))}\n{', '.join(described) or 'nothing'}"


def main(argv):
    command, folder, *rest = argv
    if command == "files":
        print(files_summary(folder, rest))
    elif command == "module":
        problem = module_problem(folder, rest[0])
        if problem:
            print(problem)
            return 1
    elif command == "version":
        print(version(folder))
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
