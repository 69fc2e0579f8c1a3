"""The bundle folder's build-time tools: the configure check refuses what
cannot serve a first start (one table), the output folder and the release
archive carry the bundle, and the fill script fills a folder from loopback
servers, stopping without a partial file on a hash mismatch."""
import hashlib
import http.server
import subprocess
import sys
import tempfile
import threading
import unittest
import zipfile
from pathlib import Path

SCRIPTS = Path(__file__).resolve().parent.parent / "scripts"
sys.path.insert(0, str(SCRIPTS))
import bundle_check  # noqa: E402

UV_BYTES = b"PK\x05\x06" + b"\0" * 18
PINNED = hashlib.sha256(UV_BYTES).hexdigest()
PY_NAME = "cpython-3.13.5+20250612-x86_64-pc-windows-msvc-install_only_stripped.tar.gz"
SETUPTOOLS = "setuptools-80.9.0-py3-none-any.whl"
ANYIO = "anyio-4.4.0-py3-none-any.whl"
COLORAMA = "colorama-0.4.6-py2.py3-none-any.whl"
NUMPY = "numpy-2.1.0-cp313-cp313-win_amd64.whl"
WHEEL_BYTES = {name: name.encode() * 3 for name in (SETUPTOOLS, ANYIO, COLORAMA, NUMPY,
                                                     "numpy-2.1.0-cp313-cp313-manylinux_2_17_x86_64.whl")}


def sha(data):
    return hashlib.sha256(data).hexdigest()


def lock_text(**override):
    """A lock as uv export writes one: continuations, two hashes, a marker."""
    h = {name: sha(data) for name, data in WHEEL_BYTES.items()}
    h.update(override)
    return (f"# exported\nanyio==4.4.0 \\\n    --hash=sha256:{h[ANYIO]} \\\n    --hash=sha256:{'0' * 64}\n"
            f"colorama==0.4.6 ; sys_platform == 'win32' \\\n    --hash=sha256:{h[COLORAMA]}\n"
            f"numpy==2.1.0 --hash=sha256:{h[NUMPY]}\n"
            f"uvloop==0.19.0 ; sys_platform != 'win32' --hash=sha256:{'1' * 64}\n")


def make_app(root, backend="setuptools.build_meta", requires='["setuptools>=68"]', lock=True):
    app = root / "app"
    app.mkdir()
    (app / "pyproject.toml").write_text(
        f'[project]\nname = "quorrel"\nversion = "0.1.0"\n\n[build-system]\nrequires = {requires}\n'
        f'build-backend = "{backend}"\n')
    if lock:
        (app / "requirements.lock").write_text(lock_text())
    return app


def make_bundle(root, uv=UV_BYTES, pythons=(("20250612", PY_NAME),), wheels=(SETUPTOOLS, ANYIO, COLORAMA, NUMPY)):
    bundle = root / "bundle"
    bundle.mkdir()
    if uv is not None:
        (bundle / "uv-x86_64-pc-windows-msvc.zip").write_bytes(uv)
    for tag, name in pythons:
        (bundle / "python" / tag).mkdir(parents=True, exist_ok=True)
        (bundle / "python" / tag / name).write_bytes(b"archive")
    if wheels is not None:
        (bundle / "wheels").mkdir()
        for name in wheels:
            (bundle / "wheels" / name).write_bytes(WHEEL_BYTES.get(name, b"other"))
    return bundle


class ConfigureCheck(unittest.TestCase):
    def verdict(self, bundle_kw=None, app_kw=None, lock=None):
        with tempfile.TemporaryDirectory() as tmp:
            root = Path(tmp)
            app = make_app(root, **(app_kw or {}))
            if lock is not None:
                (app / "requirements.lock").write_text(lock)
            bundle = make_bundle(root, **(bundle_kw or {}))
            done = subprocess.run([sys.executable, str(SCRIPTS / "bundle_check.py"), str(bundle), str(app), PINNED],
                                  capture_output=True, text=True)
            return done.returncode, done.stdout.replace(str(root), "<root>").strip()

    def test_refused_and_accepted_bundles(self):
        cases = [
            ("full bundle with a lock", {}, {}, None, 0, ""),
            ("empty bundle folder: every part optional", {"uv": None, "pythons": (), "wheels": None}, {}, None, 0, ""),
            ("uv_build needs no build wheel", {"wheels": (ANYIO, COLORAMA, NUMPY)},
             {"backend": "uv_build", "requires": '["uv_build>=0.8"]'}, None, 0, ""),
            ("no lock: only the build wheels", {"wheels": (SETUPTOOLS,)}, {"lock": False}, None, 0, ""),
            ("uv archive with another digest", {"uv": b"other"}, {}, None, 1,
             f"<root>/bundle/uv-x86_64-pc-windows-msvc.zip: its SHA-256 {sha(b'other')} is not the pinned uv "
             f"release's {PINNED}"),
            ("no Python archive", {"pythons": (("20250612", "README"),)}, {}, None, 1,
             "<root>/bundle/python must hold exactly one CPython 3.13 Windows x86-64 archive as "
             "<release tag>/<archive>; it holds none"),
            ("a Python archive for another platform", {"pythons": (
                ("20250612", "cpython-3.13.5+20250612-aarch64-pc-windows-msvc-install_only.tar.gz"),)}, {}, None, 1,
             "<root>/bundle/python must hold exactly one CPython 3.13 Windows x86-64 archive as "
             "<release tag>/<archive>; it holds none"),
            ("two Python archives", {"pythons": (("20250612", PY_NAME), ("20250701", PY_NAME))}, {}, None, 1,
             "<root>/bundle/python must hold exactly one CPython 3.13 Windows x86-64 archive as "
             f"<release tag>/<archive>; it holds 20250612/{PY_NAME}, 20250701/{PY_NAME}"),
            ("a locked wheel missing", {"wheels": (SETUPTOOLS, ANYIO, COLORAMA)}, {}, None, 1,
             "<root>/bundle/wheels holds no wheel of numpy==2.1.0 for Windows x86-64 and CPython 3.13 whose "
             "hash requirements.lock names (line 7)"),
            ("a locked wheel only for another platform",
             {"wheels": (SETUPTOOLS, ANYIO, COLORAMA, "numpy-2.1.0-cp313-cp313-manylinux_2_17_x86_64.whl")}, {},
             lock_text(**{NUMPY: sha(WHEEL_BYTES["numpy-2.1.0-cp313-cp313-manylinux_2_17_x86_64.whl"])}), 1,
             "<root>/bundle/wheels holds no wheel of numpy==2.1.0 for Windows x86-64 and CPython 3.13 whose "
             "hash requirements.lock names (line 7)"),
            ("a wheel whose hash the lock does not name", {}, {}, lock_text(**{ANYIO: "2" * 64}), 1,
             "<root>/bundle/wheels holds no wheel of anyio==4.4.0 for Windows x86-64 and CPython 3.13 whose "
             "hash requirements.lock names (line 2)"),
            ("a wheel that no lock line names", {"wheels": (SETUPTOOLS, ANYIO, COLORAMA, NUMPY, "extra-1.0-py3-none-any.whl")},
             {}, None, 1,
             f"<root>/bundle/wheels/extra-1.0-py3-none-any.whl: its hash sha256:{sha(b'other')} is named by no "
             "line of requirements.lock"),
            ("the build back-end's wheel missing", {"wheels": (ANYIO, COLORAMA, NUMPY)}, {}, None, 1,
             "<root>/bundle/wheels holds no wheel for setuptools, which [build-system] requires names "
             "(the application is built offline)"),
        ]
        for name, bundle_kw, app_kw, lock, code, message in cases:
            with self.subTest(name):
                self.assertEqual(self.verdict(bundle_kw, app_kw, lock), (code, message))


class ShippedBundle(unittest.TestCase):
    def test_output_folder_and_release_archive_hold_the_bundle(self):
        with tempfile.TemporaryDirectory() as tmp:
            root = Path(tmp)
            app = make_app(root)
            bundle = make_bundle(root)
            exe = root / "Quorrel.exe"
            exe.write_bytes(b"MZ")
            out = root / "dist"
            subprocess.run([sys.executable, str(SCRIPTS / "stage-dist.py"), "--out", str(out), "--exe", str(exe),
                            "--app", str(app), "--app-id", "quorrel", "--bundle", str(bundle)], check=True)
            expected = sorted(p.relative_to(bundle).as_posix() for p in bundle.rglob("*") if p.is_file())
            self.assertEqual(sorted(p.relative_to(out / "bundle").as_posix()
                                    for p in (out / "bundle").rglob("*") if p.is_file()), expected)
            for rel in expected:
                self.assertEqual((out / "bundle" / rel).read_bytes(), (bundle / rel).read_bytes())
            epoch = root / "epoch"
            epoch.write_text("1700000000\n")
            subprocess.run([sys.executable, str(SCRIPTS / "release-archive.py"), "--exe", str(out / "Quorrel.exe"),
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
    links = "".join(f'<a href="/files/{n}#sha256={(digest_of or {}).get(n, sha(WHEEL_BYTES[n]))}">{n}</a>\n'
                    for n in names)
    return f"<html><body>\n{links}</body></html>".encode()


class FillScript(unittest.TestCase):
    def serve(self, wheel_bytes=None):
        data = dict(WHEEL_BYTES, **(wheel_bytes or {}))
        files = {f"/files/{n}": b for n, b in data.items()}
        files.update({
            "/uv/0.11.28/uv-x86_64-pc-windows-msvc.zip": UV_BYTES,
            "/py/20250612/cpython-3.13.5%2B20250612-x86_64-pc-windows-msvc-install_only_stripped.tar.gz": b"py",
            "/simple/anyio/": index_page(ANYIO),
            "/simple/colorama/": index_page(COLORAMA),
            "/simple/numpy/": index_page(NUMPY, "numpy-2.1.0-cp313-cp313-manylinux_2_17_x86_64.whl"),
            "/simple/setuptools/": index_page(SETUPTOOLS),
        })
        served = Served(files)
        self.addCleanup(served.close)
        return served

    def fill(self, root, served):
        app = make_app(root)
        return subprocess.run(
            [sys.executable, str(SCRIPTS / "fill-bundle.py"), str(root / "bundle"), "--app", str(app),
             "--uv-base", served.base + "/uv", "--uv-sha256", PINNED,
             "--python-url", served.base + "/py/20250612/cpython-3.13.5%2B20250612-x86_64-pc-windows-msvc-"
                                           "install_only_stripped.tar.gz",
             "--python-sha256", sha(b"py"), "--index", served.base + "/simple"],
            capture_output=True, text=True), app

    def test_fills_a_folder_from_the_lock_that_the_configure_check_accepts(self):
        served = self.serve()
        with tempfile.TemporaryDirectory() as tmp:
            root = Path(tmp)
            done, app = self.fill(root, served)
            self.assertEqual(done.returncode, 0, done.stderr)
            bundle = root / "bundle"
            self.assertEqual(sorted(p.relative_to(bundle).as_posix() for p in bundle.rglob("*") if p.is_file()), [
                f"python/20250612/{PY_NAME}", "uv-x86_64-pc-windows-msvc.zip",
                f"wheels/{ANYIO}", f"wheels/{COLORAMA}", f"wheels/{NUMPY}", f"wheels/{SETUPTOOLS}"])
            bundle_check.check(bundle, app, PINNED)

    def test_a_hash_mismatch_stops_and_leaves_no_partial_file(self):
        served = self.serve({NUMPY: b"altered by the mirror"})
        with tempfile.TemporaryDirectory() as tmp:
            root = Path(tmp)
            done, _ = self.fill(root, served)
            self.assertEqual(done.returncode, 1)
            self.assertIn(f"/files/{NUMPY}: SHA-256 {sha(b'altered by the mirror')}, expected "
                          f"sha256:{sha(WHEEL_BYTES[NUMPY])}", done.stderr)
            wheels = root / "bundle" / "wheels"
            self.assertEqual(sorted(p.name for p in wheels.iterdir()), [ANYIO, COLORAMA])


if __name__ == "__main__":
    unittest.main()
