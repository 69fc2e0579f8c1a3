"""The whole first and second start, from an empty install folder to the
application's exit code, on loopback stand-ins for every outside party."""
import unittest

from harness import failure_report
from scenario import (CN_INDEX, CN_PY_MIRROR, DEPS_BANNER, DEPS_DONE, DIRECT_BASE, EN_INDEX, EN_PY_MIRROR,
                      PROXY1_BASE, PROXY2_BASE, PY_BANNER, VENV_BANNER, ScenarioTest, download_lines, e2e_install,
                      tagged)
from scenario import NO_CONFIG, PY_INSTALL, hs


def deep_folder_name(units):
    """Nested folders `units` UTF-16 units long, separators included, with
    Chinese and spaces in every name."""
    parts = []
    while len("\\".join(parts)) < units:
        parts.append(f"第{len(parts) + 1}层 长路径目录")
    name = "\\".join(parts)[:units]
    if name.endswith((" ", "\\")):
        name = name[:-1] + "x"
    return name.replace("\\", "/")


class FullRunTest(ScenarioTest):
    DRIVE = "p"

    def paths(self, install):
        d = self.DRIVE.upper()
        inst = install.exe_win.rsplit("\\", 1)[0]
        return {
            "python_dir": f"{d}:\\kestrova-shared\\python",
            "cache": f"{d}:\\UV_CACHE",
            "managed": f"{d}:\\kestrova-shared\\python\\cpython-3.13.5-windows-x86_64-none",
            "venv": f"{inst}\\.kestrova\\quorrel\\venv",
            # uv gets the plain form; the stamp keeps the canonical text.
            "app": f"{inst}\\apps\\quorrel",
            "stamp_app": f"\\\\?\\{inst}\\apps\\quorrel",
        }

    def assert_uv_records(self, records, expected):
        """expected: (args, index, mirror) per uv call, in order."""
        uv = [r for r in records if r["program"] == "uv"]
        self.assertEqual([(r["args"], r["UV_DEFAULT_INDEX"], r["UV_PYTHON_INSTALL_MIRROR"]) for r in uv],
                         expected)
        p = None
        for r in uv:
            p = p or r
            self.assertEqual((r["UV_PYTHON_INSTALL_DIR"], r["UV_CACHE_DIR"]),
                             (p["UV_PYTHON_INSTALL_DIR"], p["UV_CACHE_DIR"]))

    def first_start_calls(self, p, python_attempts, primary):
        index, mirror = (CN_INDEX, CN_PY_MIRROR) if primary == "cn" else (EN_INDEX, EN_PY_MIRROR)
        venv_python = p["venv"] + "\\Scripts\\python.exe"
        return python_attempts + [
            (["venv", "--clear", "--force", "--python", p["managed"] + "\\python.exe", p["venv"], NO_CONFIG], index, mirror),
            (["pip", "install", "--python", venv_python, p["app"], NO_CONFIG], index, mirror),
        ]

    def test_first_start_reaching_only_the_international_network_then_a_quiet_second_start(self):
        self.first_then_quiet_second_start(e2e_install(self.drive))

    def test_first_and_second_start_from_a_folder_deeper_than_the_classic_limit(self):
        # The exe stays under MAX_PATH; its data directory, venv and stamp do not.
        install = e2e_install(self.drive, name=deep_folder_name(235 - len("P:\\")))
        inst = install.exe_win.rsplit("\\", 1)[0]
        self.assertEqual(len(inst), 235)
        self.assertLess(len(install.exe_win), 260)
        self.assertGreater(len(inst + "\\.kestrova\\quorrel\\venv\\Scripts\\python.exe"), 260)
        self.first_then_quiet_second_start(install)

    def first_then_quiet_second_start(self, install):
        world = self.make_world(international=True, domestic=False)
        p = self.paths(install)
        first = world.run(install, env={"KESTROVA_STANDIN_EXIT": "7"})
        expected = (tagged("网络偏好: 国际（自动探测（仅国际可达））")
                    + download_lines("国际", [(DIRECT_BASE, None)], "P")
                    + tagged(PY_BANNER, "使用国际网络下载安装 Python 3.13 ...", VENV_BANNER,
                             f"Python 环境就绪: {p['venv']}", DEPS_BANNER, "使用国际网络安装依赖 ...", DEPS_DONE))
        self.assertEqual(first.text, expected)
        self.assertEqual(first.code, 7)
        records = world.records()
        self.assert_uv_records(records, self.first_start_calls(
            p, [(PY_INSTALL, EN_INDEX, EN_PY_MIRROR)], "en"))
        self.assertEqual(records[0]["UV_PYTHON_INSTALL_DIR"], p["python_dir"])
        self.assertEqual(records[0]["UV_CACHE_DIR"], p["cache"])
        app = [r for r in records if r["program"] == "python"]
        self.assertEqual(len(app), 1)
        self.assertEqual(app[0]["exe"], p["managed"] + "\\pythonw.exe")
        self.assertEqual(app[0]["args"], ["-m", "quorrel_app", "gui"])
        self.assertEqual(app[0]["__PYVENV_LAUNCHER__"], p["venv"] + "\\Scripts\\pythonw.exe")
        self.assertEqual(app[0]["KESTROVA_APP_VERSION"], "0.1.0")
        # Files on disk: the cache, the stamp, uv.exe complete, no scratch.
        self.assertEqual((install.data_dir / "net.edition").read_bytes(), b"en\n")
        stamp = (install.data_dir / "venv" / "app.stamp").read_bytes().decode()
        self.assertEqual(stamp.split("\n")[0], p["stamp_app"])
        self.assertRegex(stamp.split("\n")[1], r"\A[0-9a-f]{16}\Z")
        uv_dir = self.drive.root / "kestrova-shared" / "uv" / "0.11.28"
        self.assertEqual(sorted(f.name for f in uv_dir.iterdir()), ["uv.exe"])
        self.assertEqual(world.downloads(), 1)

        second = world.run(install, env={"KESTROVA_STANDIN_EXIT": "0"})
        self.assertEqual(second.text, tagged("网络偏好: 国际（自动探测缓存 net.edition）"))
        self.assertEqual(second.code, 0)
        records = world.records()
        self.assertEqual([r["program"] for r in records], ["python"])
        self.assertEqual(world.downloads(), 1)
        self.assertEqual((install.data_dir / "venv" / "app.stamp").read_bytes().decode(), stamp)

    def test_a_changed_source_file_installs_once_then_quiet_again(self):
        world = self.make_world(international=True)
        install = e2e_install(self.drive)
        world.run(install, env={"KESTROVA_NET": "en"})
        world.records()
        source = install.path / "apps" / "quorrel" / "quorrel_app" / "__init__.py"
        source.write_bytes(source.read_bytes() + b"# changed\n")
        changed = world.run(install, env={"KESTROVA_NET": "en"})
        self.assertEqual(changed.text, tagged("网络偏好: 国际（环境变量 KESTROVA_NET）", DEPS_BANNER,
                                              "使用国际网络安装依赖 ...", DEPS_DONE))
        self.assertEqual([r["args"][0] for r in world.records()], ["pip", "-m"])
        quiet = world.run(install, env={"KESTROVA_NET": "en"})
        self.assertEqual(quiet.text, tagged("网络偏好: 国际（环境变量 KESTROVA_NET）"))
        self.assertEqual([r["program"] for r in world.records()], ["python"])

    def test_domestic_python_install_falls_back_and_later_steps_start_domestic_again(self):
        world = self.make_world(international=False, domestic=False)
        install = e2e_install(self.drive)
        p = self.paths(install)
        result = world.run(install, env={"KESTROVA_NET": "CN", "KESTROVA_STANDIN_FAIL": "python@127.0.0.3:9"})
        expected = (tagged("网络偏好: 国内（环境变量 KESTROVA_NET）")
                    + download_lines("国内", [(PROXY1_BASE, None)], "P")
                    + tagged(PY_BANNER, "使用国内网络下载安装 Python 3.13 ...")
                    + "uv stand-in: scripted failure\n"
                    + tagged("下载安装 Python 3.13失败（国内网络不可达），回退到国际网络重试 ...",
                             "使用国际网络下载安装 Python 3.13 ...", VENV_BANNER, f"Python 环境就绪: {p['venv']}",
                             DEPS_BANNER, "使用国内网络安装依赖 ...", DEPS_DONE))
        self.assertEqual(result.text, expected)
        self.assertEqual(result.code, 0)
        self.assert_uv_records(world.records(), self.first_start_calls(p, [
            (PY_INSTALL, CN_INDEX, CN_PY_MIRROR),
            (PY_INSTALL, EN_INDEX, EN_PY_MIRROR),
        ], "cn"))
        self.assertFalse((install.data_dir / "net.edition").exists())

    def test_every_download_base_failing_ends_with_the_report(self):
        world = self.make_world(international=False, domestic=True, archive=b"<html>not here</html>")
        for server in world.servers.values():
            server.behaviour = hs.status(404, b"Not Found")
        install = e2e_install(self.drive)
        result = world.run(install)
        chains = [f"镜像 {b} 下载失败: HTTP 404 Not Found" for b in (PROXY1_BASE, PROXY2_BASE, DIRECT_BASE)]
        expected = (tagged("网络偏好: 国内（自动探测（仅国内可达））")
                    + download_lines("国内", list(zip((PROXY1_BASE, PROXY2_BASE, DIRECT_BASE), chains)), "P")).encode()
        self.assertEqual(result.stderr, expected + failure_report(chains[-1]))
        self.assertEqual(result.code, 1)
        uv_dir = self.drive.root / "kestrova-shared" / "uv" / "0.11.28"
        self.assertEqual(list(uv_dir.iterdir()), [])
        self.assertEqual(world.records(), [])
        self.assertEqual((install.data_dir / "net.edition").read_bytes(), b"cn\n")

    def test_each_setting_decides_the_edition_of_a_full_run(self):
        proxy = hs.ConnectProxy(47460)
        try:
            cases = [
                ("variable", {"KESTROVA_NET": " en "}, None, "国际（环境变量 KESTROVA_NET）", EN_INDEX),
                ("config file", {}, b'\xef\xbb\xbfnet = "EN"  # chosen\r\n', "国际（配置文件 kestrova.config.toml）",
                 EN_INDEX),
                ("proxy variable", {"HTTPS_PROXY": "http://127.0.0.1:47460"}, None,
                 "国内（检测到 HTTP 代理，默认国内（运行期仍可回退））", CN_INDEX),
            ]
            for name, env, config, preference, index in cases:
                with self.subTest(name):
                    self.drive.clear()
                    world = self.make_world(international=False, domestic=False)
                    install = e2e_install(self.drive)
                    if config:
                        (install.path / "kestrova.config.toml").write_bytes(config)
                    result = world.run(install, env=env)
                    self.assertTrue(result.text.startswith(tagged("网络偏好: " + preference)), result.text)
                    self.assertEqual(result.code, 0, result.text)
                    self.assertEqual({r["UV_DEFAULT_INDEX"] for r in world.records() if r["program"] == "uv"},
                                     {index})
                    self.assertFalse((install.data_dir / "net.edition").exists())
            self.assertTrue(proxy.tunnels, "the download did not go through the proxy")
        finally:
            proxy.stop()

    def test_chinese_and_spaces_in_the_install_folder_and_the_profile(self):
        world = self.make_world(international=True)
        install = e2e_install(self.drive, name="测试 目录 Quorrel")
        local = self.drive.root / "用户 资料" / "AppData" / "Local"
        local.mkdir(parents=True)
        # A file where the root's shared folder would go: the profile's is next.
        (self.drive.root / "kestrova-shared").write_bytes(b"")
        local_win = self.drive.win(local)
        result = world.run_with_parent(install, {"LOCALAPPDATA": local_win}, args=["--版本", "a b"])
        inst = install.exe_win.rsplit("\\", 1)[0]
        shared = local_win + "\\kestrova-shared"
        self.assertEqual(result.full_code, 0, result.text)
        self.assertIn(tagged(f"uv 就绪: {shared}\\uv\\0.11.28\\uv.exe"), result.text)
        self.assertIn(tagged(f"Python 环境就绪: {inst}\\.kestrova\\quorrel\\venv"), result.text)
        records = world.records()
        self.assertEqual(records[0]["UV_PYTHON_INSTALL_DIR"], shared + "\\python")
        app = [r for r in records if r["program"] == "python"][0]
        self.assertEqual(app["args"], ["-m", "quorrel_app", "--版本", "a b"])
        self.assertEqual(app["exe"], f"{inst}\\.kestrova\\quorrel\\venv\\Scripts\\python.exe")
        stamp = (install.data_dir / "venv" / "app.stamp").read_bytes().decode("utf-8")
        self.assertEqual(stamp.split("\n")[0], f"\\\\?\\{inst}\\apps\\quorrel")


if __name__ == "__main__":
    unittest.main()
