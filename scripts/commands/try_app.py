"""The work behind ./scripts/try-app.sh <build folder>.

Outside the sandbox: reads the build folder's application, configures the
test tree with it as the loopback twin's identity and failure notice setting
and builds the twin and the stand-ins (progress on stderr), then starts itself again inside scripts/testing/sandbox.sh with
--show, which installs the twin with the files the build ships and shows a
first and a second start, as scripts/commands/demo.py does for Quorrel.

When the build ships a bundle (KESTROVA_BUNDLE_DIR), the twin carries it as
shipped, but for the uv and Python archives: the stand-in uv archive (whose
digest the twin pins) and a stand-in Python archive take their places, and
the wheels folder gets the stand-in uv's mark that it is complete (the
configure checked it). With uv, Python and wheels all there, the twin starts
with no network at all: no server and no probe target answers."""
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "scripts" / "configure"))
from app_folder import bundle_files, shipped_files  # noqa: E402
from bundle_check import UV_ASSET  # noqa: E402

TWIN = "TryAppE2E"


def application(build_folder):
    """The identity, folder and exclusions the build folder was configured with."""
    cache_file = build_folder / "CMakeCache.txt"
    if not cache_file.is_file():
        raise SystemExit(f"{build_folder} is not a configured build folder: configure it first "
                         "(cmake --preset release -B <folder> -DKESTROVA_APP_ID=... )")
    cache = {}
    for line in cache_file.read_text(encoding="utf-8").splitlines():
        if line and not line.startswith(("#", "//")) and "=" in line:
            key, value = line.split("=", 1)
            cache[key.split(":", 1)[0]] = value
    if "KESTROVA_APP_SOURCE_DIR" not in cache:
        raise SystemExit(f"{build_folder} was configured by another version of this tree: configure it again")
    return {"id": cache["KESTROVA_APP_ID"], "name": cache["KESTROVA_APP_NAME"], "module": cache["KESTROVA_APP_MODULE"],
            "source": Path(cache["KESTROVA_APP_SOURCE_DIR"]),
            "exclude": [p for p in cache.get("KESTROVA_APP_EXCLUDE", "").split(";") if p],
            "notice": cmake_true(cache.get("KESTROVA_WINDOWED_FAILURE_NOTICE", "OFF")),
            "bundle": Path(cache["KESTROVA_BUNDLE_DIR"]) if cache.get("KESTROVA_BUNDLE_DIR") else None}


def cmake_true(value):
    """CMake's reading of a boolean cache value."""
    value = value.strip().upper()
    if value in ("1", "ON", "YES", "TRUE", "Y"):
        return True
    try:
        return float(value) != 0
    except ValueError:
        return False


def twin_configure(app, tree):
    """The test tree configured for the build folder's application, with its failure notice setting."""
    return ["cmake", "--preset", "test", "-B", str(tree), f"-DKESTROVA_TRY_APP_ID={app['id']}",
            f"-DKESTROVA_TRY_APP_NAME={app['name']}", f"-DKESTROVA_TRY_APP_MODULE={app['module']}",
            f"-DKESTROVA_TRY_APP_FAILURE_NOTICE={'ON' if app['notice'] else 'OFF'}"]


def prepare(build_folder):
    app = application(build_folder)
    tree = Path(os.environ.get("KESTROVA_BUILD_DIR", ROOT / "build" / "demo"))
    # The build's progress goes to stderr: stdout stays what the try shows.
    print(f"Building the loopback twin of {app['name']}.exe (failure notice {'on' if app['notice'] else 'off'}) "
          "and the stand-ins for uv and Python in the test tree; the first run compiles the whole launcher "
          "and takes a few minutes ...", flush=True)
    print(f"test tree: {tree}", file=sys.stderr, flush=True)
    subprocess.run(twin_configure(app, tree), stdout=subprocess.DEVNULL, cwd=ROOT, check=True)
    subprocess.run(["cmake", "--build", str(tree), f"-j{os.cpu_count()}", "--target", TWIN, "e2e_uv_archive",
                    "python_standin"], stdout=sys.stderr, cwd=ROOT, check=True)
    sandbox = ROOT / "scripts" / "testing" / "sandbox.sh"
    os.execv(sandbox, [str(sandbox), str(tree), sys.executable, __file__, "--show", str(build_folder)])


def show(title, result, records):
    print(f"\n===== {title} =====", flush=True)
    sys.stdout.buffer.write(result.stderr)
    print(f"----- exit code {result.code}{started(records)}", flush=True)
    # The uv commands as a Windows command line would carry them, with the
    # index each was given (a Python install served by the bundle: the
    # mirror): what the dependency step ran, lock or not, bundle or not.
    for r in records:
        if r["program"] == "uv":
            mirror = r.get("UV_PYTHON_INSTALL_MIRROR") or ""
            if r["args"][:2] == ["python", "install"] and mirror.startswith("file:"):
                given = f"Python mirror {mirror}"
            elif "--offline" in r["args"]:
                given = "offline: no index, the bundle's wheels"
            else:
                given = f"index {r['UV_DEFAULT_INDEX']}"
            print(f"      uv {subprocess.list2cmdline(r['args'])}   ({given})", flush=True)


def started(records):
    """What the stand-in for Python was started with."""
    calls = [" ".join([r["exe"].rsplit("\\", 1)[-1], *r["args"]]) for r in records if r["program"] == "python"]
    return f", started: {'; '.join(calls) or 'nothing'}"


def twin_bundle(bundle, target, uv_standin):
    """The build's bundle copied to `target` with the stand-ins in place;
    whether it serves every part."""
    parts = {"uv": False, "python": False, "wheels": False}
    for rel in bundle_files(bundle):
        (target / rel).parent.mkdir(parents=True, exist_ok=True)
        if rel == UV_ASSET:
            shutil.copy(uv_standin, target / rel)
            parts["uv"] = True
        elif rel.startswith("python/"):
            (target / rel).write_bytes(b"stand-in CPython archive\n")
            parts["python"] = True
        else:
            shutil.copy(bundle / rel, target / rel)
    if (bundle / "wheels").is_dir():
        (target / "wheels").mkdir(parents=True, exist_ok=True)
        (target / "wheels" / "standin-wheels-complete").write_bytes(b"")
        parts["wheels"] = True
    return all(parts.values())


def try_it(build_folder):
    sys.path.insert(0, str(ROOT / "tests" / "e2e"))
    from harness import App, BUILD_DIR, Drive, InstallDir
    from scenario import E2E_ARCHIVE, World

    app = application(build_folder)
    drive = Drive("d")
    drive.clear()
    install = InstallDir(drive, name=app["name"], with_app=False, exe=BUILD_DIR / "tests" / f"{TWIN}.exe",
                         app=App(app["id"], app["name"], app["module"]))
    files, _ = shipped_files(app["source"], app["exclude"])
    for rel in files:
        (install.app_dir / rel).parent.mkdir(parents=True, exist_ok=True)
        shutil.copy(app["source"] / rel, install.app_dir / rel)
    print(f"{install.exe_win}: the loopback twin of {app['name']}.exe, beside apps\\{app['id']} "
          f"({len(files)} files, as shipped)", flush=True)

    full = False
    if app["bundle"]:
        full = twin_bundle(app["bundle"], install.path / "bundle", E2E_ARCHIVE)
        print(f"{install.exe_win.rsplit(chr(92), 1)[0]}\\bundle: the build's bundle as shipped, with the stand-in "
              f"uv and Python archives in place of the real ones; "
              + ("uv, Python and wheels all there: no server and no probe target answers" if full else
                 "what it lacks comes from the loopback stand-ins"), flush=True)

    # Only the international probe target answers; local stand-ins serve uv
    # and play Python. A full bundle needs neither.
    work = tempfile.mkdtemp(dir=BUILD_DIR)
    world = World(work, international=not full, domestic=False, **({"bases": ()} if full else {}))
    try:
        first = world.run(install, env={"KESTROVA_STANDIN_EXIT": "0"})
        show("first start", first, world.records())
        second = world.run(install)
        show("second start", second, world.records())
    finally:
        world.close()
        shutil.rmtree(work, ignore_errors=True)
    return 0 if first.code == 0 and second.code == 0 else 1


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--show":
        sys.exit(try_it(Path(sys.argv[2])))
    prepare(Path(sys.argv[1]).resolve())
