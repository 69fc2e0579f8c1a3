"""From the preference line to the application's exit code, with uv.exe
pre-placed as the stand-in (so step 6 needs no network) and KESTROVA_NET=cn
(no probe). The stand-ins record every command and launch in a log."""
import re
import shutil
import unittest

from harness import Drive, InstallDir, failure_report
from scenario import NO_CONFIG, PY_INSTALL, STANDINS, World, tagged

PREFERENCE = tagged("网络偏好: 国内（环境变量 KESTROVA_NET）")
CN_INDEX, EN_INDEX = "https://127.0.0.3/pypi/simple/", "https://127.0.0.2/simple"
CN_MIRROR = ("https://localhost:47444/https://localhost:47443"
             "/astral-sh/python-build-standalone/releases/download")
EN_MIRROR = "https://localhost:47443/astral-sh/python-build-standalone/releases/download"
MANAGED = "cpython-3.13.5-windows-x86_64-none"


class Launch:
    """One install folder on drive L with the uv stand-in in the shared place."""

    def __init__(self, add_cleanup, uv_source=STANDINS / "uv.exe"):
        self.drive = Drive("l")
        self.drive.clear()
        self.world = World(self.drive.root / "work", international=False, bases=())
        add_cleanup(self.world.close)
        self.install = InstallDir(self.drive)
        self.shared = self.drive.root / "kestrova-shared"
        uv_dir = self.shared / "uv" / "0.11.28"
        uv_dir.mkdir(parents=True)
        shutil.copy(uv_source, uv_dir / "uv.exe")
        self.env = {"KESTROVA_NET": "cn"}

    def win(self, path):
        return self.drive.win(path)

    def run(self, args=(), **env):
        return self.world.run(self.install, args, env={**self.env, **env})

    def run_with_parent(self, variables, args=(), **env):
        return self.world.run_with_parent(self.install, variables, args, env={**self.env, **env})

    @property
    def venv(self):
        return self.install.data_dir / "venv"

    def first_start_lines(self, install_lines=None):
        venv = self.win(self.venv)
        install_lines = install_lines or tagged("使用国内网络下载安装 Python 3.13 ...")
        return (PREFERENCE + tagged("正在安装 Python 3.13（首次约 1~3 分钟，取决于网络）...") + install_lines
                + tagged("创建 Python 环境（venv）...", f"Python 环境就绪: {venv}",
                         "正在安装依赖（首次运行或 app 源码变化）...", "使用国内网络安装依赖 ...", "依赖安装完成"))


def uv_env(index, mirror, launch):
    return {"UV_DEFAULT_INDEX": index, "UV_PYTHON_INSTALL_MIRROR": mirror,
            "UV_PYTHON_INSTALL_DIR": launch.win(launch.shared / "python"),
            "UV_CACHE_DIR": launch.win(launch.drive.root / "UV_CACHE")}


class FirstAndSecondStartTest(unittest.TestCase):
    def test_first_start_runs_everything_and_the_second_only_the_application(self):
        launch = Launch(self.addCleanup)
        result = launch.run(KESTROVA_STANDIN_EXIT="3")
        self.assertEqual(result.stderr.decode("utf-8"), launch.first_start_lines())
        self.assertEqual(result.code, 3)
        self.assertEqual(result.stdout, b"")

        records = launch.world.records()
        self.assertEqual([r["program"] for r in records], ["uv", "uv", "uv", "python"])
        install, venv, pip, app = records
        managed = launch.win(launch.shared / "python" / MANAGED)
        venv_dir = launch.win(launch.venv)
        cn = uv_env(CN_INDEX, CN_MIRROR, launch)
        self.assertEqual(install, {"program": "uv", "args": PY_INSTALL, **cn})
        self.assertEqual(venv, {"program": "uv", "args": ["venv", "--clear", "--force", "--python",
                                                          managed + "\\python.exe", venv_dir, NO_CONFIG], **cn})
        self.assertEqual(pip["args"][:4], ["pip", "install", "--python", venv_dir + "\\Scripts\\python.exe"])
        # uv gets the plain form of the canonical folder that the stamp records.
        app_dir = launch.win(launch.install.path / "apps" / "quorrel")
        self.assertEqual(pip["args"][4:], [app_dir, NO_CONFIG])
        self.assertEqual({k: v for k, v in pip.items() if k.startswith("UV_")}, cn)
        # Windowed: the managed pythonw.exe with the venv named, streams on the null device.
        self.assertEqual(app, {
            "program": "python", "exe": managed + "\\pythonw.exe", "args": ["-m", "quorrel_app", "gui"],
            "KESTROVA_APP_VERSION": "0.1.0", "__PYVENV_LAUNCHER__": venv_dir + "\\Scripts\\pythonw.exe",
            "console_window": False, "stdin": "char", "stdout": "char", "stderr": "char"})

        stamp = (launch.venv / "app.stamp").read_bytes()
        self.assertRegex(stamp, rb"\A[^\n]+\n[0-9a-f]{16}\Z")
        self.assertEqual(stamp.split(b"\n")[0].decode("utf-8"), "\\\\?\\" + app_dir)

        second = launch.run(KESTROVA_STANDIN_EXIT="0")
        self.assertEqual(second.stderr.decode("utf-8"), PREFERENCE)
        self.assertEqual(second.code, 0)
        self.assertEqual([r["program"] for r in launch.world.records()], ["python"])
        self.assertEqual((launch.venv / "app.stamp").read_bytes(), stamp)

        # A changed source installs again, and only that.
        (launch.install.path / "apps" / "quorrel" / "quorrel_app" / "extra.py").write_bytes(b"")
        third = launch.run()
        self.assertEqual(third.stderr.decode("utf-8"), PREFERENCE + tagged(
            "正在安装依赖（首次运行或 app 源码变化）...", "使用国内网络安装依赖 ...", "依赖安装完成"))
        self.assertEqual([r["args"][0] for r in launch.world.records()], ["pip", "-m"])
        self.assertNotEqual((launch.venv / "app.stamp").read_bytes(), stamp)


class FallbackTest(unittest.TestCase):
    def test_domestic_fails_with_2_then_international_succeeds(self):
        launch = Launch(self.addCleanup)
        result = launch.run(KESTROVA_STANDIN_FAIL="python@127.0.0.3:2")
        self.assertEqual(result.code, 0)
        self.assertEqual(result.stderr.decode("utf-8"), launch.first_start_lines(
            tagged("使用国内网络下载安装 Python 3.13 ...") + "uv stand-in: scripted failure\n"
            + tagged("下载安装 Python 3.13失败（国内网络不可达），回退到国际网络重试 ...",
                     "使用国际网络下载安装 Python 3.13 ...")))
        records = launch.world.records()
        self.assertEqual({k: v for k, v in records[0].items() if k.startswith("UV_")},
                         uv_env(CN_INDEX, CN_MIRROR, launch))
        self.assertEqual({k: v for k, v in records[1].items() if k.startswith("UV_")},
                         uv_env(EN_INDEX, EN_MIRROR, launch))
        # Later steps start with the primary edition again.
        self.assertEqual([r.get("UV_DEFAULT_INDEX") for r in records[2:4]], [CN_INDEX, CN_INDEX])

    def test_both_editions_fail_with_1(self):
        launch = Launch(self.addCleanup)
        result = launch.run(KESTROVA_STANDIN_FAIL="pip@127.0.0.:1")
        self.assertEqual(result.code, 1)
        text = result.stderr.decode("utf-8")
        self.assertTrue(text.endswith(
            "uv stand-in: scripted failure\n" + tagged("安装依赖失败（国内网络不可达），回退到国际网络重试 ...",
                                                      "使用国际网络安装依赖 ...")
            + "uv stand-in: scripted failure\n"
            + failure_report("安装依赖失败（退出码 1），请检查网络后重试").decode("utf-8")), text)
        self.assertFalse((launch.venv / "app.stamp").exists())
        pips = [r for r in launch.world.records() if r["args"][0] == "pip"]
        self.assertEqual([r["UV_DEFAULT_INDEX"] for r in pips], [CN_INDEX, EN_INDEX])

    def test_forced_en_falls_back_to_domestic(self):
        launch = Launch(self.addCleanup)
        result = launch.run(KESTROVA_NET="en", KESTROVA_STANDIN_FAIL="python@127.0.0.2:5")
        self.assertEqual(result.code, 0)
        self.assertIn(tagged("使用国际网络下载安装 Python 3.13 ...") + "uv stand-in: scripted failure\n"
                      + tagged("下载安装 Python 3.13失败（国际网络不可达），回退到国内网络重试 ...",
                               "使用国内网络下载安装 Python 3.13 ..."), result.stderr.decode("utf-8"))

    def test_a_uv_that_cannot_start_gets_no_fallback(self):
        launch = Launch(self.addCleanup, uv_source=garbage_uv(self))
        result = launch.run()
        self.assertEqual(result.code, 1)
        text = result.stderr.decode("utf-8")
        head = PREFERENCE + tagged("正在安装 Python 3.13（首次约 1~3 分钟，取决于网络）...",
                                   "使用国内网络下载安装 Python 3.13 ...")
        report = failure_report("启动 下载安装 Python 3.13 失败: {os}").decode("utf-8")
        pattern = re.escape(head + report).replace(re.escape("{os}"), r"[^\n]+ \(os error 193\)")
        self.assertRegex(text, r"\A" + pattern + r"\Z")
        self.assertEqual(launch.world.records(), [])


def garbage_uv(test):
    """A file named uv.exe that is no program."""
    path = Drive("l").root.parent / "l-garbage-uv.exe"
    path.write_bytes(b"not a program\n")
    test.addCleanup(path.unlink, True)
    return path


class LaunchFormsTest(unittest.TestCase):
    """Real launches after one complete first start."""

    @classmethod
    def setUpClass(cls):
        cls.launch = Launch(cls.addClassCleanup)
        first = cls.launch.run()
        assert first.code == 0, first.text
        cls.launch.world.records()

    def app_record(self, args=(), reinstall=False, **env):
        result = self.launch.run(args, **env)
        records = self.launch.world.records()
        # VERSION is an application source: changing it reinstalls first.
        expected = ["uv", "python"] if reinstall else ["python"]
        self.assertEqual([r["program"] for r in records], expected, result.text)
        return result, records[-1]

    def test_arguments_arrive_unchanged_in_both_forms(self):
        tricky = ["a b", 'say "hi"', "back\\slash\\", "C:\\dir with space\\", "", "中文"]
        venv = self.launch.win(self.launch.venv)
        rows = [
            (["gui", *tricky], "pythonw", ["-m", "quorrel_app", "gui", *tricky]),
            (["GUI", *tricky], "venv", ["-m", "quorrel_app", "GUI", *tricky]),
            (["cli", "--flag"], "venv", ["-m", "quorrel_app", "cli", "--flag"]),
        ]
        for args, form, child_args in rows:
            with self.subTest(args=args):
                result, app = self.app_record(args)
                self.assertEqual(result.stderr.decode("utf-8"), PREFERENCE)
                self.assertEqual(app["args"], child_args)
                if form == "venv":
                    self.assertEqual(app["exe"], venv + "\\Scripts\\python.exe")
                    self.assertIsNone(app["__PYVENV_LAUNCHER__"])
                    self.assertEqual(app["stderr"], "disk")
                else:
                    self.assertTrue(app["exe"].endswith(MANAGED + "\\pythonw.exe"))

    def test_version_variable_only_when_version_has_text(self):
        version_file = self.launch.install.path / "apps" / "quorrel" / "VERSION"
        original = version_file.read_bytes()
        self.addCleanup(version_file.write_bytes, original)
        rows = [(b"1.2.0\n", None, "1.2.0"), (b" \r\n\t", None, None), (b" \n", "outer", "outer"),
                (b"\xff", None, None), (b"2.0", "outer", "2.0")]
        for content, outer, seen in rows:
            with self.subTest(content=content, outer=outer):
                version_file.write_bytes(content)
                env = {"KESTROVA_APP_VERSION": outer} if outer else {}
                _, app = self.app_record(reinstall=True, **env)
                self.assertEqual(app["KESTROVA_APP_VERSION"], seen)

    def test_full_exit_codes_come_back(self):
        for code in (3, 0xC0000005):
            with self.subTest(code=hex(code)):
                for args in ((), ("cli",)):
                    result = self.launch.run_with_parent({"KESTROVA_STANDIN_EXIT": str(code)}, args)
                    self.assertEqual(result.full_code, code, result.text)
                    self.assertEqual(result.code, code & 0xFF)
                    self.assertEqual(result.stderr.decode("utf-8"), PREFERENCE)
                    self.launch.world.records()

    def test_missing_pythonw_falls_back_to_the_console_form_silently(self):
        pythonw = self.launch.shared / "python" / MANAGED / "pythonw.exe"
        saved = pythonw.read_bytes()
        pythonw.unlink()
        self.addCleanup(pythonw.write_bytes, saved)
        result, app = self.app_record()
        self.assertEqual(result.stderr.decode("utf-8"), PREFERENCE)
        self.assertEqual(app["exe"], self.launch.win(self.launch.venv) + "\\Scripts\\python.exe")
        self.assertEqual(app["args"], ["-m", "quorrel_app", "gui"])


if __name__ == "__main__":
    unittest.main()
