"""A launcher in a folder it cannot write (Program Files for a standard user):
its data goes to a folder of its own under LOCALAPPDATA, said once.

The install folder is made read-only by a bind mount inside the sandbox's
private mount namespace: Wine then refuses to create anything in it with
error 5, as Windows does for a standard user.
"""
import subprocess
import unittest

from harness import failure_report
from scenario import (DEPS_BANNER, DEPS_DONE, DIRECT_BASE, NO_CONFIG, PROXY1_BASE, PROXY2_BASE, PY_BANNER, VENV_BANNER,
                      ScenarioTest, download_lines, e2e_install, tagged)
from scenario import hs

INSTALL_NAME = "只读 安装"


def fnv1a64_utf16(text):
    value = 0xcbf29ce484222325
    for byte in text.encode("utf-16-le"):
        value = ((value ^ byte) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return f"{value:016x}"


class UnwritableInstallTest(ScenarioTest):
    DRIVE = "o"

    def read_only(self, path):
        path.mkdir(parents=True, exist_ok=True)
        subprocess.run(["mount", "--bind", str(path), str(path)], check=True)
        self.addCleanup(subprocess.run, ["umount", str(path)], check=True)
        subprocess.run(["mount", "-o", "remount,bind,ro", str(path), str(path)], check=True)

    def setUp(self):
        super().setUp()
        self.install = e2e_install(self.drive, name=INSTALL_NAME)
        self.read_only(self.install.path)
        self.inst = self.install.exe_win.rsplit("\\", 1)[0]
        local = self.drive.root / "用户 资料" / "Local"
        local.mkdir(parents=True)
        self.local_win = self.drive.win(local)
        self.fallback_win = f"{self.local_win}\\Kestrova\\quorrel-{fnv1a64_utf16(self.inst.upper())[:8]}"
        self.fallback = local / "Kestrova" / self.fallback_win.rsplit("\\", 1)[1]

    def run_launcher(self, world, local=None, env=None):
        result = world.run_with_parent(self.install, {"LOCALAPPDATA": self.local_win if local is None else local},
                                       env=env)
        self.assertEqual(result.code & 0xFF, result.full_code & 0xFF)
        return result

    def test_first_start_moves_the_data_and_says_so_then_a_quiet_second_start(self):
        world = self.make_world(international=True, domestic=False)
        venv = self.fallback_win + "\\venv"
        first = self.run_launcher(world, env={"KESTROVA_STANDIN_EXIT": "7"})
        expected = (f"提示：exe 所在目录不可写入，数据目录改用 {self.fallback_win}\n"
                    + tagged("网络偏好: 国际（自动探测（仅国际可达））")
                    + download_lines("国际", [(DIRECT_BASE, None)], "O")
                    + tagged(PY_BANNER, "使用国际网络下载安装 Python 3.13 ...", VENV_BANNER,
                             f"Python 环境就绪: {venv}", DEPS_BANNER, "使用国际网络安装依赖 ...", DEPS_DONE))
        self.assertEqual(first.stderr, expected.encode())
        self.assertEqual(first.full_code, 7)
        uv = [r for r in world.records() if r["program"] == "uv"]
        self.assertEqual(uv[-2]["args"][-2:], [venv, NO_CONFIG])
        self.assertEqual(uv[-1]["args"], ["pip", "install", "--python", venv + "\\Scripts\\python.exe",
                                         self.inst + "\\apps\\quorrel", NO_CONFIG])
        # The folder records its install; everything the data directory holds is there.
        self.assertEqual((self.fallback / "install.path").read_bytes(), self.inst.encode())
        self.assertEqual((self.fallback / "net.edition").read_bytes(), b"en\n")
        stamp = (self.fallback / "venv" / "app.stamp").read_bytes().decode()
        self.assertEqual(stamp.split("\n")[0], f"\\\\?\\{self.inst}\\apps\\quorrel")
        self.assertEqual(sorted(p.name for p in self.install.path.iterdir()), ["Quorrel.exe", "apps"])
        # The shared folders keep their rule: the root of the data directory's drive.
        self.assertTrue((self.drive.root / "kestrova-shared" / "uv" / "0.11.28" / "uv.exe").is_file())

        second = self.run_launcher(world, env={"KESTROVA_STANDIN_EXIT": "0"})
        self.assertEqual(second.stderr, tagged("网络偏好: 国际（自动探测缓存 net.edition）").encode())
        self.assertEqual(second.full_code, 0)
        self.assertEqual([r["program"] for r in world.records()], ["python"])
        self.assertEqual((self.fallback / "venv" / "app.stamp").read_bytes().decode(), stamp)

    def test_the_report_names_the_folder_in_use(self):
        world = self.make_world(international=False, domestic=False, archive=b"gone")
        for server in world.servers.values():
            server.behaviour = hs.status(404, b"Not Found")
        result = self.run_launcher(world, env={"KESTROVA_NET": "en"})
        bases = (DIRECT_BASE, PROXY1_BASE, PROXY2_BASE)
        chains = [f"镜像 {b} 下载失败: HTTP 404 Not Found" for b in bases]
        expected = (f"提示：exe 所在目录不可写入，数据目录改用 {self.fallback_win}\n"
                    + tagged("网络偏好: 国际（环境变量 KESTROVA_NET）")
                    + download_lines("国际", list(zip(bases, chains)), "O")
                    + f"\n[Quorrel] 启动失败: {chains[-1]}\n"
                    "[Quorrel] 排查提示：检查网络后重试；或设置 KESTROVA_NET=cn / =en 强制指定网络；\n"
                    f"[Quorrel] 或删除 {self.fallback_win} 目录后重试。\n")
        self.assertEqual(result.stderr, expected.encode())
        self.assertEqual(result.full_code, 1)

    def test_without_a_usable_profile_folder_the_report_is_todays(self):
        unwritable = self.drive.root / "只读 资料"
        self.read_only(unwritable)
        world = self.make_world(international=True)
        chain = f"无法创建数据目录 {self.inst}\\.kestrova\\quorrel: Access denied. (os error 5)"
        for name, local in (("empty", ""), ("read-only", self.drive.win(unwritable))):
            with self.subTest(name):
                result = self.run_launcher(world, local=local)
                self.assertEqual(result.stderr, failure_report(chain))
                self.assertEqual(result.full_code, 1)
                self.assertEqual(world.records(), [])
        self.assertFalse((self.drive.root / "用户 资料" / "Local" / "Kestrova").exists())


if __name__ == "__main__":
    unittest.main()
