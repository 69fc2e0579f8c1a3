"""The bundle folder's build-time tools: the configure check refuses what
cannot serve a first start (one table), the output folder and the release
archive carry the bundle, and the fill script fills a folder from loopback
servers, stopping without a partial file on a hash mismatch."""
import hashlib
import http.server
import io
import json
import subprocess
import sys
import tempfile
import threading
import unittest
import zipfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SCRIPTS = ROOT / "scripts" / "configure"
RELEASE = ROOT / "scripts" / "release"
sys.path.insert(0, str(SCRIPTS))
import bundle_check  # noqa: E402
import target_python  # noqa: E402

UV_BYTES = b"PK\x05\x06" + b"\0" * 18
PINNED = hashlib.sha256(UV_BYTES).hexdigest()
# A stand-in for the Python archive uv asks for, pinned as the tests' builds pin it.
PY_TAG = "20250612"
PY_NAME = "cpython-3.13.5+20250612-x86_64-pc-windows-msvc-install_only_stripped.tar.gz"
PY_REL = f"{PY_TAG}/{PY_NAME}"
PY_BYTES = b"archive"
PY_SHA = hashlib.sha256(PY_BYTES).hexdigest()
PINS = ["--uv-sha256", PINNED, "--python-archive", PY_REL, "--python-sha256", PY_SHA]


def wheel(name, version, *requires, tag="py3-none-any"):
    """(file name, bytes) of a wheel whose METADATA names `requires`; same bytes every time."""
    filename = f"{name}-{version}-{tag}.whl"
    metadata = f"Metadata-Version: 2.1\nName: {name}\nVersion: {version}\n" + "".join(
        f"Requires-Dist: {r}\n" for r in requires)
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as z:
        z.writestr(zipfile.ZipInfo(f"{name}-{version}.dist-info/METADATA", (1980, 1, 1, 0, 0, 0)), metadata)
    return filename, out.getvalue()


WHEELS = dict([
    wheel("setuptools", "80.9.0"),
    wheel("anyio", "4.4.0", "idna>=2.8", "sniffio>=1.1", "exceptiongroup>=1.0.2; python_version < '3.11'",
          "trio>=0.23; extra == 'trio'"),
    wheel("idna", "3.10"),
    wheel("sniffio", "1.3.1"),
    wheel("colorama", "0.4.6", tag="py2.py3-none-any"),
    wheel("numpy", "2.1.0", tag="cp313-cp313-win_amd64"),
    wheel("numpy", "2.1.0", tag="cp313-cp313-manylinux_2_17_x86_64"),
    wheel("hatchling", "1.27.0", "packaging>=24.2", "pathspec>=0.10.1", "pluggy>=1.0.0",
          "tomli>=1.2.2; python_version < '3.11'", "trove-classifiers"),
    wheel("packaging", "25.0"),
    wheel("pathspec", "0.12.1"),
    wheel("pluggy", "1.6.0"),
    wheel("trove_classifiers", "2025.5.9.12"),
])
WHEEL_BYTES = WHEELS
SETUPTOOLS, ANYIO, IDNA, SNIFFIO, COLORAMA, NUMPY, NUMPY_LINUX = list(WHEELS)[:7]
HATCH = list(WHEELS)[7:]
LOCKED = (ANYIO, IDNA, SNIFFIO, COLORAMA, NUMPY)
DEPENDENCIES = '["anyio>=4", "colorama; sys_platform == \'win32\'", "numpy>=2", "uvloop; sys_platform != \'win32\'"]'


def sha(data):
    return hashlib.sha256(data).hexdigest()


def lock_text(drop=(), **override):
    """A lock as uv export writes one: continuations, two hashes, markers (one
    for another platform); `drop` leaves out lines by name."""
    h = {name: sha(data) for name, data in WHEEL_BYTES.items()}
    h.update(override)
    lines = {
        "anyio": f"anyio==4.4.0 \\\n    --hash=sha256:{h[ANYIO]} \\\n    --hash=sha256:{'0' * 64}\n",
        "colorama": f"colorama==0.4.6 ; sys_platform == 'win32' \\\n    --hash=sha256:{h[COLORAMA]}\n",
        "idna": f"idna==3.10 --hash=sha256:{h[IDNA]}\n",
        "numpy": f"numpy==2.1.0 --hash=sha256:{h[NUMPY]}\n",
        "sniffio": f"sniffio==1.3.1 --hash=sha256:{h[SNIFFIO]}\n",
        "uvloop": f"uvloop==0.19.0 ; sys_platform != 'win32' --hash=sha256:{'1' * 64}\n",
    }
    return "# exported\n" + "".join(text for name, text in lines.items() if name not in drop)


def make_app(root, backend="setuptools.build_meta", requires='["setuptools>=68"]', lock=True,
             dependencies=DEPENDENCIES, dynamic=False, project=True):
    app = root / "app"
    app.mkdir()
    deps = 'dynamic = ["dependencies"]' if dynamic else f"dependencies = {dependencies}"
    table = f'[project]\nname = "quorrel"\nversion = "0.1.0"\n{deps}\n\n' if project else ""
    (app / "pyproject.toml").write_text(f'{table}[build-system]\nrequires = {requires}\nbuild-backend = "{backend}"\n')
    if lock:
        (app / "requirements.lock").write_text(lock_text())
    return app


def make_bundle(root, uv=UV_BYTES, pythons=((PY_TAG, PY_NAME, PY_BYTES),), wheels=(SETUPTOOLS, *LOCKED),
                others=()):
    bundle = root / "bundle"
    bundle.mkdir()
    if uv is not None:
        (bundle / "uv-x86_64-pc-windows-msvc.zip").write_bytes(uv)
    for tag, name, data in pythons:
        (bundle / "python" / tag).mkdir(parents=True, exist_ok=True)
        (bundle / "python" / tag / name).write_bytes(data)
    if wheels is not None:
        (bundle / "wheels").mkdir()
        for name in wheels:
            (bundle / "wheels" / name).write_bytes(WHEEL_BYTES.get(name, b"other"))
    for rel, data in others:
        (bundle / rel).parent.mkdir(parents=True, exist_ok=True)
        (bundle / rel).write_bytes(data)
    return bundle


def run_check(root, app, bundle=True, require_offline=False):
    """(exit code, stdout with the scratch folder as <root>) of the check."""
    args = [sys.executable, str(SCRIPTS / "bundle_check.py"), "--app", str(app), *PINS]
    if bundle:
        args += ["--bundle", str(root / "bundle")]
    if require_offline:
        args.append("--require-offline")
    done = subprocess.run(args, capture_output=True, text=True)
    return done.returncode, done.stdout.replace(str(root), "<root>").strip()


W = "<root>/bundle/wheels"
LOCK = "<root>/app/requirements.lock"
DEPS = "<root>/app/pyproject.toml ([project] dependencies)"
BUILD = "<root>/app/pyproject.toml ([build-system] requires)"
REFUSED = "KESTROVA_BUNDLE_DIR cannot be shipped: "
PY_ASKED = (f"{PY_REL} (SHA-256 {PY_SHA}), the one file uv 0.11.28 asks the mirror for CPython 3.13 on "
            "Windows x86-64")
HATCH_APP = {"backend": "hatchling.build", "requires": '["hatchling>=1.26"]'}


class ConfigureCheck(unittest.TestCase):
    def verdict(self, bundle_kw=None, app_kw=None, lock=None, bundle=True, require_offline=False):
        with tempfile.TemporaryDirectory() as tmp:
            root = Path(tmp)
            app = make_app(root, **(app_kw or {}))
            if lock is not None:
                (app / "requirements.lock").write_text(lock)
            if bundle:
                make_bundle(root, **(bundle_kw or {}))
            code, said = run_check(root, app, bundle, require_offline)
            return (code, "") if code == 0 else (code, said)

    def test_refused_and_accepted_bundles(self):
        cases = [
            ("full bundle with a lock", {}, {}, None, 0, ""),
            ("empty bundle folder: every part optional", {"uv": None, "pythons": (), "wheels": None}, {}, None, 0, ""),
            ("uv_build needs no build wheel", {"wheels": LOCKED},
             {"backend": "uv_build", "requires": '["uv_build>=0.8"]'}, None, 0, ""),
            # uv 0.11.28 builds it itself only when its one requirement admits
            # 0.9.30, 0.10.12 or 0.11.28; otherwise it installs uv_build.
            ("uv_build in the sample's range", {"wheels": LOCKED},
             {"backend": "uv_build", "requires": '["uv_build>=0.11.28,<0.12"]'}, None, 0, ""),
            ("uv_build in an older compatible range", {"wheels": LOCKED},
             {"backend": "uv_build", "requires": '["uv-build>=0.10.12,<0.11"]'}, None, 0, ""),
            ("uv_build unbounded by name only", {"wheels": LOCKED},
             {"backend": "uv_build", "requires": '["uv_build"]'}, None, 0, ""),
            ("uv_build in a range without a compatible release", {"wheels": LOCKED},
             {"backend": "uv_build", "requires": '["uv_build>=0.8,<0.9"]'}, None, 1,
             f"{REFUSED}{BUILD} requires uv_build<0.9,>=0.8, which {W} (the build back-end installs from the "
             "bundle, unlocked) does not meet (nothing named uv-build)"),
            ("uv_build beside a second build requirement", {"wheels": LOCKED},
             {"backend": "uv_build", "requires": '["uv_build>=0.11.28,<0.12", "setuptools>=68"]'}, None, 1,
             f"{REFUSED}{BUILD} requires uv_build<0.12,>=0.11.28, which {W} (the build back-end installs from the "
             "bundle, unlocked) does not meet (nothing named uv-build)"),
            ("no lock: the application's requirements and the build wheels", {"wheels": (SETUPTOOLS, *LOCKED)},
             {"lock": False}, None, 0, ""),
            ("uv archive with another digest", {"uv": b"other"}, {}, None, 1,
             f"{REFUSED}<root>/bundle/uv-x86_64-pc-windows-msvc.zip: its SHA-256 {sha(b'other')} is not the pinned "
             f"uv release's {PINNED}"),
            # The Python archive: exactly the pinned path and digest.
            ("no Python archive in the python folder", {"pythons": ((PY_TAG, "README", b"x"),)}, {}, None, 1,
             f"{REFUSED}<root>/bundle/python must hold {PY_ASKED}; it holds {PY_TAG}/README"),
            ("a Python archive for another platform", {"pythons": (
                (PY_TAG, "cpython-3.13.5+20250612-aarch64-pc-windows-msvc-install_only.tar.gz", PY_BYTES),)}, {}, None,
             1, f"{REFUSED}<root>/bundle/python must hold {PY_ASKED}; it holds "
                f"{PY_TAG}/cpython-3.13.5+20250612-aarch64-pc-windows-msvc-install_only.tar.gz"),
            ("the Python archive under another release tag", {"pythons": (("20250701", PY_NAME, PY_BYTES),)}, {},
             None, 1, f"{REFUSED}<root>/bundle/python must hold {PY_ASKED}; it holds 20250701/{PY_NAME}"),
            ("the Python archive with another digest", {"pythons": ((PY_TAG, PY_NAME, b"x" * 172),)}, {}, None, 1,
             f"{REFUSED}<root>/bundle/python/{PY_REL}: its SHA-256 {sha(b'x' * 172)} is not {PY_SHA}: "
             f"<root>/bundle/python must hold {PY_ASKED}"),
            # Files the launcher never reads.
            ("two Python archives", {"pythons": ((PY_TAG, PY_NAME, PY_BYTES), ("20250701", PY_NAME, PY_BYTES))}, {},
             None, 1, f"{REFUSED}<root>/bundle/python/20250701/{PY_NAME}: the bundle serves only "
                      f"uv-x86_64-pc-windows-msvc.zip, python/{PY_REL} and wheels/*.whl; this file would ship "
                      "unread: remove it"),
            ("a Thumbs.db in the wheels", {"others": (("wheels/Thumbs.db", b"x"),)}, {}, None, 1,
             f"{REFUSED}{W}/Thumbs.db: the bundle serves only uv-x86_64-pc-windows-msvc.zip, python/{PY_REL} and "
             "wheels/*.whl; this file would ship unread: remove it"),
            ("a second uv archive", {"others": (("uv-x86_64-pc-windows-msvc (1).zip", UV_BYTES),)}, {}, None, 1,
             f"{REFUSED}<root>/bundle/uv-x86_64-pc-windows-msvc (1).zip: the bundle serves only "
             f"uv-x86_64-pc-windows-msvc.zip, python/{PY_REL} and wheels/*.whl; this file would ship unread: "
             "remove it"),
            # The lock against the wheels.
            ("a locked wheel missing", {"wheels": (SETUPTOOLS, ANYIO, IDNA, SNIFFIO, COLORAMA)}, {}, None, 1,
             f"{REFUSED}{W} holds no wheel of numpy==2.1.0 for Windows x86-64 and CPython 3.13 whose hash "
             "requirements.lock names (line 8)"),
            ("a locked wheel only for another platform",
             {"wheels": (SETUPTOOLS, ANYIO, IDNA, SNIFFIO, COLORAMA, NUMPY_LINUX)}, {},
             lock_text(**{NUMPY: sha(WHEEL_BYTES[NUMPY_LINUX])}), 1,
             f"{REFUSED}{W} holds no wheel of numpy==2.1.0 for Windows x86-64 and CPython 3.13 whose hash "
             "requirements.lock names (line 8)"),
            ("a wheel whose hash the lock does not name", {}, {}, lock_text(**{ANYIO: "2" * 64}), 1,
             f"{REFUSED}{W} holds no wheel of anyio==4.4.0 for Windows x86-64 and CPython 3.13 whose hash "
             "requirements.lock names (line 2)"),
            ("a wheel that no lock line names", {"wheels": (SETUPTOOLS, *LOCKED, "extra-1.0-py3-none-any.whl")},
             {}, None, 1,
             f"{REFUSED}{W}/extra-1.0-py3-none-any.whl: its hash sha256:{sha(b'other')} is named by no "
             "line of requirements.lock"),
            # Complete requirements.
            ("the lock misses a requirement of one of its wheels", {"wheels": (SETUPTOOLS, ANYIO, IDNA, COLORAMA, NUMPY)},
             {}, lock_text(drop=("sniffio",)), 1,
             f"{REFUSED}{W}/{ANYIO} requires sniffio>=1.1, which {LOCK} does not meet (nothing named sniffio)"),
            ("a marker-excluded requirement missing is fine", {}, {"dependencies": '["anyio>=4", "numpy>=2", '
                                                                  '"uvloop; sys_platform != \'win32\'"]'},
             lock_text(drop=("uvloop",)), 0, ""),
            ("the lock misses a requirement of pyproject.toml", {}, {"dependencies": '["anyio>=4", "httpx>=0.27"]'},
             None, 1, f"{REFUSED}{DEPS} requires httpx>=0.27, which {LOCK} does not meet (nothing named httpx)"),
            ("the lock holds a version outside pyproject.toml's range", {}, {"dependencies": '["numpy>=3"]'}, None, 1,
             f"{REFUSED}{DEPS} requires numpy>=3, which {LOCK} does not meet (line 8 locks 2.1.0)"),
            ("an extra followed into a wheel's requirements", {}, {"dependencies": '["anyio[trio]>=4"]'}, None, 1,
             f"{REFUSED}{W}/{ANYIO} requires trio>=0.23 when extra == \"trio\", which {LOCK} does not meet "
             "(nothing named trio)"),
            ("a wheel that cannot be read",
             {"wheels": (SETUPTOOLS, ANYIO, IDNA, SNIFFIO, COLORAMA), "others": ((f"wheels/{NUMPY}", b"not a zip"),)},
             {}, lock_text(**{NUMPY: sha(b"not a zip")}), 1,
             f"{REFUSED}{W}/{NUMPY}: its METADATA cannot be read (File is not a zip file)"),
            ("the build back-end's wheel missing", {"wheels": LOCKED}, {}, None, 1,
             f"{REFUSED}{BUILD} requires setuptools>=68, which {W} (the build back-end installs from the "
             "bundle, unlocked) does not meet (nothing named setuptools)"),
            ("hatchling with the four wheels it needs", {"wheels": (*HATCH, *LOCKED)}, HATCH_APP, None, 0, ""),
            ("hatchling without one of them", {"wheels": (*HATCH[:3], HATCH[4], *LOCKED)}, HATCH_APP, None, 1,
             f"{REFUSED}{W}/{HATCH[0]} requires pluggy>=1.0.0, which {W} (the build back-end installs from the "
             "bundle, unlocked) does not meet (nothing named pluggy)"),
            ("no lock: a wheel's requirement missing from the bundle",
             {"wheels": (SETUPTOOLS, ANYIO, IDNA, COLORAMA, NUMPY)}, {"lock": False}, None, 1,
             f"{REFUSED}{W}/{ANYIO} requires sniffio>=1.1, which {W} does not meet (nothing named sniffio)"),
        ]
        for name, bundle_kw, app_kw, lock, code, message in cases:
            with self.subTest(name):
                self.assertEqual(self.verdict(bundle_kw, app_kw, lock), (code, message))

    def test_what_the_bundle_serves_and_what_a_first_start_downloads(self):
        uv_line, py_line = "   uv               yes (0.11.28)", "   Python           3.13.5 (20250612)"
        wheels_line = "   wheels           5 of 5 locked for CPython 3.13.14 on Windows x86-64, 1 for the build back-end"
        header = "Bundle shipped beside the executable: <root>/bundle"
        no_uv = ("<root>/bundle holds no uv-x86_64-pc-windows-msvc.zip: a first start downloads uv 0.11.28 "
                 "(about 25 MB) from GitHub or its mirrors")
        no_py = f"<root>/bundle holds no python folder: a first start downloads {PY_REL} from the Python mirror"
        no_wheels = ("<root>/bundle holds no wheels folder: a first start installs the application's dependencies "
                     "and its build back-end from the package index")
        dynamic = ("<root>/app/pyproject.toml declares its dependencies dynamic (dynamic = [\"dependencies\"]), so "
                   "the configure cannot check that the lock meets them")
        # name, bundle, app, with a bundle, summary lines, warnings (each also stops KESTROVA_REQUIRE_OFFLINE)
        cases = [
            ("every part", {}, {}, True, [header, uv_line, py_line, wheels_line], []),
            ("no uv", {"uv": None}, {}, True, [header, "   uv               no", py_line, wheels_line], [no_uv]),
            ("no Python", {"pythons": ()}, {}, True, [header, uv_line, "   Python           no", wheels_line],
             [no_py]),
            ("no wheels", {"wheels": None}, {}, True, [header, uv_line, py_line], [no_wheels]),
            ("nothing", {"uv": None, "pythons": (), "wheels": None}, {}, True,
             [header, "   uv               no", "   Python           no"], [no_uv, no_py, no_wheels]),
            ("no lock", {}, {"lock": False}, True, [header, uv_line, py_line,
             "   wheels           5 for the application's requirements on CPython 3.13.14 on Windows x86-64, "
             "1 for the build back-end"], []),
            ("dependencies the configure cannot read", {}, {"dynamic": True}, True,
             [header, uv_line, py_line, wheels_line], [dynamic]),
            ("another tool's table, no bundle", {}, {"project": False}, False, [],
             ["<root>/app/pyproject.toml has no [project] table: its dependencies are in another tool's table, so "
              "the configure cannot check that the lock meets them"]),
            ("a lock that meets pyproject.toml, no bundle", {}, {}, False, [], []),
            ("no lock, no bundle: nothing to say", {}, {"lock": False, "dynamic": True}, False, [], []),
        ]
        for name, bundle_kw, app_kw, bundle, summary, warnings in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as tmp:
                root = Path(tmp)
                app = make_app(root, **app_kw)
                make_bundle(root, **bundle_kw)
                code, said = run_check(root, app, bundle)
                self.assertEqual((code, json.loads(said)), (0, {"summary": summary, "warnings": warnings}))
                if not bundle:
                    continue
                code, said = run_check(root, app, bundle, require_offline=True)
                self.assertEqual((code, said), (1, "KESTROVA_REQUIRE_OFFLINE is ON and " + "; ".join(warnings))
                                 if warnings else (0, json.dumps({"summary": summary, "warnings": []})))

    def test_without_a_bundle(self):
        cases = [
            ("the lock misses a requirement of pyproject.toml", {"dependencies": '["anyio>=4", "httpx>=0.27"]'},
             False, 1, f"{DEPS} requires httpx>=0.27, which {LOCK} does not meet (nothing named httpx)"),
            ("a wheel's requirement is not knowable without the wheels", {}, False, 0,
             '{"summary": [], "warnings": []}'),
            ("KESTROVA_REQUIRE_OFFLINE without a bundle", {}, True, 1,
             "KESTROVA_REQUIRE_OFFLINE is ON and no KESTROVA_BUNDLE_DIR is given: a first start downloads uv, "
             "Python and the application's dependencies"),
        ]
        for name, app_kw, require_offline, code, said in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as tmp:
                root = Path(tmp)
                app = make_app(root, **app_kw)
                (app / "requirements.lock").write_text(lock_text(drop=("sniffio",)))
                self.assertEqual(run_check(root, app, False, require_offline), (code, said))

    def test_the_pins_are_the_builds(self):
        """fill-bundle and the build default to the same uv and Python files."""
        cmake = (ROOT / "CMakeLists.txt").read_text()
        fill = (RELEASE / "fill-bundle.py").read_text()
        for name, pattern in [("KESTROVA_UV_SHA256", 'UV_SHA256 = "{}"'),
                              ("KESTROVA_PYTHON_ARCHIVE", 'PYTHON_ARCHIVE = "{}"'),
                              ("KESTROVA_PYTHON_ARCHIVE_SHA256", 'PYTHON_ARCHIVE_SHA256 = "{}"')]:
            with self.subTest(name):
                value = cmake.split(f'set({name} "', 1)[1].split('"', 1)[0]
                self.assertIn(pattern.format(value), fill)


class ShippedBundle(unittest.TestCase):
    def test_output_folder_and_release_archive_hold_the_bundle(self):
        with tempfile.TemporaryDirectory() as tmp:
            root = Path(tmp)
            app = make_app(root)
            bundle = make_bundle(root)
            exe = root / "Quorrel.exe"
            exe.write_bytes(b"MZ")
            out = root / "dist"
            subprocess.run([sys.executable, str(RELEASE / "stage-dist.py"), "--out", str(out), "--exe", str(exe),
                            "--app", str(app), "--app-id", "quorrel", "--bundle", str(bundle), *PINS], check=True)
            expected = sorted(p.relative_to(bundle).as_posix() for p in bundle.rglob("*") if p.is_file())
            self.assertEqual(sorted(p.relative_to(out / "bundle").as_posix()
                                    for p in (out / "bundle").rglob("*") if p.is_file()), expected)
            for rel in expected:
                self.assertEqual((out / "bundle" / rel).read_bytes(), (bundle / rel).read_bytes())
            epoch = root / "epoch"
            epoch.write_text("1700000000\n")
            subprocess.run([sys.executable, str(RELEASE / "release-archive.py"), "--exe", str(out / "Quorrel.exe"),
                            "--app", str(out / "apps" / "quorrel"), "--app-id", "quorrel", "--version", "0.1.0",
                            "--epoch-file", str(epoch), "--out", str(out), "--bundle", str(out / "bundle")],
                           check=True)
            archive = out / "Quorrel-0.1.0-windows-x86_64.zip"
            with zipfile.ZipFile(archive) as z:
                names = z.namelist()
                self.assertEqual([n for n in names if n.startswith("bundle/")], [f"bundle/{r}" for r in expected])
                self.assertEqual(z.read("bundle/uv-x86_64-pc-windows-msvc.zip"), UV_BYTES)
            sums = (out / "SHA256SUMS").read_text()
            self.assertIn(f"{sha(archive.read_bytes())}  {archive.name}\n", sums)


class BuildTimeCheck(unittest.TestCase):
    """The dist target checks the bundle again before it stages anything: a
    file that arrived after the configure stops the build with the
    configure's message, and nothing of that bundle reaches the output folder."""

    def test_a_changed_bundle_stops_the_build_before_anything_is_staged(self):
        extra_name, extra = wheel("extra", "1.0")
        cases = [
            ("a wheel dropped in", ((f"wheels/{extra_name}", extra),), 1,
             f"{REFUSED}{W}/{extra_name}: its hash sha256:{sha(extra)} is named by no line of requirements.lock\n", []),
            ("a Thumbs.db", (("Thumbs.db", b"x"),), 1,
             f"{REFUSED}<root>/bundle/Thumbs.db: the bundle serves only uv-x86_64-pc-windows-msvc.zip, "
             f"python/{PY_REL} and wheels/*.whl; this file would ship unread: remove it\n", []),
            ("a second Python archive", (("python/20250701/" + PY_NAME, PY_BYTES),), 1,
             f"{REFUSED}<root>/bundle/python/20250701/{PY_NAME}: the bundle serves only "
             f"uv-x86_64-pc-windows-msvc.zip, python/{PY_REL} and wheels/*.whl; this file would ship unread: "
             "remove it\n", []),
            ("the uv archive removed: staged, with the warning", (), 0,
             "Warning: <root>/bundle holds no uv-x86_64-pc-windows-msvc.zip: a first start downloads uv 0.11.28 "
             "(about 25 MB) from GitHub or its mirrors\n",
             ["Quorrel.exe", "apps/quorrel/pyproject.toml", "apps/quorrel/requirements.lock",
              f"bundle/python/{PY_REL}", *[f"bundle/wheels/{n}" for n in sorted((SETUPTOOLS, *LOCKED))]]),
        ]
        for name, added, code, stderr, staged in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as tmp:
                root = Path(tmp)
                app = make_app(root)
                bundle = make_bundle(root, uv=UV_BYTES if added else None, others=added)
                exe = root / "Quorrel.exe"
                exe.write_bytes(b"MZ")
                out = root / "dist"
                # What an earlier build left there goes too.
                (out / "bundle").mkdir(parents=True)
                (out / "Quorrel-0.1.0-windows-x86_64.zip").write_bytes(b"older")
                done = subprocess.run([sys.executable, str(RELEASE / "stage-dist.py"), "--out", str(out), "--exe",
                                       str(exe), "--app", str(app), "--app-id", "quorrel", "--bundle", str(bundle),
                                       *PINS], capture_output=True, text=True)
                self.assertEqual((done.returncode, done.stderr.replace(str(root), "<root>"), done.stdout),
                                 (code, stderr, ""))
                self.assertEqual(sorted(p.relative_to(out).as_posix() for p in out.rglob("*") if p.is_file()),
                                 staged)


class Served:
    """A plain HTTP server on 127.0.0.1 serving a dict of path -> bytes."""

    def __init__(self, files):
        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                body = files.get(self.path)
                self.send_response(200 if body is not None else 404)
                self.send_header("Content-Length", str(len(body or b"")))
                self.end_headers()
                self.wfile.write(body or b"")

            def log_message(self, *args):
                pass
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.base = f"http://127.0.0.1:{self.server.server_port}"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def index_page(*names, digest_of=None):
    digest_of = digest_of or {}
    links = "".join(f'<a href="/files/{n}#sha256={digest_of[n] if n in digest_of else sha(WHEEL_BYTES[n])}">{n}</a>\n'
                    for n in names)
    return f"<html><body>\n{links}</body></html>".encode()


PY_URL_PATH = f"/py/{PY_TAG}/cpython-3.13.5%2B20250612-x86_64-pc-windows-msvc-install_only_stripped.tar.gz"


class FillScript(unittest.TestCase):
    def serve(self, wheel_bytes=None, drop=(), pages=None):
        data = dict(WHEEL_BYTES, **(wheel_bytes or {}))
        files = {f"/files/{n}": b for n, b in data.items()}
        files.update({
            "/uv/0.11.28/uv-x86_64-pc-windows-msvc.zip": UV_BYTES,
            PY_URL_PATH: PY_BYTES,
            "/simple/numpy/": index_page(NUMPY, NUMPY_LINUX),
            # An older setuptools beside: the newest inside the specifier wins.
            "/simple/setuptools/": index_page(SETUPTOOLS, "setuptools-67.0.0-py3-none-any.whl",
                                              digest_of={"setuptools-67.0.0-py3-none-any.whl": "3" * 64}),
        })
        for name in (ANYIO, IDNA, SNIFFIO, COLORAMA, *HATCH):
            files.setdefault(f"/simple/{target_python.canonical(name.split('-')[0])}/", index_page(name))
        for path in drop:
            files.pop(path)
        files.update(pages or {})
        served = Served(files)
        self.addCleanup(served.close)
        return served

    def fill(self, root, served, app_kw=None, *extra):
        app = make_app(root, **(app_kw or {}))
        return subprocess.run(
            [sys.executable, str(RELEASE / "fill-bundle.py"), str(root / "bundle"), "--app", str(app),
             "--uv-base", served.base + "/uv", "--uv-sha256", PINNED, "--python-base", served.base + "/py",
             "--python-archive", PY_REL, "--python-sha256", PY_SHA, "--index", served.base + "/simple", *extra],
            capture_output=True, text=True), app

    def filled(self, root):
        bundle = root / "bundle"
        return sorted(p.relative_to(bundle).as_posix() for p in bundle.rglob("*") if p.is_file())

    def test_fills_a_folder_that_the_configure_check_accepts(self):
        served = self.serve()
        # name, application, the wheels it fills
        cases = [
            ("from the lock", {}, sorted((SETUPTOOLS, *LOCKED))),
            ("without a lock: the newest wheels, followed through their requirements", {"lock": False},
             sorted((SETUPTOOLS, *LOCKED))),
            ("hatchling and the four wheels it needs", HATCH_APP, sorted((*HATCH, *LOCKED))),
        ]
        for name, app_kw, wheels in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as tmp:
                root = Path(tmp)
                done, app = self.fill(root, served, app_kw)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(self.filled(root), [f"python/{PY_REL}", "uv-x86_64-pc-windows-msvc.zip",
                                                     *[f"wheels/{n}" for n in wheels]])
                summary, warnings = bundle_check.check(app, bundle_check.Pins(PINNED, PY_REL, PY_SHA), root / "bundle")
                self.assertEqual(warnings, [])

    def test_a_hash_mismatch_stops_and_leaves_no_partial_file(self):
        served = self.serve({NUMPY: b"altered by the mirror"})
        with tempfile.TemporaryDirectory() as tmp:
            root = Path(tmp)
            done, _ = self.fill(root, served)
            self.assertEqual(done.returncode, 1)
            self.assertIn(f"/files/{NUMPY}: SHA-256 {sha(b'altered by the mirror')}, expected "
                          f"sha256:{sha(WHEEL_BYTES[NUMPY])}", done.stderr)
            wheels = root / "bundle" / "wheels"
            self.assertEqual(sorted(p.name for p in wheels.iterdir()), [ANYIO, COLORAMA, IDNA])

    def test_every_failure_names_its_url_or_file(self):
        # name, served with, application, arguments, stderr (<base>: the server, <root>: the folder)
        cases = [
            ("uv not served", {"drop": ("/uv/0.11.28/uv-x86_64-pc-windows-msvc.zip",)}, {}, (),
             "fill-bundle: <base>/uv/0.11.28/uv-x86_64-pc-windows-msvc.zip: HTTP 404 Not Found\n"),
            ("the Python archive with another digest", {}, {}, ("--python-sha256", "4" * 64),
             f"fill-bundle: <base>{PY_URL_PATH}: SHA-256 {PY_SHA}, expected sha256:{'4' * 64}\n"),
            ("an index page missing", {"drop": ("/simple/sniffio/",)}, {}, (),
             "fill-bundle: <base>/simple/sniffio/: HTTP 404 Not Found\n"),
            ("no wheel for the locked version", {"drop": ("/simple/numpy/",), "wheel_bytes": {}}, {}, (),
             "fill-bundle: <base>/simple/numpy/: HTTP 404 Not Found\n"),
            ("no server at all", {}, {}, ("--uv-base", "http://127.0.0.1:9/uv"),
             "fill-bundle: http://127.0.0.1:9/uv/0.11.28/uv-x86_64-pc-windows-msvc.zip: [Errno 111] Connection "
             "refused\n"),
            ("a pyproject.toml that cannot be read", {}, {"requires": "[oops"}, (),
             "fill-bundle: <root>/app/pyproject.toml: Invalid value (at line 7, column 13)\n"),
            ("a --python-archive without its tag", {}, {}, ("--python-archive", PY_NAME), None),
        ]
        for name, serve_kw, app_kw, extra, stderr in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as tmp:
                served = self.serve(**serve_kw)
                root = Path(tmp)
                done, _ = self.fill(root, served, app_kw, *extra)
                if stderr is None:
                    self.assertEqual(done.returncode, 2)
                    self.assertTrue(done.stderr.endswith(
                        f"error: --python-archive {PY_NAME}: give <release tag>/<file name>\n"), done.stderr)
                    continue
                self.assertEqual((done.returncode, done.stderr.replace(served.base, "<base>").replace(tmp, "<root>")),
                                 (1, stderr))
                self.assertEqual([p for p in self.filled(root) if p.endswith(".partial")], [])


if __name__ == "__main__":
    unittest.main()
