"""First starts served from a bundle folder beside the apps folder, with no
network at all or with the network for what the bundle lacks. The release
sits in a folder whose name holds Chinese and a space, or a comma (which uv
would take as two --find-links locations)."""
import shutil
import unittest

from scenario import (CN_INDEX, CN_PY_MIRROR, DEPS_BANNER, DEPS_DONE, DIRECT_BASE, E2E_ARCHIVE, EN_INDEX,
                      EN_PY_MIRROR, NO_CONFIG, PY_BANNER, PY_INSTALL, VENV_BANNER, ScenarioTest, download_lines,
                      e2e_install, tagged)

RELEASE = "发布 目录"
# file:/// form of R:\发布 目录: 发 E5 8F 91, 布 E5 B8 83, 目 E7 9B AE, 录 E5 BD 95.
RELEASE_URL = "file:///R:/%E5%8F%91%E5%B8%83%20%E7%9B%AE%E5%BD%95"
COMMA_RELEASE, COMMA_RELEASE_URL = "Qinghe, Inc", "file:///R:/Qinghe%2C%20Inc"
PY_TAG = "20250612"
PY_ARCHIVE = "cpython-3.13.5+20250612-x86_64-pc-windows-msvc-install_only_stripped.tar.gz"
BUNDLE_PY_URL = RELEASE_URL + "/bundle/python"
PY_BUNDLED = "正在安装 Python 3.13（随附文件）..."
DEPS_BUNDLED = "使用随附文件安装依赖 ..."
UV_BUNDLED = "首次运行，使用随附的 uv 0.11.28"
NOTHING_REACHED = ("网络偏好: 国内（自动探测（均不可达，默认国内））",
                   "提示: 网络探测失败（阿里云 / PyPI 均不可达），默认尝试国内网络。\n"
                   "若仍无法安装，请设置环境变量 KESTROVA_NET=cn 或 KESTROVA_NET=en 强制指定。")
LOCK = ("idna==3.10 \\\n    --hash=sha256:946d195a0d259cbba61165e88e65941f16e9b36ea6ddb97f00452bae8b1287d3\n").encode()
ONLY_EN = "网络偏好: 国际（自动探测（仅国际可达））"


def fill_bundle(install, uv=True, python=True, wheels=True, uv_bytes=None, python_bytes=b"archive"):
    bundle = install.path / "bundle"
    bundle.mkdir()
    if uv:
        (bundle / "uv-x86_64-pc-windows-msvc.zip").write_bytes(uv_bytes or E2E_ARCHIVE.read_bytes())
    if python:
        (bundle / "python" / PY_TAG).mkdir(parents=True)
        (bundle / "python" / PY_TAG / PY_ARCHIVE).write_bytes(python_bytes)
    if wheels:
        (bundle / "wheels").mkdir()
        (bundle / "wheels" / "standin-wheels-complete").write_bytes(b"")
    return bundle


class BundleRunTest(ScenarioTest):
    DRIVE = "r"

    def setUp(self):
        super().setUp()
        self.use_release(RELEASE, RELEASE_URL)
        self.managed = "R:\\kestrova-shared\\python\\cpython-3.13.5-windows-x86_64-none\\python.exe"

    def use_release(self, name, url):
        """The release folder `name` on the drive, `url` its file:/// form."""
        self.install = e2e_install(self.drive, name=name)
        self.inst = self.install.exe_win.rsplit("\\", 1)[0]
        self.venv = f"{self.inst}\\.kestrova\\quorrel\\venv"
        self.venv_python = self.venv + "\\Scripts\\python.exe"
        self.app = f"{self.inst}\\apps\\quorrel"
        self.wheels = url + "/bundle/wheels"
        self.python_url = url + "/bundle/python"

    def uv_calls(self):
        return [(r["args"], r["UV_DEFAULT_INDEX"], r["UV_PYTHON_INSTALL_MIRROR"])
                for r in self.world.records() if r["program"] == "uv"]

    def venv_call(self, index=CN_INDEX, mirror=CN_PY_MIRROR):
        return (["venv", "--clear", "--force", "--python", self.managed, self.venv, NO_CONFIG], index, mirror)

    def pip(self, offline):
        flags = ["--offline", "--no-index", "--find-links", self.wheels] if offline else []
        return ["pip", "install", "--python", self.venv_python, *flags, self.app, NO_CONFIG]

    def locked(self):
        """The sync and the application's --no-deps install, both offline."""
        flags = ["--offline", "--no-index", "--find-links", self.wheels]
        return [["pip", "sync", "--python", self.venv_python, *flags, "--require-hashes",
                 self.app + "\\requirements.lock", NO_CONFIG],
                ["pip", "install", "--python", self.venv_python, *flags, "--no-deps", self.app, NO_CONFIG]]

    def venv_lines(self):
        return (VENV_BANNER, f"Python 环境就绪: {self.venv}")

    def uv_ready(self):
        return "uv 就绪: R:\\kestrova-shared\\uv\\0.11.28\\uv.exe"

    def test_full_bundle_and_a_lock_without_any_network_then_a_silent_second_start(self):
        (self.install.app_dir / "requirements.lock").write_bytes(LOCK)
        self.full_bundle_without_any_network(self.locked())

    def test_full_bundle_without_a_lock_without_any_network_then_a_silent_second_start(self):
        self.full_bundle_without_any_network([self.pip(offline=True)])

    def test_full_bundle_under_a_folder_with_a_comma_without_any_network(self):
        shutil.rmtree(self.install.path)
        self.use_release(COMMA_RELEASE, COMMA_RELEASE_URL)
        (self.install.app_dir / "requirements.lock").write_bytes(LOCK)
        self.full_bundle_without_any_network(self.locked())

    def full_bundle_without_any_network(self, dependency_commands):
        world = self.make_world(international=False, domestic=False, bases=())
        fill_bundle(self.install)
        first = world.run(self.install, env={"KESTROVA_STANDIN_EXIT": "7"})
        self.assertEqual(first.text, tagged(UV_BUNDLED, self.uv_ready(), PY_BUNDLED, *self.venv_lines(),
                                            DEPS_BANNER, DEPS_BUNDLED, DEPS_DONE))
        self.assertEqual(first.code, 7)
        self.assertEqual(self.uv_calls(), [
            (PY_INSTALL, CN_INDEX, self.python_url),
            self.venv_call(),
        ] + [(command, CN_INDEX, CN_PY_MIRROR) for command in dependency_commands])
        # Nothing decided the edition: no probe, so no cache file.
        self.assertFalse((self.install.data_dir / "net.edition").exists())
        uv_dir = self.drive.root / "kestrova-shared" / "uv" / "0.11.28"
        self.assertEqual(sorted(f.name for f in uv_dir.iterdir()), ["uv.exe"])
        self.assertEqual((uv_dir / "uv.exe").stat().st_size, self.standin_uv_size())
        # The bundle is read, never consumed.
        self.assertTrue((self.install.path / "bundle" / "uv-x86_64-pc-windows-msvc.zip").exists())

        second = world.run(self.install, env={"KESTROVA_STANDIN_EXIT": "0"})
        self.assertEqual(second.text, "")
        self.assertEqual(second.code, 0)
        self.assertEqual(self.uv_calls(), [])
        self.assertFalse((self.install.data_dir / "net.edition").exists())

    def standin_uv_size(self):
        import zipfile
        with zipfile.ZipFile(E2E_ARCHIVE) as z:
            return next(i.file_size for i in z.infolist() if i.filename.endswith("uv.exe"))

    def test_only_the_uv_archive_python_and_dependencies_from_the_network(self):
        world = self.make_world(international=True)
        fill_bundle(self.install, python=False, wheels=False)
        first = world.run(self.install)
        self.assertEqual(first.text, tagged(UV_BUNDLED, self.uv_ready(), PY_BANNER, ONLY_EN,
                                            "使用国际网络下载安装 Python 3.13 ...", *self.venv_lines(),
                                            DEPS_BANNER, "使用国际网络安装依赖 ...", DEPS_DONE))
        self.assertEqual(first.code, 0)
        self.assertEqual(self.uv_calls(), [
            (PY_INSTALL, EN_INDEX, EN_PY_MIRROR),
            self.venv_call(EN_INDEX, EN_PY_MIRROR),
            (self.pip(offline=False), EN_INDEX, EN_PY_MIRROR),
        ])
        self.assertEqual((self.install.data_dir / "net.edition").read_bytes(), b"en\n")
        self.assertEqual(world.downloads(), 0)

    def test_a_uv_archive_with_another_digest_is_ignored_and_uv_downloaded(self):
        world = self.make_world(international=True)
        fill_bundle(self.install, uv_bytes=b"PK\x05\x06" + b"\0" * 18)
        first = world.run(self.install)
        self.assertEqual(first.text,
                         f"警告: 随附的 uv 压缩包校验不符，已忽略: {self.inst}\\bundle\\uv-x86_64-pc-windows-msvc.zip\n"
                         + tagged(ONLY_EN) + download_lines("国际", [(DIRECT_BASE, None)], "R")
                         + tagged(PY_BUNDLED, *self.venv_lines(), DEPS_BANNER, DEPS_BUNDLED, DEPS_DONE))
        self.assertEqual(first.code, 0)
        self.assertEqual(world.downloads(), 1)
        self.assertEqual(self.uv_calls(), [
            (PY_INSTALL, EN_INDEX, BUNDLE_PY_URL),
            self.venv_call(EN_INDEX, EN_PY_MIRROR),
            (self.pip(offline=True), EN_INDEX, EN_PY_MIRROR),
        ])
        uv_dir = self.drive.root / "kestrova-shared" / "uv" / "0.11.28"
        self.assertEqual(sorted(f.name for f in uv_dir.iterdir()), ["uv.exe"])

    def test_a_missing_wheel_fails_offline_then_the_network_with_its_fallback(self):
        world = self.make_world(international=True)
        bundle = fill_bundle(self.install)
        (bundle / "wheels" / "standin-wheels-complete").unlink()
        first = world.run(self.install, env={"KESTROVA_STANDIN_FAIL": "pip@127.0.0.2:1"})
        self.assertEqual(first.text, tagged(UV_BUNDLED, self.uv_ready(), PY_BUNDLED, *self.venv_lines(),
                                            DEPS_BANNER, DEPS_BUNDLED)
                         + "uv stand-in: a wheel is missing from the offline folder\n"
                         + tagged("安装依赖失败（随附文件），改用网络 ...", ONLY_EN, "使用国际网络安装依赖 ...")
                         + "uv stand-in: scripted failure\n"
                         + tagged("安装依赖失败（国际网络不可达），回退到国内网络重试 ...", "使用国内网络安装依赖 ...",
                                  DEPS_DONE))
        self.assertEqual(first.code, 0)
        self.assertEqual(self.uv_calls(), [
            (PY_INSTALL, CN_INDEX, BUNDLE_PY_URL),
            self.venv_call(),
            (self.pip(offline=True), CN_INDEX, CN_PY_MIRROR),
            (self.pip(offline=False), EN_INDEX, EN_PY_MIRROR),
            (self.pip(offline=False), CN_INDEX, CN_PY_MIRROR),
        ])

    def test_a_python_archive_the_installer_rejects_then_the_network(self):
        world = self.make_world(international=False, domestic=False, bases=())
        fill_bundle(self.install, python_bytes=b"BAD archive")
        first = world.run(self.install)
        self.assertEqual(first.text, tagged(UV_BUNDLED, self.uv_ready(), PY_BUNDLED)
                         + "uv stand-in: no usable Python archive in the mirror folder\n"
                         + tagged("安装 Python 3.13失败（随附文件），改用网络 ...", *NOTHING_REACHED,
                                  "使用国内网络下载安装 Python 3.13 ...", *self.venv_lines(),
                                  DEPS_BANNER, DEPS_BUNDLED, DEPS_DONE))
        self.assertEqual(first.code, 0)
        self.assertEqual(self.uv_calls(), [
            (PY_INSTALL, CN_INDEX, BUNDLE_PY_URL),
            (PY_INSTALL, CN_INDEX, CN_PY_MIRROR),
            self.venv_call(),
            (self.pip(offline=True), CN_INDEX, CN_PY_MIRROR),
        ])
        self.assertFalse((self.install.data_dir / "net.edition").exists())


if __name__ == "__main__":
    unittest.main()
