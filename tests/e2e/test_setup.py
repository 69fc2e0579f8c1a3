"""The per-user setup (scripts/release/make-setup.py over res/setup.nsi) under Wine.

Each case starts from a fresh prefix, copied from one made once per build
tree whose shell folders (Desktop, Documents, ...) are real folders: Wine
links them to the host's home, where a shortcut would land. Setups are built
here from the end-to-end launcher and the sample application, so the
installed launcher runs on the loopback stand-ins. The uninstaller returns at
once (it runs from a copy), so every case waits for the prefix's wineserver.
A /D= folder with spaces is passed last, unquoted: as separate arguments,
which Wine joins with single spaces.
"""
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

from harness import BUILD_DIR, SAMPLE_APPS, SOURCE_DIR, Running, run_windows
from scenario import (DEPS_BANNER, DEPS_DONE, DIRECT_BASE, E2E_EXE, PY_BANNER, VENV_BANNER, World,
                      download_lines, tagged)
from signing import ThrowawayCertificate

MAKE_SETUP = SOURCE_DIR / "scripts" / "release" / "make-setup.py"
ICON = SOURCE_DIR / "res" / "quorrel.ico"
KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kestrova.Quorrel.Launcher"
PRISTINE = BUILD_DIR / "setup-prefix"
OVERRIDES = "winemenubuilder.exe=d;mscoree,mshtml="
USER = "root"
DEFAULT_DIR = f"C:\\users\\{USER}\\AppData\\Local\\Programs\\Quorrel"
CHINESE_DIR = "C:\\安装 目录\\Quorrel 应用"
START_MENU = f"users/{USER}/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Quorrel.lnk"
DESKTOP = f"users/{USER}/Desktop/Quorrel.lnk"
# What each setup installs, beside Uninstall.exe.
INSTALLED = ["Quorrel.exe", "Uninstall.exe", "apps/quorrel/VERSION", "apps/quorrel/pyproject.toml",
             "apps/quorrel/quorrel_app/__init__.py", "apps/quorrel/quorrel_app/__main__.py"]
EXIT_NOT_WRITABLE, EXIT_RUNNING, EXIT_CONFIG = 3, 4, 6


def prefix_env(prefix):
    return dict(os.environ, WINEPREFIX=str(prefix), WINEDEBUG="-all", WINEDLLOVERRIDES=OVERRIDES)


def make_pristine_prefix():
    if (PRISTINE / "system.reg").exists():
        return
    shutil.rmtree(PRISTINE, ignore_errors=True)
    env = prefix_env(PRISTINE)
    subprocess.run(["wine", "wineboot", "-i"], env=env, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    subprocess.run(["wineserver", "-w"], env=env, check=True)
    for link in (PRISTINE / "drive_c" / "users" / USER).iterdir():
        if link.is_symlink():
            link.unlink()
            link.mkdir()


def stage(folder, version, extra_module):
    """A release folder as dist/ is: the loopback launcher as Quorrel.exe, the sample application."""
    shutil.copy(E2E_EXE, folder / "Quorrel.exe")
    shutil.copytree(SAMPLE_APPS / "quorrel", folder / "apps" / "quorrel")
    (folder / "apps" / "quorrel" / "VERSION").write_text(version + "\n")
    if extra_module:
        (folder / "apps" / "quorrel" / "quorrel_app" / "extra.py").write_text("VALUE = 1\n")
    return folder


def build_setup(stage_dir, version, out, *sign):
    subprocess.run(["python3", str(MAKE_SETUP), "--stage", str(stage_dir), "--exe-name", "Quorrel.exe",
                    "--app-id", "quorrel", "--name", "Quorrel", "--version", version, "--company", "Kestrova",
                    "--identity", "Kestrova.Quorrel.Launcher", "--icon", str(ICON), "--out", str(out), *sign],
                   check=True, stdout=subprocess.DEVNULL)
    return out


def unescape_reg(text):
    return re.sub(r'\\x([0-9a-fA-F]{1,4})|\\(.)',
                  lambda m: chr(int(m.group(1), 16)) if m.group(1) else m.group(2), text)


def win(host_path):
    return "Z:" + str(host_path).replace("/", "\\")


class SetupTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        make_pristine_prefix()
        cls.tmp = Path(tempfile.mkdtemp(dir=BUILD_DIR))
        for name in ("v1", "v2"):
            (cls.tmp / name).mkdir()
        # The first version ships a module the second drops.
        first = stage(cls.tmp / "v1", "0.1.0", extra_module=True)
        second = stage(cls.tmp / "v2", "0.2.0", extra_module=False)
        cls.v1 = build_setup(first, "0.1.0", cls.tmp / "Quorrel-0.1.0-windows-x86_64-setup.exe")
        cls.v2 = build_setup(second, "0.2.0", cls.tmp / "Quorrel-0.2.0-windows-x86_64-setup.exe")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def setUp(self):
        self.prefix = BUILD_DIR / "setup-case-prefix"
        self.stop_wine()
        shutil.rmtree(self.prefix, ignore_errors=True)
        subprocess.run(["cp", "-a", str(PRISTINE), str(self.prefix)], check=True)
        self.drive_c = self.prefix / "drive_c"
        self.work = Path(tempfile.mkdtemp(dir=self.tmp))
        self.world = None

    def tearDown(self):
        if self.world:
            self.world.close()
        self.stop_wine()

    def stop_wine(self):
        if getattr(self, "prefix", None) and self.prefix.exists():
            subprocess.run(["wineserver", "-k"], env=prefix_env(self.prefix), stderr=subprocess.DEVNULL)
            subprocess.run(["wineserver", "-w"], env=prefix_env(self.prefix), stderr=subprocess.DEVNULL)

    def wait(self):
        subprocess.run(["wineserver", "-w"], env=prefix_env(self.prefix), check=True)

    def run_in_prefix(self, exe, args=(), env=None, timeout=180):
        merged = {"KESTROVA_WINEPREFIX": str(self.prefix), "WINEDLLOVERRIDES": OVERRIDES, **(env or {})}
        return run_windows(exe, args, env=merged, timeout=timeout, exe_win=exe if isinstance(exe, str) else None)

    def setup(self, setup, *args, folder=None, env=None):
        """Runs the setup silently; a folder goes last, split at its spaces."""
        extra = ("/D=" + folder).split(" ") if folder else []
        result = self.run_in_prefix(setup, ["/S", *args, *extra], env=env)
        self.wait()
        return result.code

    def setup_from_batch(self, setup, switches):
        """Runs the setup from a batch file, which passes its command line as written."""
        batch = self.work / "setup.bat"
        batch.write_bytes(f"{win(setup)} /S {switches}\r\nexit /b %errorlevel%\r\n".encode())
        result = self.run_in_prefix("cmd", ["/c", win(batch)])
        self.wait()
        return result.code

    def uninstall(self, folder):
        self.run_in_prefix(folder + "\\Uninstall.exe", ["/S"])
        self.wait()

    def host(self, windows_path):
        assert windows_path.startswith("C:\\")
        return self.drive_c / windows_path[3:].replace("\\", "/")

    def files(self, folder):
        root = self.host(folder)
        return sorted(p.relative_to(root).as_posix() for p in root.rglob("*") if p.is_file())

    def uninstall_entry(self):
        """The values of the uninstall key as the prefix saved them; None without the key."""
        text = (self.prefix / "user.reg").read_text(encoding="ascii")
        header = "[" + KEY.replace("\\", "\\\\") + "]"
        lines = text.splitlines()
        starts = [i for i, line in enumerate(lines) if line.startswith(header + " ")]
        if not starts:
            return None
        values = {}
        for line in lines[starts[0] + 1:]:
            if not line or line.startswith("["):
                break
            match = re.fullmatch(r'"((?:[^"\\]|\\.)*)"=(.*)', line)
            if not match:
                continue
            raw = match.group(2)
            values[unescape_reg(match.group(1))] = (int(raw[6:], 16) if raw.startswith("dword:")
                                                    else unescape_reg(raw[1:-1]))
        return values

    def expected_entry(self, folder, version):
        return {
            "DisplayName": "Quorrel", "DisplayVersion": version, "Publisher": "Kestrova",
            "DisplayIcon": folder + "\\Quorrel.exe,0", "InstallLocation": folder,
            "UninstallString": f'"{folder}\\Uninstall.exe"', "QuietUninstallString": f'"{folder}\\Uninstall.exe" /S',
            "EstimatedSize": self.size_kib(), "NoModify": 1, "NoRepair": 1,
        }

    def size_kib(self):
        v1 = self.tmp / "v1"
        return (sum(p.stat().st_size for p in v1.rglob("*") if p.is_file()) + 1023) // 1024

    def assert_shortcut(self, relative, folder):
        data = (self.drive_c / relative).read_bytes()
        self.assertIn((folder + "\\Quorrel.exe").encode("utf-16-le"), data)
        self.assertIn(folder.encode("utf-16-le") + b"\x00\x00", data)

    def launcher_run(self, world, folder, exit_code):
        env = world.merged_env({"KESTROVA_STANDIN_EXIT": str(exit_code)})
        return self.run_in_prefix(folder + "\\Quorrel.exe", env=env)

    def first_start_text(self, folder):
        venv = folder + "\\.kestrova\\quorrel\\venv"
        return (tagged("网络偏好: 国际（自动探测（仅国际可达））")
                + download_lines("国际", [(DIRECT_BASE, None)], "C")
                + tagged(PY_BANNER, "使用国际网络下载安装 Python 3.13 ...", VENV_BANNER, f"Python 环境就绪: {venv}",
                         DEPS_BANNER, "使用国际网络安装依赖 ...", DEPS_DONE))

    def test_silent_install_writes_the_files_shortcuts_and_uninstall_entry(self):
        cases = [("default folder", (), None, DEFAULT_DIR, False),
                 ("Chinese folder with spaces, desktop shortcut", ("/DESKTOP",), CHINESE_DIR, CHINESE_DIR, True)]
        for name, args, given, folder, desktop in cases:
            with self.subTest(name):
                self.setUp()
                self.assertEqual(self.setup(self.v1, *args, folder=given), 0)
                self.assertEqual(self.files(folder), sorted(INSTALLED + ["apps/quorrel/quorrel_app/extra.py"]))
                self.assertEqual(self.uninstall_entry(), self.expected_entry(folder, "0.1.0"))
                self.assert_shortcut(START_MENU, folder)
                if desktop:
                    self.assert_shortcut(DESKTOP, folder)
                self.assertEqual((self.drive_c / DESKTOP).exists(), desktop)

    def test_the_installed_launcher_starts_twice(self):
        self.assertEqual(self.setup(self.v1), 0)
        self.world = World(self.work, international=True, domestic=False)
        first = self.launcher_run(self.world, DEFAULT_DIR, 7)
        self.assertEqual(first.text, self.first_start_text(DEFAULT_DIR))
        self.assertEqual(first.code, 7)
        self.world.records()
        second = self.launcher_run(self.world, DEFAULT_DIR, 0)
        self.assertEqual(second.text, tagged("网络偏好: 国际（自动探测缓存 net.edition）"))
        self.assertEqual(second.code, 0)
        self.assertEqual([r["program"] for r in self.world.records()], ["python"])

    def test_an_upgrade_swaps_the_sources_keeps_the_venv_and_reinstalls_dependencies(self):
        self.assertEqual(self.setup(self.v1), 0)
        self.world = World(self.work, international=True, domestic=False)
        self.launcher_run(self.world, DEFAULT_DIR, 0)
        self.world.records()
        stamp = self.host(DEFAULT_DIR) / ".kestrova" / "quorrel" / "venv" / "app.stamp"
        before = stamp.read_bytes()
        data = [f for f in self.files(DEFAULT_DIR) if f.startswith(".kestrova/")]
        self.assertIn(".kestrova/quorrel/venv/app.stamp", data)

        self.assertEqual(self.setup(self.v2), 0)
        self.assertEqual(self.files(DEFAULT_DIR), sorted(INSTALLED + data))
        self.assertEqual(stamp.read_bytes(), before)
        self.assertEqual((self.host(DEFAULT_DIR) / "apps" / "quorrel" / "VERSION").read_text(), "0.2.0\n")
        self.assertEqual(self.uninstall_entry(), self.expected_entry(DEFAULT_DIR, "0.2.0"))

        after = self.launcher_run(self.world, DEFAULT_DIR, 0)
        self.assertEqual(after.text, tagged("网络偏好: 国际（自动探测缓存 net.edition）", DEPS_BANNER,
                                            "使用国际网络安装依赖 ...", DEPS_DONE))
        self.assertEqual([(r["program"], r["args"][0]) for r in self.world.records()],
                         [("uv", "pip"), ("python", "-m")])

    def test_another_folder_uninstalls_the_earlier_install_first(self):
        self.assertEqual(self.setup(self.v1), 0)
        self.assertEqual(self.setup(self.v2, folder=CHINESE_DIR), 0)
        self.assertFalse(self.host(DEFAULT_DIR).exists())
        self.assertEqual(self.files(CHINESE_DIR), sorted(INSTALLED))
        self.assertEqual(self.uninstall_entry(), self.expected_entry(CHINESE_DIR, "0.2.0"))
        self.assert_shortcut(START_MENU, CHINESE_DIR)

    def test_an_upgrade_through_another_spelling_of_the_folder_keeps_its_data(self):
        kept = [".kestrova/quorrel/venv/app.stamp", "kestrova.config.toml"]
        # Wine's 8.3 name of CHINESE_DIR (GetShortPathNameW; Wine's cmd cannot
        # give it), a second drive letter on its parent as subst makes one,
        # and a link standing for its parent as a junction does.
        cases = [("8.3 short name", "C:\\____~XAS\\QUOR~ZJ4", None),
                 ("a second drive letter", "S:\\Quorrel 应用", ("dosdevices/s:", "drive_c/安装 目录")),
                 ("a linked folder", "C:\\链接\\Quorrel 应用", ("drive_c/链接", "drive_c/安装 目录"))]
        for name, alias, link in cases:
            with self.subTest(name):
                self.setUp()
                self.assertEqual(self.setup(self.v1, folder=CHINESE_DIR), 0)
                for relative in kept:
                    (self.host(CHINESE_DIR) / relative).parent.mkdir(parents=True, exist_ok=True)
                    (self.host(CHINESE_DIR) / relative).write_bytes(b"kept\n")
                if link:
                    (self.prefix / link[0]).symlink_to(self.prefix / link[1])
                self.assertEqual(self.setup(self.v2, folder=alias), 0)
                self.assertEqual(self.files(CHINESE_DIR), sorted(INSTALLED + kept))
                for relative in kept:
                    self.assertEqual((self.host(CHINESE_DIR) / relative).read_bytes(), b"kept\n")
                self.assertEqual((self.host(CHINESE_DIR) / "apps" / "quorrel" / "VERSION").read_text(), "0.2.0\n")
                # The folder is recorded as it was given this time.
                self.assertEqual(self.uninstall_entry(), self.expected_entry(alias, "0.2.0"))

    def test_the_finish_pages_run_through_the_silent_switch_starts_the_application_in_its_folder(self):
        # /RUN is the finish page's checked "Run Quorrel" for a setup that shows
        # no pages; /S alone starts nothing.
        self.world = World(self.work, international=True, domestic=False)
        env = self.world.merged_env({"KESTROVA_STANDIN_EXIT": "0", "KESTROVA_STANDIN_RECORD_CWD": "1"})
        data = self.host(DEFAULT_DIR) / ".kestrova"
        with self.subTest("/S"):
            self.assertEqual(self.setup(self.v1, env=env), 0)
            self.assertEqual(self.world.records(), [])
            self.assertFalse(data.exists())
        with self.subTest("/S /RUN"):
            self.assertEqual(self.setup(self.v2, "/RUN", env=env), 0)
            records = self.world.records()
            self.assertEqual([(r["program"], r["args"][0]) for r in records if "program" in r][-1], ("python", "-m"))
            self.assertEqual([r for r in records if "cwd" in r], [{"cwd": DEFAULT_DIR}])
            self.assertTrue((data / "quorrel" / "venv" / "app.stamp").is_file())

    def test_a_config_file_is_copied_kept_by_an_upgrade_and_replaced_when_given(self):
        first, second = self.work / "a.toml", self.work / "b b.toml"
        first.write_bytes(b'net = "cn"\n')
        second.write_bytes(b'net = "en"\n')
        config = self.host(DEFAULT_DIR) / "kestrova.config.toml"
        cases = [("copied", self.v1, [f"/CONFIG={win(first)}"], 0, b'net = "cn"\n'),
                 ("kept", self.v2, [], 0, b'net = "cn"\n'),
                 ("missing", self.v2, [f"/CONFIG={win(self.work / 'none.toml')}"], EXIT_CONFIG, b'net = "cn"\n'),
                 # Wine quotes an argument with a space: the whole switch, which is refused.
                 ("switch quoted whole", self.v1, [f"/CONFIG={win(second)}"], EXIT_CONFIG, b'net = "cn"\n'),
                 # Unquoted, the value runs to the next switch.
                 ("replaced, a path with a space", self.v1, f"/CONFIG={win(second)}".split(" "), 0,
                  b'net = "en"\n')]
        for name, setup, args, code, content in cases:
            with self.subTest(name):
                self.assertEqual(self.setup(setup, *args), code)
                self.assertEqual(config.read_bytes(), content)
        with self.subTest("a quoted value with a space"):
            second.write_bytes(b'net = "auto"\n')
            self.assertEqual(self.setup_from_batch(self.v2, f'/CONFIG="{win(second)}"'), 0)
            self.assertEqual(config.read_bytes(), b'net = "auto"\n')

    def test_a_running_launcher_blocks_an_upgrade_and_nothing_is_replaced(self):
        self.assertEqual(self.setup(self.v1), 0)
        self.world = World(self.work, international=True, domestic=False)
        self.launcher_run(self.world, DEFAULT_DIR, 0)
        self.world.records()
        hold = self.work / "hold"
        hold.write_bytes(b"")
        env = {"KESTROVA_WINEPREFIX": str(self.prefix), "WINEDLLOVERRIDES": OVERRIDES,
               **self.world.merged_env({"KESTROVA_STANDIN_HOLD": win(hold)})}
        running = Running(DEFAULT_DIR + "\\Quorrel.exe", env=env)
        try:
            deadline = time.monotonic() + 60
            while not self.world.log.read_bytes() and time.monotonic() < deadline:
                time.sleep(0.1)
            exe = (self.host(DEFAULT_DIR) / "Quorrel.exe").read_bytes()
            code = self.run_in_prefix(self.v2, ["/S"]).code
            self.assertEqual(code, EXIT_RUNNING)
            self.assertEqual((self.host(DEFAULT_DIR) / "Quorrel.exe").read_bytes(), exe)
            self.assertTrue((self.host(DEFAULT_DIR) / "apps" / "quorrel" / "quorrel_app" / "extra.py").exists())
        finally:
            hold.unlink()
            running.finish()
        self.wait()
        self.assertEqual(self.uninstall_entry(), self.expected_entry(DEFAULT_DIR, "0.1.0"))

    def test_uninstall_leaves_nothing_of_the_install_but_the_shared_folder(self):
        config = self.work / "kestrova.config.toml"
        config.write_bytes(b'net = "en"\n')
        self.assertEqual(self.setup(self.v1, "/DESKTOP", f"/CONFIG={win(config)}"), 0)
        self.world = World(self.work, international=True, domestic=False)
        self.launcher_run(self.world, DEFAULT_DIR, 0)
        # The launcher's folder under LOCALAPPDATA for this install (as a start
        # in a read-only folder makes it), and another install's.
        local = self.drive_c / "users" / USER / "AppData" / "Local"
        ours = local / "Kestrova" / "quorrel-0badcafe"
        theirs = local / "Kestrova" / "quorrel-12345678"
        for folder, path in ((ours, DEFAULT_DIR), (theirs, "C:\\其他 安装\\Quorrel")):
            (folder / "venv").mkdir(parents=True)
            (folder / "install.path").write_bytes(path.encode())
        self.uninstall(DEFAULT_DIR)
        self.assertFalse(self.host(DEFAULT_DIR).exists())
        self.assertEqual([p.name for p in (local / "Programs").iterdir()], [])
        self.assertEqual([p.name for p in (local / "Kestrova").iterdir()], ["quorrel-12345678"])
        self.assertFalse((self.drive_c / START_MENU).exists())
        self.assertFalse((self.drive_c / DESKTOP).exists())
        self.assertIsNone(self.uninstall_entry())
        self.assertTrue((self.drive_c / "kestrova-shared" / "uv" / "0.11.28" / "uv.exe").is_file())

    def test_a_folder_that_cannot_be_written_fails_cleanly(self):
        locked = self.drive_c / "只读"
        locked.mkdir()
        subprocess.run(["mount", "--bind", str(locked), str(locked)], check=True)
        try:
            subprocess.run(["mount", "-o", "remount,bind,ro", str(locked), str(locked)], check=True)
            self.assertEqual(self.setup(self.v1, folder="C:\\只读\\Quorrel 应用"), EXIT_NOT_WRITABLE)
            self.assertEqual(list(locked.iterdir()), [])
            self.assertIsNone(self.uninstall_entry())
            self.assertFalse((self.drive_c / START_MENU).exists())
        finally:
            self.stop_wine()
            subprocess.run(["umount", str(locked)], check=True)

    def test_the_setup_builds_reproducibly_and_is_signed_when_asked(self):
        again = build_setup(self.tmp / "v1", "0.1.0", self.work / "again.exe")
        self.assertEqual(again.read_bytes(), self.v1.read_bytes())
        cert = ThrowawayCertificate(self.work / "cert")
        epoch = self.work / "epoch"
        epoch.write_text("1797461630\n")
        sign = ["--sign-script", str(SOURCE_DIR / "cmake" / "sign-exe.cmake"), "--osslsigncode",
                shutil.which("osslsigncode"), "--pkcs12", str(cert.pkcs12), "--password-file", str(cert.password_file),
                "--epoch-file", str(epoch)]
        signed = [build_setup(self.tmp / "v1", "0.1.0", self.work / f"signed{i}.exe", *sign) for i in (1, 2)]
        self.assertEqual(signed[0].read_bytes(), signed[1].read_bytes())
        self.assertEqual(cert.verify(signed[0])[0], 0, cert.verify(signed[0])[1])
        self.assertEqual(self.setup(signed[0]), 0)
        uninstaller = self.host(DEFAULT_DIR) / "Uninstall.exe"
        self.assertEqual(cert.verify(uninstaller)[0], 0, cert.verify(uninstaller)[1])


if __name__ == "__main__":
    unittest.main()
