"""A launcher built for another application: InkwellE2E.exe is the whole-run
launcher compiled with the identifier inkwell, the display name
"Inkwell 墨水" and the module inkwell_app. Every name it prints, creates or
passes on must be that application's, and nothing of the default one."""
import unittest

from harness import App, BUILD_DIR, QUORREL, failure_report
from pe_version import version_strings
from scenario import (DIRECT_BASE, E2E_EXE, NO_CONFIG, PROXY1_BASE, PROXY2_BASE, PY_INSTALL, ScenarioTest, e2e_install,
                      hs, tagged)

INKWELL = App("inkwell", "Inkwell 墨水", "inkwell_app")
INKWELL_EXE = BUILD_DIR / "tests" / "InkwellE2E.exe"
MANAGED = "N:\\kestrova-shared\\python\\cpython-3.13.5-windows-x86_64-none"


def own(*messages):
    return tagged(*messages, app=INKWELL)


class OwnApplicationTest(ScenarioTest):
    DRIVE = "n"

    def install(self):
        return e2e_install(self.drive, name="墨水 Inkwell", exe=INKWELL_EXE, app=INKWELL)

    def test_first_start_from_an_empty_folder_then_quiet_starts(self):
        world = self.make_world(international=True, domestic=False)
        install = self.install()
        inst = install.exe_win.rsplit("\\", 1)[0]
        venv = f"{inst}\\.kestrova\\inkwell\\venv"
        app_dir = f"{inst}\\apps\\inkwell"

        first = world.run(install, env={"KESTROVA_STANDIN_EXIT": "5"})
        self.assertEqual(first.stderr.decode(), own(
            "网络偏好: 国际（自动探测（仅国际可达））",
            "首次运行（国际网络优先），正在下载 uv 0.11.28 ...",
            f"  镜像: {DIRECT_BASE}",
            "uv 就绪: N:\\kestrova-shared\\uv\\0.11.28\\uv.exe",
            "正在安装 Python 3.13（首次约 1~3 分钟，取决于网络）...",
            "使用国际网络下载安装 Python 3.13 ...",
            "创建 Python 环境（venv）...",
            f"Python 环境就绪: {venv}",
            "正在安装依赖（首次运行或 app 源码变化）...",
            "使用国际网络安装依赖 ...",
            "依赖安装完成"))
        self.assertEqual(first.code, 5)
        records = world.records()
        self.assertEqual([r["args"] for r in records if r["program"] == "uv"], [
            PY_INSTALL,
            ["venv", "--clear", "--force", "--python", MANAGED + "\\python.exe", venv, NO_CONFIG],
            # The sample ships requirements.lock.
            ["pip", "sync", "--python", venv + "\\Scripts\\python.exe", "--require-hashes",
             app_dir + "\\requirements.lock", NO_CONFIG],
            ["pip", "install", "--python", venv + "\\Scripts\\python.exe", "--no-deps", app_dir, NO_CONFIG],
        ])
        self.assertEqual([(r["exe"], r["args"], r["KESTROVA_APP_VERSION"], r["__PYVENV_LAUNCHER__"])
                          for r in records if r["program"] == "python"],
                         [(MANAGED + "\\pythonw.exe", ["-m", "inkwell_app", "gui"], "2.3.0",
                           venv + "\\Scripts\\pythonw.exe")])
        # Its own folders only: nothing named after the default application.
        self.assertEqual(sorted(p.name for p in install.path.iterdir()), [".kestrova", "Inkwell 墨水.exe", "apps"])
        self.assertEqual([p.name for p in (install.path / ".kestrova").iterdir()], ["inkwell"])
        self.assertEqual((install.data_dir / "net.edition").read_bytes(), b"en\n")
        stamp = (install.data_dir / "venv" / "app.stamp").read_bytes().decode()
        self.assertEqual(stamp.split("\n")[0], "\\\\?\\" + app_dir)

        cases = [
            ("windowed", [], MANAGED + "\\pythonw.exe", ["-m", "inkwell_app", "gui"]),
            ("console", ["note", "a b"], venv + "\\Scripts\\python.exe", ["-m", "inkwell_app", "note", "a b"]),
        ]
        for name, args, exe, child_args in cases:
            with self.subTest(name):
                quiet = world.run(install, args=args)
                self.assertEqual(quiet.stderr.decode(), own("网络偏好: 国际（自动探测缓存 net.edition）"))
                self.assertEqual(quiet.code, 0)
                self.assertEqual([(r["program"], r["exe"], r["args"]) for r in world.records()],
                                 [("python", exe, child_args)])
        self.assertEqual((install.data_dir / "venv" / "app.stamp").read_bytes().decode(), stamp)
        self.assertEqual(world.downloads(), 1)

    def test_the_failure_report_names_its_own_data_directory(self):
        world = self.make_world(international=False, domestic=True)
        for server in world.servers.values():
            server.behaviour = hs.status(404, b"Not Found")
        install = self.install()
        result = world.run(install)
        expected = own("网络偏好: 国内（自动探测（仅国内可达））")
        for base in (PROXY1_BASE, PROXY2_BASE, DIRECT_BASE):
            chain = f"镜像 {base} 下载失败: HTTP 404 Not Found"
            expected += own("首次运行（国内网络优先），正在下载 uv 0.11.28 ...", f"  镜像: {base}",
                            f"  该镜像失败，尝试下一个: {chain}")
        self.assertEqual(result.stderr, expected.encode() + failure_report(chain, app=INKWELL))
        self.assertIn(".kestrova\\inkwell 目录后重试。".encode(), result.stderr)
        self.assertEqual(result.code, 1)
        self.assertEqual([p.name for p in (install.path / ".kestrova").iterdir()], ["inkwell"])
        self.assertEqual(world.records(), [])

    def test_the_version_resource_carries_the_display_name(self):
        for exe, app in ((INKWELL_EXE, INKWELL), (E2E_EXE, QUORREL)):
            with self.subTest(app.name):
                strings = version_strings(exe)
                self.assertEqual({k: strings.get(k) for k in
                                  ("FileDescription", "InternalName", "OriginalFilename", "ProductName")},
                                 {"FileDescription": f"{app.name} launcher", "InternalName": app.name,
                                  "OriginalFilename": f"{app.name}.exe", "ProductName": app.name})


if __name__ == "__main__":
    unittest.main()
