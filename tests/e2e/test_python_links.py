"""uv's minor version link (cpython-3.13-windows-x86_64-none beside the
installation it points at): where the volume cannot hold it, uv fails after
the interpreter is in place, and the first start goes on; where it is there,
dangling or not, the launcher keeps to the installation itself."""
import os
import unittest

from scenario import (DEPS_BANNER, DEPS_DONE, DIRECT_BASE, EN_INDEX, EN_PY_MIRROR, NO_CONFIG, PY_BANNER, PY_INSTALL,
                      STANDINS, VENV_BANNER, ScenarioTest, download_lines, e2e_install, tagged)

EN = {"KESTROVA_NET": "en"}
PREFERENCE = tagged("网络偏好: 国际（环境变量 KESTROVA_NET）")
PYTHON_DIR = "H:\\kestrova-shared\\python"
MANAGED = PYTHON_DIR + "\\cpython-3.13.5-windows-x86_64-none"
LINK_NAME = "cpython-3.13-windows-x86_64-none"
LINK = PYTHON_DIR + "\\" + LINK_NAME
LINK_REFUSED = ("error: Failed to create Python minor version link directory\n"
                "  Caused by: Incorrect function. (os error 1)\n")
HINT = "提示：Python 已安装；uv 未能在此磁盘上创建版本目录链接（FAT32/exFAT 等不支持），不影响使用。\n"


class PythonLinksTest(ScenarioTest):
    DRIVE = "h"

    def python_dir(self):
        return self.drive.root / "kestrova-shared" / "python"

    def venv_win(self, install):
        return install.exe_win.rsplit("\\", 1)[0] + "\\.kestrova\\quorrel\\venv"

    def rest_of_first_start(self, install):
        return (VENV_BANNER, f"Python 环境就绪: {self.venv_win(install)}", DEPS_BANNER, "使用国际网络安装依赖 ...",
                DEPS_DONE)

    def test_a_volume_without_links_installs_once_says_so_and_reaches_the_app(self):
        world = self.make_world(international=True)
        install = e2e_install(self.drive)
        first = world.run(install, env={**EN, "KESTROVA_STANDIN_MINOR_LINK": "refused"})
        self.assertEqual(first.text, PREFERENCE + download_lines("国际", [(DIRECT_BASE, None)], "H")
                         + tagged(PY_BANNER, "使用国际网络下载安装 Python 3.13 ...") + LINK_REFUSED + HINT
                         + tagged(*self.rest_of_first_start(install)))
        self.assertEqual(first.code, 0)
        records = world.records()
        uv = [(r["args"], r["UV_DEFAULT_INDEX"], r["UV_PYTHON_INSTALL_MIRROR"]) for r in records
              if r["program"] == "uv"]
        # No second edition: one install, then the venv from the installation.
        self.assertEqual([args for args, _, _ in uv][:2], [
            PY_INSTALL,
            ["venv", "--clear", "--force", "--python", MANAGED + "\\python.exe", self.venv_win(install), NO_CONFIG]])
        self.assertEqual(uv[0][1:], (EN_INDEX, EN_PY_MIRROR))
        self.assertEqual([r["program"] for r in records][-1], "python")
        # uv's own lock file stays, as uv leaves it; no link folder.
        self.assertEqual(sorted(p.name for p in self.python_dir().iterdir()),
                         [".lock", "cpython-3.13.5-windows-x86_64-none"])
        cfg = (install.data_dir / "venv" / "pyvenv.cfg").read_bytes()
        self.assertTrue(cfg.startswith(f"home = {MANAGED}\n".encode()), cfg)

        second = world.run(install, env={**EN, "KESTROVA_STANDIN_MINOR_LINK": "refused"})
        self.assertEqual((second.code, second.text), (0, PREFERENCE))
        self.assertEqual([r["program"] for r in world.records()], ["python"])

    def test_the_installation_is_used_whatever_its_link_beside_it_is(self):
        world = self.make_world(international=True)
        python_dir = self.python_dir()

        def resolving(link):
            # What Windows shows of a junction that resolves: the same files.
            os.symlink(python_dir / "cpython-3.13.5-windows-x86_64-none", link)

        def dangling(link):
            # A junction whose drive letter has gone.
            os.symlink("/nonexistent/old-drive/cpython-3.13.5-windows-x86_64-none", link)

        def other_interpreter(link):
            # A folder that sorts first and starts another program: never taken.
            link.mkdir()
            (link / "python.exe").write_bytes(b"not the installation")

        for name, make_link in [("resolving", resolving), ("dangling", dangling), ("another folder", other_interpreter)]:
            with self.subTest(name):
                self.drive.clear()
                install = e2e_install(self.drive)
                first = world.run(install, env=EN)
                self.assertEqual(first.code, 0, first.text)
                world.records()
                make_link(python_dir / LINK_NAME)
                (install.data_dir / "venv" / "pyvenv.cfg").unlink()

                again = world.run(install, env=EN)
                self.assertEqual((again.code, again.text), (0, PREFERENCE + tagged(*self.rest_of_first_start(install))))
                uv = [r["args"] for r in world.records() if r["program"] == "uv"]
                self.assertEqual(uv[0], ["venv", "--clear", "--force", "--python", MANAGED + "\\python.exe",
                                         self.venv_win(install), NO_CONFIG])
                cfg = (install.data_dir / "venv" / "pyvenv.cfg").read_bytes()
                self.assertTrue(cfg.startswith(f"home = {MANAGED}\n".encode()), cfg)

    def test_a_venv_made_through_a_link_left_dangling_is_built_again(self):
        # uv names the link as home when it made the venv through it; on a
        # stick back under another letter, the link points at the old one.
        world = self.make_world(international=True)
        install = e2e_install(self.drive)
        first = world.run(install, env=EN)
        self.assertEqual(first.code, 0, first.text)
        world.records()
        os.symlink("/nonexistent/old-drive/cpython-3.13.5-windows-x86_64-none", self.python_dir() / LINK_NAME)
        cfg = install.data_dir / "venv" / "pyvenv.cfg"
        cfg.write_bytes(cfg.read_bytes().replace(MANAGED.encode(), LINK.encode()))

        again = world.run(install, env=EN)
        self.assertEqual((again.code, again.text), (0, PREFERENCE + tagged(*self.rest_of_first_start(install))))
        self.assertEqual([r["args"][0] for r in world.records() if r["program"] == "uv"], ["venv", "pip"])
        self.assertTrue(cfg.read_bytes().startswith(f"home = {MANAGED}\n".encode()))


if __name__ == "__main__":
    unittest.main()
