"""An application that ships requirements.lock: each attempt of the
dependency step syncs exactly the locked files with their hashes, then
installs the application alone, both on the attempt's edition; the
console is the one of an application without a lock."""
import unittest

from harness import failure_report
from scenario import (CN_INDEX, DEPS_BANNER, DEPS_DONE, DIRECT_BASE, EN_INDEX, EN_PY_MIRROR, PY_BANNER, VENV_BANNER,
                      NO_CONFIG, ScenarioTest, download_lines, e2e_install, tagged)

HASH_A = "--hash=sha256:946d195a0d259cbba61165e88e65941f16e9b36ea6ddb97f00452bae8b1287d3"
HASH_B = "--hash=sha256:12f65c9b470abda6dc35cf8e63cc574b1c52b11df2c86030af0ac09b01b13ea9"
LOCK = ("# uv export --format requirements.txt --no-emit-project\r\n"
        f"idna==3.10 \\\r\n    {HASH_A} \\\r\n    {HASH_B}\r\n").encode()
CN = {"KESTROVA_NET": "cn"}
CN_PREFERENCE = tagged("网络偏好: 国内（环境变量 KESTROVA_NET）")
FALLBACK = "安装依赖失败（国内网络不可达），回退到国际网络重试 ..."
SCRIPTED = "uv stand-in: scripted failure\n"


class LockedDependenciesTest(ScenarioTest):
    DRIVE = "k"

    def locked_install(self):
        install = e2e_install(self.drive)
        (install.app_dir / "requirements.lock").write_bytes(LOCK)
        inst = install.exe_win.rsplit("\\", 1)[0]
        self.venv = f"{inst}\\.kestrova\\quorrel\\venv"
        app = f"{inst}\\apps\\quorrel"
        python = self.venv + "\\Scripts\\python.exe"
        self.sync = ["pip", "sync", "--python", python, "--require-hashes", app + "\\requirements.lock", NO_CONFIG]
        self.install = ["pip", "install", "--python", python, "--no-deps", app, NO_CONFIG]
        return install

    def uv_calls(self):
        """(args, index) of every uv call since the last look."""
        return [(r["args"], r["UV_DEFAULT_INDEX"]) for r in self.world.records() if r["program"] == "uv"]

    def stamp(self, install):
        path = install.data_dir / "venv" / "app.stamp"
        return path.read_bytes() if path.exists() else None

    def test_first_start_prints_the_bytes_of_one_without_a_lock_then_a_quiet_second_start(self):
        world = self.make_world(international=True, domestic=False)
        install = self.locked_install()
        first = world.run(install, env={"KESTROVA_STANDIN_EXIT": "7"})
        self.assertEqual(first.text, tagged("网络偏好: 国际（自动探测（仅国际可达））")
                         + download_lines("国际", [(DIRECT_BASE, None)], "K")
                         + tagged(PY_BANNER, "使用国际网络下载安装 Python 3.13 ...", VENV_BANNER,
                                  f"Python 环境就绪: {self.venv}", DEPS_BANNER, "使用国际网络安装依赖 ...", DEPS_DONE))
        self.assertEqual(first.code, 7)
        records = world.records()
        uv = [r for r in records if r["program"] == "uv"]
        self.assertEqual([r["args"] for r in uv[2:]], [self.sync, self.install])
        self.assertEqual({(r["UV_DEFAULT_INDEX"], r["UV_PYTHON_INSTALL_MIRROR"]) for r in uv},
                         {(EN_INDEX, EN_PY_MIRROR)})
        self.assertEqual([r["program"] for r in records[len(uv):]], ["python"])
        stamp = self.stamp(install)
        self.assertIsNotNone(stamp)

        second = world.run(install)
        self.assertEqual((second.code, second.text), (0, tagged("网络偏好: 国际（自动探测缓存 net.edition）")))
        self.assertEqual([r["program"] for r in world.records()], ["python"])
        self.assertEqual(self.stamp(install), stamp)

    def test_a_changed_lock_alone_installs_again_and_each_failure_runs_both_commands_again(self):
        world = self.make_world(international=False, domestic=False)
        install = self.locked_install()
        self.assertEqual(world.run(install, env=CN).code, 0)
        world.records()
        lock = install.app_dir / "requirements.lock"
        ok = tagged(DEPS_DONE)
        cases = [
            # name, scripted failures, console after the banner and first attempt line, uv calls, exit code
            ("nothing fails", "", ok, [(self.sync, CN_INDEX), (self.install, CN_INDEX)], 0),
            ("the domestic sync fails, as on an altered file", "pip sync@127.0.0.3:1",
             SCRIPTED + tagged(FALLBACK, "使用国际网络安装依赖 ...") + ok,
             [(self.sync, CN_INDEX), (self.sync, EN_INDEX), (self.install, EN_INDEX)], 0),
            ("the domestic install of the application fails", "pip install@127.0.0.3:1",
             SCRIPTED + tagged(FALLBACK, "使用国际网络安装依赖 ...") + ok,
             [(self.sync, CN_INDEX), (self.install, CN_INDEX), (self.sync, EN_INDEX), (self.install, EN_INDEX)], 0),
            ("both sets fail", "pip sync@127.0.0.:1",
             SCRIPTED + tagged(FALLBACK, "使用国际网络安装依赖 ...") + SCRIPTED
             + failure_report("安装依赖失败（退出码 1），请检查网络后重试").decode(),
             [(self.sync, CN_INDEX), (self.sync, EN_INDEX)], 1),
            ("the next start tries again", "", ok, [(self.sync, CN_INDEX), (self.install, CN_INDEX)], 0),
        ]
        for n, (name, failures, rest, calls, code) in enumerate(cases):
            with self.subTest(name):
                before = self.stamp(install)
                if name != "the next start tries again":
                    lock.write_bytes(LOCK.replace(b"idna==3.10", f"# change {n}\r\nidna==3.10".encode()))
                result = world.run(install, env=dict(CN, KESTROVA_STANDIN_FAIL=failures))
                self.assertEqual(result.text, CN_PREFERENCE + tagged(DEPS_BANNER, "使用国内网络安装依赖 ...") + rest)
                self.assertEqual(result.code, code)
                self.assertEqual(self.uv_calls(), calls)
                if code:
                    self.assertEqual(self.stamp(install), before)
                else:
                    self.assertNotEqual(self.stamp(install), before)
                    # Installed: the same lock again starts quietly.
                    quiet = world.run(install, env=CN)
                    self.assertEqual((quiet.code, quiet.text), (0, CN_PREFERENCE))
                    self.assertEqual(self.uv_calls(), [])


if __name__ == "__main__":
    unittest.main()
