"""Runs the real launcher under Wine in fresh install folders.

Every e2e test module imports this. The build tree and the Wine prefix come
from the environment CTest sets (see tests/e2e/e2e.cmake); the install folders
live on a drive letter of the test prefix (never Z:, whose root is the host's
root), so shared folders land on that drive's own root.
"""
import itertools
import os
import shutil
import subprocess
import tempfile
import time
from pathlib import Path

SOURCE_DIR = Path(os.environ.get("KESTROVA_SOURCE_DIR", Path(__file__).resolve().parents[2]))
BUILD_DIR = Path(os.environ.get("KESTROVA_BUILD_DIR", SOURCE_DIR / "build" / "test"))
WINE_RUN = SOURCE_DIR / "scripts" / "testing" / "wine-run.sh"
# Wine 10 in its Debian 13 root, for programs Wine 8 cannot start (real uv).
WINE10 = (str(SOURCE_DIR / "scripts" / "testing" / "wine10.sh"), "wine")
LOOPBACK_EXE = BUILD_DIR / "tests" / "QuorrelLoopback.exe"
# The same with the windowed failure notice.
NOTICE_EXE = BUILD_DIR / "tests" / "QuorrelNotice.exe"
# The shipped launcher of this tree (release hosts); CTest names its file.
RELEASE_EXE = Path(os.environ.get("KESTROVA_RELEASE_EXE", BUILD_DIR / "Quorrel.exe"))
FIXTURES_DIR = BUILD_DIR / "tests" / "fixtures"
SAMPLE_APPS = SOURCE_DIR / "sample" / "apps"

_counter = itertools.count()


class App:
    """The identity a launcher variant was built with."""

    def __init__(self, identifier, name, module):
        self.identifier = identifier
        self.name = name
        self.module = module

    @property
    def tag(self):
        return f"[{self.name}]"


QUORREL = App("quorrel", "Quorrel", "quorrel_app")


class Drive:
    """A drive letter of the test prefix and the host folder behind it."""

    def __init__(self, letter):
        self.letter = letter.lower()
        self.root = BUILD_DIR / "drives" / self.letter
        self.root.mkdir(parents=True, exist_ok=True)

    def win(self, host_path):
        rel = Path(host_path).relative_to(self.root)
        return f"{self.letter.upper()}:\\" + "\\".join(rel.parts)

    def clear(self):
        """Empties the drive, shared folders at its root included."""
        for child in self.root.iterdir():
            if child.is_dir() and not child.is_symlink():
                shutil.rmtree(child, ignore_errors=True)
            else:
                child.unlink(missing_ok=True)


class InstallDir:
    """A fresh install folder laid out as dist/ is: the launcher as <name>.exe,
    optionally the sample application in apps\\<id>."""

    def __init__(self, drive, name=None, with_app=True, exe=LOOPBACK_EXE, app=QUORREL):
        self.drive = drive
        self.app = app
        name = name or f"install-{os.getpid()}-{next(_counter)}"
        self.path = drive.root / name
        if self.path.exists():
            shutil.rmtree(self.path)
        self.path.mkdir(parents=True)
        self.exe = self.path / f"{app.name}.exe"
        shutil.copy(exe, self.exe)
        if with_app:
            shutil.copytree(SAMPLE_APPS / app.identifier, self.app_dir)

    @property
    def exe_win(self):
        return self.drive.win(self.exe)

    @property
    def app_dir(self):
        return self.path / "apps" / self.app.identifier

    @property
    def data_dir(self):
        return self.path / ".kestrova" / self.app.identifier

    def run(self, args=(), env=None, timeout=120, wine=(str(WINE_RUN),)):
        return run_windows(self.exe, args, env=env, timeout=timeout, exe_win=self.exe_win, wine=wine)

    def start(self, args=(), env=None):
        return Running(self.exe_win, args, env)


class Completed:
    def __init__(self, code, stderr, stdout, seconds):
        self.code = code
        self.stderr = stderr
        self.stdout = stdout
        self.seconds = seconds

    @property
    def text(self):
        return self.stderr.decode("utf-8", errors="replace")


def wine_env(extra=None):
    env = dict(os.environ)
    env.setdefault("KESTROVA_WINEPREFIX", str(BUILD_DIR / "wineprefix"))
    # Keep the host's proxy settings, edition choice and certificate settings
    # for uv out of every run: the launcher takes the latter as the user's.
    for name in ("KESTROVA_NET", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY",
                 "http_proxy", "https_proxy", "all_proxy", "no_proxy",
                 "SSL_CERT_FILE", "SSL_CERT_DIR", "UV_SYSTEM_CERTS", "UV_NATIVE_TLS"):
        env.pop(name, None)
    # A double-click's environment names no shell; uv words its venv hint by
    # the shell it finds, so the host's must not reach it.
    for name in ("SHELL", "PROMPT", "PSModulePath", "BASH_VERSION", "ZSH_VERSION",
                 "KSH_VERSION", "FISH_VERSION", "NU_VERSION"):
        env.pop(name, None)
    if extra:
        for key, value in extra.items():
            if value is None:
                env.pop(key, None)
            else:
                env[key] = value
    return env


def run_windows(exe, args=(), env=None, timeout=120, exe_win=None, cwd=None, wine=(str(WINE_RUN),)):
    """Runs a Windows program (under `wine`, the command that starts one);
    stderr and stdout are files, so the program sees redirected streams.
    Linux sees only the low 8 bits of the exit code."""
    with tempfile.TemporaryFile() as err, tempfile.TemporaryFile() as out:
        start = time.monotonic()
        proc = subprocess.run([*wine, exe_win or str(exe), *args], stdin=subprocess.DEVNULL,
                              stdout=out, stderr=err, env=wine_env(env), timeout=timeout, cwd=cwd)
        seconds = time.monotonic() - start
        err.seek(0)
        out.seek(0)
        return Completed(proc.returncode, err.read(), out.read(), seconds)


def wait_for(predicate, seconds=30):
    """Polls until `predicate` holds; False when `seconds` pass first."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(0.05)
    return False


class Running:
    """A Windows program started in the background; `finish` collects it."""

    def __init__(self, exe_win, args=(), env=None):
        self._err = tempfile.TemporaryFile()
        self._out = tempfile.TemporaryFile()
        self._start = time.monotonic()
        self.proc = subprocess.Popen([str(WINE_RUN), exe_win, *args], stdin=subprocess.DEVNULL,
                                     stdout=self._out, stderr=self._err, env=wine_env(env))

    def stderr_so_far(self):
        self._err.flush()
        with open(self._err.fileno(), "rb", closefd=False) as f:
            f.seek(0)
            return f.read()

    def kill(self):
        self.proc.kill()

    def finish(self, timeout=180):
        code = self.proc.wait(timeout=timeout)
        seconds = time.monotonic() - self._start
        self._err.seek(0)
        self._out.seek(0)
        result = Completed(code, self._err.read(), self._out.read(), seconds)
        self._err.close()
        self._out.close()
        return result


def windows_process_peak(marker, stop, result):
    """Polls /proc for the Wine process whose command line holds `marker` and
    keeps its VmHWM (the Windows program's own peak resident set, in KiB).
    ru_maxrss of the spawned child would also count the caller's own pages
    that the fork shared before the exec."""
    seen = {}
    while not stop.is_set():
        for pid in os.listdir("/proc"):
            if not pid.isdigit():
                continue
            try:
                if marker not in Path(f"/proc/{pid}/cmdline").read_bytes():
                    continue
                for line in Path(f"/proc/{pid}/status").read_text().splitlines():
                    if line.startswith("VmHWM:"):
                        seen[pid] = max(seen.get(pid, 0), int(line.split()[1]))
            except OSError:
                continue
        time.sleep(0.01)
    result.append(max(seen.values(), default=0))


def run_measured(command, env, marker):
    """Wall time, peak resident set (KiB) of the Windows program whose command
    line holds `marker`, and its stderr as text."""
    import threading
    stop, peak = threading.Event(), []
    watcher = threading.Thread(target=windows_process_peak, args=(marker.encode(), stop, peak))
    watcher.start()
    start = time.monotonic()
    proc = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, env=env)
    elapsed = time.monotonic() - start
    stop.set()
    watcher.join()
    return elapsed, peak[0], proc.stderr.decode("utf-8", "replace")


def report_hints(app):
    return (f"{app.tag} 排查提示：检查网络后重试；或设置 KESTROVA_NET=cn / =en 强制指定网络；\n"
            f"{app.tag} 或删除 exe 旁的 .kestrova\\{app.identifier} 目录后重试。\n")


REPORT_HINTS = report_hints(QUORREL)


def failure_report(chain, app=QUORREL):
    """The four writes of the failure report, as bytes."""
    return (f"\n{app.tag} 启动失败: " + chain + "\n" + report_hints(app)).encode("utf-8")
