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
import secrets
import shutil
import subprocess
import tarfile
import tempfile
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
CRL_PORT = 47491
KNOWN_ROOT_EXE = E2E_EXE.with_name("QuorrelRealUvKnownRoot.exe")


def revocable_certificate(where, crl_url):
    """A server certificate for the test hosts, signed by the test CA, that
    names `crl_url` as its revocation list, and that list (DER, empty, signed
    by the test CA). Wine's chain engine, which uv asks under
    UV_SYSTEM_CERTS, refuses a certificate whose revocation it cannot check
    (CERT_E_REVOCATION_FAILURE), so the real-uv servers carry this one."""
    tls, where = CERT.parent, Path(where)
    ca = ["-CA", str(tls / "trusted-ca.pem"), "-CAkey", str(tls / "trusted-ca.key")]
    (where / "leaf.ext").write_text(
        "subjectAltName=DNS:localhost,DNS:127.0.0.2,IP:127.0.0.2\nbasicConstraints=CA:FALSE\n"
        "extendedKeyUsage=serverAuth\nkeyUsage=digitalSignature,keyEncipherment\n"
        f"crlDistributionPoints=URI:{crl_url}\n")
    (where / "ca.cnf").write_text(f"[ca]\ndefault_ca = test\n[test]\ndatabase = {where / 'index.txt'}\n"
                                  f"crlnumber = {where / 'crlnumber'}\ndefault_md = sha256\ndefault_crl_days = 3650\n")
    (where / "index.txt").write_text("")
    (where / "crlnumber").write_text("01\n")

    def openssl(*args):
        subprocess.run(["openssl", *args], check=True, capture_output=True, cwd=where)
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost", "-keyout", "leaf.key", "-out", "leaf.csr")
    openssl("x509", "-req", "-in", "leaf.csr", *ca, "-set_serial", "2", "-days", "3650", "-extfile", "leaf.ext",
            "-out", "leaf.crt")
    openssl("ca", "-gencrl", "-config", "ca.cnf", "-keyfile", ca[3], "-cert", ca[1], "-out", "crl.pem")
    openssl("crl", "-in", "crl.pem", "-outform", "DER", "-out", "test.crl")
    pem = where / "leaf.pem"
    pem.write_bytes((where / "leaf.crt").read_bytes() + (where / "leaf.key").read_bytes())
    return pem, (where / "test.crl").read_bytes()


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


def crl_behaviour(path, crl):
    def behave(handler, crl_path):
        if crl_path == path:
            return hs.status(200, crl, "application/pkix-crl")(handler, crl_path)
        hs.status(404, b"Not Found")(handler, crl_path)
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
        missing = [p for p in (REAL_UV_EXE, KNOWN_ROOT_EXE, REAL_UV_ARCHIVE, *(WHEELS / w for w in LOCKED))
                   if not p.exists()]
        if missing:
            raise RuntimeError(f"missing {', '.join(map(str, missing))}: run scripts/commands/install-deps.sh, then build")
        wine10("wineserver", "-k")
        wine10("wineserver", "-p")
        wine10("wine", "wineboot", timeout=300)
        cls.python_archive = python_archive()
        cls.uv_archive = REAL_UV_ARCHIVE.read_bytes()
        cls.certs = tempfile.mkdtemp(dir=E2E_EXE.parent)
        # A path of its own each run: Wine keeps a fetched list in its cache,
        # and the trust case counts the fetch.
        cls.crl_path = f"/crl/{secrets.token_hex(8)}.crl"
        cls.cert, cls.crl = revocable_certificate(cls.certs, f"http://127.0.0.1:{CRL_PORT}{cls.crl_path}")

    @classmethod
    def tearDownClass(cls):
        wine10("wineserver", "-k")
        wine10("wineserver", "-w")
        shutil.rmtree(cls.certs, ignore_errors=True)

    def make_real_world(self, wheels=None, index=True):
        world = self.make_world(international=True, archive=self.uv_archive, cert=self.cert)
        files = {UV_PATH + ASSET_SUFFIX: self.uv_archive, PY_PATH: self.python_archive,
                 JSON_PATH: downloads_json(hashlib.sha256(self.python_archive).hexdigest())}
        for server in world.servers.values():
            server.behaviour = github_behaviour(files)
        if wheels is None:
            wheels = {name: (WHEELS / name).read_bytes() for name in LOCKED}
        world.index = hs.HttpsServer(443, str(self.cert), simple_index(wheels), address=INDEX_ADDRESS) if index else None
        world.crl = hs.HttpsServer(CRL_PORT, None, crl_behaviour(self.crl_path, self.crl))
        world.env.update({"UV_PYTHON_DOWNLOADS_JSON_URL": JSON_URL, "KESTROVA_NET": "en"})
        original_close = world.close

        def close():
            if world.index:
                world.index.stop()
            world.crl.stop()
            original_close()
        world.close = close
        return world

    def real_install(self, name=None, exe=REAL_UV_EXE):
        install = e2e_install(self.drive, name=name, with_app=False, exe=exe)
        shutil.copytree(APP, install.app_dir)
        return install

    def run_real(self, install, args=(), env=None, timeout=900):
        return install.run(args, env=self.world.merged_env(env), timeout=timeout, wine=WINE10)

