"""The loopback world for runs with the real uv 0.11.28 under Wine 10.

The GitHub stand-in serves uv's release archive built from its wheel, a
CPython 3.13.14 archive in python-build-standalone's install_only_stripped
layout (the Python stand-in as python.exe, pythonw.exe and the venv
launchers) and the downloads list that names it, which reaches uv through
UV_PYTHON_DOWNLOADS_JSON_URL in the launcher's environment. A simple index
on the international index's address serves the locked wheels from the
cache scripts/commands/install-deps.sh fills. The launcher, uv and the stand-ins run
under scripts/testing/wine10.sh; the servers and the test stay on this side.
"""
import hashlib
import html
import io
import json
import os
import shutil
import subprocess
import tarfile
from pathlib import Path

from harness import SOURCE_DIR, WINE10, wine_env
from scenario import ASSET_SUFFIX, CERT, E2E_EXE, GITHUB, STANDINS, UV_PATH, ScenarioTest, e2e_install, hs, win

REAL_UV_EXE = E2E_EXE.with_name("QuorrelRealUv.exe")
REAL_UV_ARCHIVE = E2E_EXE.parent / "e2e" / "uv-real.zip"
CACHE = Path(os.environ.get("KESTROVA_CACHE_DIR")
             or Path(os.environ.get("XDG_CACHE_HOME") or Path.home() / ".cache") / "kestrova")
WHEELS = CACHE / "wheels"
APP = SOURCE_DIR / "tests" / "fixtures" / "real_uv" / "app"
LOCKED = ("idna-3.10-py3-none-any.whl", "six-1.17.0-py2.py3-none-any.whl")

PY_KEY = "cpython-3.13.14-windows-x86_64-none"
PY_RELEASE = "20260707"
PY_FILE = f"cpython-3.13.14%2B{PY_RELEASE}-x86_64-pc-windows-msvc-install_only_stripped.tar.gz"
PY_URL = f"https://github.com/astral-sh/python-build-standalone/releases/download/{PY_RELEASE}/{PY_FILE}"
PY_PATH = "/astral-sh/python-build-standalone/releases/download/" + f"{PY_RELEASE}/{PY_FILE}"
JSON_PATH = "/kestrova-tests/python-downloads.json"
JSON_URL = f"https://localhost:{GITHUB}{JSON_PATH}"
INDEX_ADDRESS = "127.0.0.2"
# uv trusts exactly the test CA this way: under Wine 10 the Windows store
# (UV_SYSTEM_CERTS) refuses a certificate without revocation data, which
# Windows accepts (test_real_uv's trust cases).
TEST_CA = {"SSL_CERT_FILE": win(CERT.parent / "trusted-ca.pem")}


def python_archive():
    """python/ with the stand-ins where python-build-standalone puts CPython."""
    members = {
        "python/python.exe": STANDINS / "python_standin.exe",
        "python/pythonw.exe": STANDINS / "pythonw_standin.exe",
        "python/Lib/venv/scripts/nt/venvlauncher.exe": STANDINS / "python_standin.exe",
        "python/Lib/venv/scripts/nt/venvwlauncher.exe": STANDINS / "pythonw_standin.exe",
    }
    texts = {"python/Lib/os.py": b"# the stand-in's standard library\n"}
    buf = io.BytesIO()
    with tarfile.open(fileobj=buf, mode="w:gz") as tar:
        for name in ("python", "python/Lib", "python/Lib/venv", "python/Lib/venv/scripts",
                     "python/Lib/venv/scripts/nt", "python/DLLs"):
            info = tarfile.TarInfo(name)
            info.type, info.mode = tarfile.DIRTYPE, 0o755
            tar.addfile(info)
        for name, source in members.items():
            data = source.read_bytes()
            info = tarfile.TarInfo(name)
            info.size, info.mode = len(data), 0o755
            tar.addfile(info, io.BytesIO(data))
        for name, data in texts.items():
            info = tarfile.TarInfo(name)
            info.size, info.mode = len(data), 0o644
            tar.addfile(info, io.BytesIO(data))
    return buf.getvalue()


def downloads_json(archive_sha256):
    return json.dumps({PY_KEY: {
        "name": "cpython", "arch": {"family": "x86_64", "variant": None}, "os": "windows", "libc": "none",
        "major": 3, "minor": 13, "patch": 14, "prerelease": "", "url": PY_URL, "sha256": archive_sha256,
        "variant": None, "build": PY_RELEASE}}).encode()


def github_behaviour(files):
    """Each known path its bytes (proxied or not), 404 elsewhere."""
    missing = hs.status(404, b"Not Found")

    def behave(handler, path):
        for suffix, data in files.items():
            if path.endswith(suffix):
                return hs.serve_bytes(data)(handler, path)
        missing(handler, path)
    return behave


def simple_index(wheels):
    """PEP 503 pages for the given wheel files (name -> bytes) under /simple/."""
    def behave(handler, path):
        path = path.split("?", 1)[0]
        if path.startswith("/files/") and path[len("/files/"):] in wheels:
            return hs.serve_bytes(wheels[path[len("/files/"):]])(handler, path)
        parts = [p for p in path.split("/") if p]
        if len(parts) == 2 and parts[0] == "simple":
            links = "".join(
                f'<a href="/files/{html.escape(name)}#sha256={hashlib.sha256(data).hexdigest()}">{name}</a>\n'
                for name, data in sorted(wheels.items()) if name.split("-")[0].lower() == parts[1].lower())
            if links:
                return hs.status(200, f"<!DOCTYPE html><html><body>\n{links}</body></html>\n".encode(),
                                 "text/html")(handler, path)
        hs.status(404, b"Not Found")(handler, path)
    return behave


def wine10(*command, timeout=120):
    """A command in the Wine 10 root (wineserver, wine reg ...); a server it
    starts keeps no pipe of ours open."""
    return subprocess.run([WINE10[0], *command], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL, env=wine_env(), timeout=timeout)


class RealUvTest(ScenarioTest):
    """Runs under Wine 10 with their own wineserver, started once per class."""

    @classmethod
    def setUpClass(cls):
        missing = [p for p in (REAL_UV_EXE, REAL_UV_ARCHIVE, *(WHEELS / w for w in LOCKED)) if not p.exists()]
        if missing:
            raise RuntimeError(f"missing {', '.join(map(str, missing))}: run scripts/commands/install-deps.sh, then build")
        wine10("wineserver", "-k")
        wine10("wineserver", "-p")
        wine10("wine", "wineboot", timeout=300)
        cls.python_archive = python_archive()
        cls.uv_archive = REAL_UV_ARCHIVE.read_bytes()

    @classmethod
    def tearDownClass(cls):
        wine10("wineserver", "-k")
        wine10("wineserver", "-w")

    def make_real_world(self, wheels=None, index=True):
        world = self.make_world(international=True, archive=self.uv_archive)
        files = {UV_PATH + ASSET_SUFFIX: self.uv_archive, PY_PATH: self.python_archive,
                 JSON_PATH: downloads_json(hashlib.sha256(self.python_archive).hexdigest())}
        for server in world.servers.values():
            server.behaviour = github_behaviour(files)
        if wheels is None:
            wheels = {name: (WHEELS / name).read_bytes() for name in LOCKED}
        world.index = hs.HttpsServer(443, str(CERT), simple_index(wheels), address=INDEX_ADDRESS) if index else None
        world.env.update({"UV_PYTHON_DOWNLOADS_JSON_URL": JSON_URL, "KESTROVA_NET": "en"})
        original_close = world.close

        def close():
            if world.index:
                world.index.stop()
            original_close()
        world.close = close
        return world

    def real_install(self, name=None):
        install = e2e_install(self.drive, name=name, with_app=False, exe=REAL_UV_EXE)
        shutil.copytree(APP, install.app_dir)
        return install

    def run_real(self, install, args=(), env=None, timeout=900):
        return install.run(args, env=self.world.merged_env(env), timeout=timeout, wine=WINE10)

