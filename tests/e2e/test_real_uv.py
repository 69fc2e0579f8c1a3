"""The real uv 0.11.28 under Wine 10 (real_uv_world.py): every uv step of a
first start done by uv itself against loopback servers, the launcher's lines
exact and uv's own passed through (their timings blanked)."""
import io
import re
import subprocess
import unittest
import zipfile

import test_venv_rebuild as leftovers
from harness import WINE10, failure_report, run_windows, wine_env
from real_uv_world import LOCKED, TEST_CA, WHEELS, RealUvTest
from scenario import DEPS_BANNER, DEPS_DONE, DIRECT_BASE, PY_BANNER, VENV_BANNER, download_lines, tagged

def one_byte_changed(wheel, member):
    """The wheel with one byte of one file changed, still a sound archive."""
    out = io.BytesIO()
    with zipfile.ZipFile(io.BytesIO(wheel)) as source, zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as target:
        for info in source.infolist():
            data = source.read(info)
            if info.filename == member:
                data = data[:-2] + bytes([data[-2] ^ 0x20]) + data[-1:]
            target.writestr(info, data)
    return out.getvalue()


PREFERENCE = tagged("网络偏好: 国际（环境变量 KESTROVA_NET）")
PROGRESS = "   已下载 5.0 / 25.1 MB\n   已下载 25.0 / 25.1 MB\n"
KEY = "cpython-3.13.14-windows-x86_64-none"


def timings_blanked(text):
    return re.sub(r" in \d+(\.\d+)?(ms|s)\b", " in <t>", text)


def python_lines():
    return (f"Downloading {KEY} (download) (1.1MiB)\n Downloaded {KEY} (download)\n"
            f"Installed Python 3.13.14 in <t>\n + {KEY}\n")


def venv_lines(venv):
    python = f"R:\\kestrova-shared\\python\\{KEY}\\python.exe"
    return (f"Using CPython 3.13.14 interpreter at: {python}\nCreating virtual environment at: {venv}\n"
            f"Activate with: source {venv.replace(chr(92), '/')}/Scripts/activate\n")


def sync_lines(venv, prepared=True):
    """uv prepares the wheels only when its cache lacks them."""
    return (f"Using Python 3.13.14 environment at: {venv}\nResolved 2 packages in <t>\n"
            + ("Prepared 2 packages in <t>\n" if prepared else "")
            + "Installed 2 packages in <t>\n + idna==3.10\n + six==1.17.0\n")


def app_lines(venv, app_url):
    return (f"Using Python 3.13.14 environment at: {venv}\nResolved 1 package in <t>\n"
            f"   Building quorrel @ {app_url}\n      Built quorrel @ {app_url}\n"
            f"Prepared 1 package in <t>\nInstalled 1 package in <t>\n + quorrel==0.1.0 (from {app_url})\n")


class RealUvStartsTest(RealUvTest):
    DRIVE = "r"

    def names(self, install):
        inst = install.exe_win.rsplit("\\", 1)[0]
        return f"{inst}\\.kestrova\\quorrel\\venv", "file:///" + inst.replace("\\", "/") + "/apps/quorrel"

    def first_start(self, install, shown=None):
        """`shown`: the venv as uv shows it (relative to its working folder)."""
        venv, app_url = self.names(install)
        shown = shown or venv
        return (PREFERENCE + download_lines("国际", [(DIRECT_BASE, None)], "R").replace(
                    tagged(f"  镜像: {DIRECT_BASE}"), tagged(f"  镜像: {DIRECT_BASE}") + PROGRESS)
                + tagged(PY_BANNER, "使用国际网络下载安装 Python 3.13 ...") + python_lines()
                + tagged(VENV_BANNER) + venv_lines(shown) + tagged(f"Python 环境就绪: {venv}", DEPS_BANNER,
                                                                   "使用国际网络安装依赖 ...")
                + sync_lines(shown) + app_lines(shown, app_url) + tagged(DEPS_DONE))

    def app_runs(self):
        return [r for r in self.world.records() if r["args"][:2] == ["-m", "quorrel_app"]]

    def test_a_first_start_runs_every_step_with_uv_and_a_second_start_prints_one_line(self):
        world = self.make_real_world()
        install = self.real_install()
        # A uv.toml where the user starts it would send uv elsewhere; --no-config keeps it out.
        (install.path / "uv.toml").write_text('index-url = "https://127.0.0.9/simple"\n'
                                              'python-install-mirror = "https://127.0.0.9/python"\n')
        first = run_windows(install.exe, env=world.merged_env(TEST_CA), timeout=900, exe_win=install.exe_win,
                            cwd=install.path, wine=WINE10)
        self.assertEqual(timings_blanked(first.text), self.first_start(install, ".kestrova\\quorrel\\venv"))
        self.assertEqual(first.code, 0)
        self.assertEqual(len(self.app_runs()), 1)
        shared = self.drive.root / "kestrova-shared" / "python"
        # Wine's CreateSymbolicLinkW is a stub that reports success: uv's
        # version link is never made here, so uv copies the interpreter.
        self.assertEqual(sorted(p.name for p in shared.iterdir() if not p.name.startswith(".")), [KEY])
        venv = install.data_dir / "venv"
        cfg = (venv / "pyvenv.cfg").read_text()
        self.assertIn(f"home = R:\\kestrova-shared\\python\\{KEY}\n", cfg)
        self.assertIn("version_info = 3.13.14\n", cfg)
        site = venv / "Lib" / "site-packages"
        for module in ("idna", "six.py", "quorrel_app"):
            self.assertTrue((site / module).exists(), module)
        self.assertTrue((install.data_dir / "venv" / "app.stamp").exists())
        # --no-bin, --no-registry: nothing outside our folders.
        home = self.drive.root.parents[1] / "wine10" / "prefix" / "drive_c" / "users" / "root"
        self.assertEqual(list(home.glob(".local/bin/python3*")), [])
        query = subprocess.run([WINE10[0], "wine", "reg", "query", "HKCU\\Software\\Python"],
                               stdin=subprocess.DEVNULL, capture_output=True, env=wine_env(), timeout=120)
        self.assertNotIn(b"Astral", query.stdout)
        second = self.run_real(install, env=TEST_CA)
        self.assertEqual(second.text, PREFERENCE)
        self.assertEqual(second.code, 0)
        self.assertEqual(len(self.app_runs()), 1)

    def test_b_a_wheel_changed_by_one_byte_is_refused_by_uv_with_the_launchers_report(self):
        wheels = {name: (WHEELS / name).read_bytes() for name in LOCKED}
        wheels[LOCKED[1]] = one_byte_changed(wheels[LOCKED[1]], "six.py")
        self.make_real_world(wheels=wheels)
        install = self.real_install()
        first = self.run_real(install, env=TEST_CA)
        venv, _ = self.names(install)
        until_deps = self.first_start(install).split(tagged("使用国际网络安装依赖 ..."))[0]
        text = timings_blanked(first.text)
        self.assertTrue(text.startswith(until_deps + tagged("使用国际网络安装依赖 ...")
                                        + f"Using Python 3.13.14 environment at: {venv}\nResolved 2 packages in <t>\n"),
                        text)
        self.assertIn("Hash mismatch for `six==1.17.0`", text)
        self.assertIn(tagged("安装依赖失败（国际网络不可达），回退到国内网络重试 ...", "使用国内网络安装依赖 ..."), text)
        self.assertTrue(text.endswith(failure_report("安装依赖失败（退出码 2），请检查网络后重试").decode()), text)
        self.assertEqual(first.code, 1)
        self.assertEqual(self.app_runs(), [])
        self.assertFalse((install.data_dir / "venv" / "app.stamp").exists())

    def test_c_the_venv_step_rebuilds_each_leftover_with_uv(self):
        self.make_real_world()
        install = self.real_install()
        self.assertEqual(self.run_real(install, env=TEST_CA).code, 0)
        venv = install.data_dir / "venv"
        venv_win, _ = self.names(install)
        versioned = f"R:\\kestrova-shared\\python\\{KEY}"

        def home_gone(folder):
            cfg = folder / "pyvenv.cfg"
            cfg.write_bytes(cfg.read_bytes().replace(versioned.encode(), (versioned + "-gone").encode()))
        for name, spoil in (("files without pyvenv.cfg", leftovers.files_without_pyvenv_cfg),
                            ("no interpreter", leftovers.no_interpreter), ("home gone", home_gone)):
            with self.subTest(name):
                spoil(venv)
                self.world.records()
                run = self.run_real(install, env=TEST_CA)
                _, app_url = self.names(install)
                self.assertEqual(timings_blanked(run.text), PREFERENCE + tagged(VENV_BANNER) + venv_lines(venv_win)
                                 + tagged(f"Python 环境就绪: {venv_win}", DEPS_BANNER, "使用国际网络安装依赖 ...")
                                 + sync_lines(venv_win, prepared=False) + app_lines(venv_win, app_url) + tagged(DEPS_DONE))
                self.assertEqual(run.code, 0)
                self.assertEqual(len(self.app_runs()), 1)
                self.assertIn(f"home = {versioned}\n", (venv / "pyvenv.cfg").read_text())


if __name__ == "__main__":
    unittest.main()
