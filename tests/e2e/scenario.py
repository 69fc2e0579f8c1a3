"""A whole world for end-to-end runs of the launcher on loopback.

Local HTTPS servers stand in for GitHub (47443) and both download proxies
(47444, 47445); listeners on 127.0.0.2 / 127.0.0.3 port 47480 answer the
international / domestic probe; the uv stand-in inside the served archive and
the Python stand-in record what they were given in a log.
"""
import json
import os
import shutil
import socket
import sys
import tempfile
import threading
import unittest
from pathlib import Path

from harness import BUILD_DIR, QUORREL, Drive, InstallDir, run_windows

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "fixtures"))
import https_server as hs  # noqa: E402

E2E_EXE = BUILD_DIR / "tests" / "QuorrelE2E.exe"
E2E_ARCHIVE = BUILD_DIR / "tests" / "e2e" / "uv-e2e.zip"
STANDINS = BUILD_DIR / "tests" / "fixtures" / "standins"
RUNWITH = BUILD_DIR / "tests" / "fixtures" / "runwith" / "runwith.exe"
CERT = BUILD_DIR / "tls" / "server.pem"

GITHUB, PROXY1, PROXY2 = 47443, 47444, 47445
PROBE_PORT = 47480
UV_PATH = "/astral-sh/uv/releases/download"
ASSET_SUFFIX = "/0.11.28/uv-x86_64-pc-windows-msvc.zip"
DIRECT_BASE = f"https://localhost:{GITHUB}{UV_PATH}"
PROXY1_BASE = f"https://localhost:{PROXY1}/{DIRECT_BASE}"
PROXY2_BASE = f"https://localhost:{PROXY2}/{DIRECT_BASE}"
CN_INDEX, EN_INDEX = "https://127.0.0.3/pypi/simple/", "https://127.0.0.2/simple"
CN_PY_MIRROR = f"https://localhost:{PROXY1}/https://localhost:{GITHUB}/astral-sh/python-build-standalone/releases/download"
EN_PY_MIRROR = f"https://localhost:{GITHUB}/astral-sh/python-build-standalone/releases/download"


def win(host_path):
    """A host path as every Wine process sees it."""
    return "Z:" + str(host_path).replace("/", "\\")


class ProbeTarget:
    """A TCP listener that accepts every connection and drops it, or, with
    hold, keeps it open and silent until closed."""

    def __init__(self, address, port=PROBE_PORT, hold=False):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind((address, port))
        self.sock.listen(16)
        self.accepted = 0
        self.hold = hold
        self.held = []
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            self.accepted += 1
            if self.hold:
                self.held.append(conn)
            else:
                conn.close()

    def close(self):
        # shutdown wakes the accepting thread, which otherwise keeps the port.
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.sock.close()
        for conn in self.held:
            conn.close()


def serve_archive(data):
    """The release asset on its release path (proxied or not); 404 elsewhere."""
    ok = hs.serve_bytes(data)
    missing = hs.status(404, b"Not Found")

    def behave(handler, path):
        (ok if path.endswith(UV_PATH + ASSET_SUFFIX) else missing)(handler, path)
    return behave


def serve_held(data, release, sent_half=None):
    """The archive, but the body waits for `release` (a threading.Event); with
    `sent_half` it sends the first half, sets that event, then waits."""
    hold = hs.held(data, release, sent_half, len(data) // 2 if sent_half else 0)

    def behave(handler, path):
        if not path.endswith(UV_PATH + ASSET_SUFFIX):
            hs.status(404, b"Not Found")(handler, path)
            return
        hold(handler, path)
    return behave


class World:
    """Servers, probe targets and stand-in settings for one scenario."""

    def __init__(self, workdir, international=True, domestic=False, bases=(GITHUB, PROXY1, PROXY2),
                 archive=None, cert=CERT):
        # Even a world without servers has its launcher reach the fixed ports
        # (the certificate check, uv's steps), where another suite's servers
        # would answer it and count what it sent.
        locks = os.environ.get("KESTROVA_E2E_LOCKS")
        assert locks is None or "loopback_servers" in locks.split(","), \
            "a suite with a World must hold the loopback_servers lock"
        self.workdir = Path(workdir)
        self.workdir.mkdir(parents=True, exist_ok=True)
        self.log = self.workdir / "standins.log"
        self.log.write_bytes(b"")
        data = archive if archive is not None else E2E_ARCHIVE.read_bytes()
        self.servers = {port: hs.HttpsServer(port, str(cert), serve_archive(data)) for port in bases}
        self.probes = []
        if international:
            self.probes.append(ProbeTarget("127.0.0.2"))
        if domestic:
            self.probes.append(ProbeTarget("127.0.0.3"))
        self.env = {
            "KESTROVA_STANDIN_LOG": win(self.log),
            "KESTROVA_STANDIN_PYTHON": win(STANDINS / "python_standin.exe"),
        }

    def close(self):
        for server in self.servers.values():
            server.stop()
        for probe in self.probes:
            probe.close()

    def downloads(self):
        return sum(1 for s in self.servers.values() for path, _ in s.requests if path.endswith(ASSET_SUFFIX))

    def records(self):
        """What the stand-ins recorded, in order, then forgotten."""
        lines = self.log.read_text(encoding="utf-8").splitlines()
        self.log.write_bytes(b"")
        return [json.loads(line) for line in lines if line.strip()]

    def merged_env(self, env):
        merged = dict(self.env)
        merged.update(env or {})
        return merged

    def run(self, install, args=(), env=None, timeout=180):
        return install.run(args, env=self.merged_env(env), timeout=timeout)

    def start(self, install, args=(), env=None):
        return install.start(args, env=self.merged_env(env))

    def run_with_parent(self, install, variables, args=(), env=None, timeout=180):
        """Through runwith.exe: variables a process started from Linux cannot
        get (LOCALAPPDATA), and the full 32-bit exit code."""
        merged = self.merged_env(env)
        code_file = self.workdir / "exit-code.txt"
        code_file.unlink(missing_ok=True)
        parent_args = [f"--code-file={win(code_file)}"]
        parent_args += [f"{k}={v}" for k, v in variables.items()]
        parent_args += ["--", install.exe_win, *args]
        result = run_windows(RUNWITH, parent_args, env=merged, timeout=timeout, exe_win=win(RUNWITH))
        result.full_code = int(code_file.read_text().strip(), 16) if code_file.exists() else None
        return result


class ScenarioTest(unittest.TestCase):
    """A suite on its own drive letter (emptied before each test), with a
    scratch folder and at most one World at a time, closed after the test."""
    DRIVE = None

    def setUp(self):
        self.drive = Drive(self.DRIVE)
        self.drive.clear()
        self.tmp = tempfile.mkdtemp(dir=BUILD_DIR)
        self.world = None
        # A cleanup, not tearDown: a setUp that fails after making its world
        # must still free the fixed ports for the tests after it.
        self.addCleanup(self._close_world)

    def _close_world(self):
        if self.world:
            self.world.close()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def make_world(self, **kw):
        if self.world:
            self.world.close()
        self.world = World(self.tmp, **kw)
        return self.world


def e2e_install(drive, name=None, with_app=True, exe=E2E_EXE, app=QUORREL):
    return InstallDir(drive, name=name, with_app=with_app, exe=exe, app=app)


def tagged(*messages, app=QUORREL):
    return "".join(f"{app.tag} {m}\n" for m in messages)


PY_BANNER = "正在安装 Python 3.13（首次约 1~3 分钟，取决于网络）..."
# What every uv run ends with, and the one Python install command line.
NO_CONFIG = "--no-config"
PY_INSTALL = ["python", "install", "--no-bin", "--no-registry", "3.13", NO_CONFIG]
VENV_BANNER = "创建 Python 环境（venv）..."
DEPS_BANNER = "正在安装依赖（首次运行或 app 源码变化）..."
DEPS_DONE = "依赖安装完成"


def international_first_start(install, drive):
    """The console of a first start with KESTROVA_NET=en that downloads uv
    directly and runs every step once."""
    venv = install.exe_win.rsplit("\\", 1)[0] + "\\.kestrova\\quorrel\\venv"
    return tagged("网络偏好: 国际（环境变量 KESTROVA_NET）") + download_lines("国际", [(DIRECT_BASE, None)], drive) + tagged(
        PY_BANNER, "使用国际网络下载安装 Python 3.13 ...", VENV_BANNER, f"Python 环境就绪: {venv}", DEPS_BANNER,
        "使用国际网络安装依赖 ...", DEPS_DONE)


def download_lines(label, bases_and_failures, drive):
    """Banner and mirror line per attempt, the failure line where given, then
    the ready line when the last attempt succeeded (failure None)."""
    out = ""
    for base, failure in bases_and_failures:
        out += tagged(f"首次运行（{label}网络优先），正在下载 uv 0.11.28 ...", f"  镜像: {base}")
        if failure:
            out += tagged(f"  该镜像失败，尝试下一个: {failure}")
    if bases_and_failures and not bases_and_failures[-1][1]:
        out += tagged(f"uv 就绪: {drive}:\\kestrova-shared\\uv\\0.11.28\\uv.exe")
    return out
