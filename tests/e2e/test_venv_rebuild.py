"""A venv left half-made (a creation cut off, an interpreter deleted, the
Python it was made from gone) is built afresh and the dependencies installed
again; a complete one is never touched. The uv stand-in treats such folders
as uv 0.11.28 does, which the first test shows on the stand-in alone."""
import shutil
import unittest

from harness import run_windows
from scenario import (DEPS_BANNER, DEPS_DONE, NO_CONFIG, STANDINS, VENV_BANNER, ScenarioTest, e2e_install, tagged, win)

EN = {"KESTROVA_NET": "en"}
PREFERENCE = tagged("网络偏好: 国际（环境变量 KESTROVA_NET）")
UV = STANDINS / "uv.exe"
MANAGED = "M:\\kestrova-shared\\python\\cpython-3.13.5-windows-x86_64-none"
GONE_HOME = "M:\\kestrova-shared\\python\\cpython-3.13.4-windows-x86_64-none"


def drop_pyvenv_cfg(venv):
    (venv / "pyvenv.cfg").unlink()
    (venv / "app.stamp").unlink()


def files_without_pyvenv_cfg(venv):
    shutil.rmtree(venv)
    (venv / "Lib" / "site-packages").mkdir(parents=True)
    (venv / "Lib" / "site-packages" / "half.py").write_bytes(b"")
    (venv / "Scripts").mkdir()
    (venv / "Scripts" / "activate.bat").write_bytes(b"@echo off\r\n")


def no_interpreter(venv):
    (venv / "Scripts" / "python.exe").unlink()


def home_gone(venv):
    cfg = venv / "pyvenv.cfg"
    cfg.write_bytes(cfg.read_bytes().replace(MANAGED.encode(), GONE_HOME.encode()))


def user_file(venv):
    (venv / "Lib" / "site-packages").mkdir(parents=True, exist_ok=True)
    (venv / "Lib" / "site-packages" / "mine.txt").write_bytes(b"kept")


class VenvRebuildTest(ScenarioTest):
    DRIVE = "m"

    def test_the_uv_standin_refuses_and_warns_as_uv_does(self):
        python = self.drive.root / "base" / "python.exe"
        python.parent.mkdir()
        shutil.copy(STANDINS / "python_standin.exe", python)
        target = self.drive.root / "env"
        target_win = self.drive.win(target)
        not_a_venv = (f"warning: The directory `{target_win}` is not a virtual environment; clearing it anyway. "
                      "This will become an error in a future release. Use `--force` to suppress this warning.\n")

        def refused(what):
            return (f"error: A {what} already exists at: {target_win}\n\nhint: Use the `--clear` flag or set "
                    f"`UV_VENV_CLEAR=1` to replace the existing {what}\n")
        # (name, what the folder holds, flags, exit code, stderr, whether a new venv is there after)
        cases = [
            ("no folder", None, [], 0, "", True),
            ("empty folder", "empty", [], 0, "", True),
            ("files, no pyvenv.cfg", "files", [], 2, refused("directory"), False),
            ("a venv, no terminal", "venv", [], 2, refused("virtual environment"), False),
            ("files, --clear", "files", ["--clear"], 0, not_a_venv, True),
            ("files, --clear --force", "files", ["--clear", "--force"], 0, "", True),
            ("a venv, --clear", "venv", ["--clear"], 0, "", True),
        ]
        for name, holds, flags, code, stderr, made in cases:
            with self.subTest(name):
                shutil.rmtree(target, ignore_errors=True)
                if holds:
                    target.mkdir()
                if holds == "files":
                    (target / "Scripts").mkdir()
                    (target / "Scripts" / "python.exe").write_bytes(b"old")
                if holds == "venv":
                    (target / "pyvenv.cfg").write_bytes(b"home = C:\\old\n")
                    (target / "old.txt").write_bytes(b"")
                result = run_windows(UV, ["venv", *flags, "--python", self.drive.win(python), target_win],
                                     exe_win=win(UV))
                self.assertEqual((result.code, result.text), (code, stderr))
                if made:
                    self.assertEqual(sorted(p.name for p in target.iterdir()), ["Scripts", "pyvenv.cfg"])
                    self.assertEqual(sorted(p.name for p in (target / "Scripts").iterdir()),
                                     ["python.exe", "pythonw.exe"])
                    self.assertEqual((target / "pyvenv.cfg").read_bytes(), (
                        f"home = {self.drive.win(python.parent)}\nimplementation = CPython\nuv = 0.11.28\n"
                        "version_info = 3.13.5\ninclude-system-site-packages = false\n").encode())
                elif holds == "files":
                    self.assertEqual((target / "Scripts" / "python.exe").read_bytes(), b"old")
                else:
                    self.assertTrue((target / "old.txt").exists())

    def test_a_venv_left_half_made_is_built_afresh_and_a_complete_one_is_left_alone(self):
        world = self.make_world(international=True)
        # (name, what is done to the venv, whether it is built again)
        cases = [
            ("interpreter and no pyvenv.cfg: a creation cut off", drop_pyvenv_cfg, True),
            ("files and no pyvenv.cfg", files_without_pyvenv_cfg, True),
            ("pyvenv.cfg and stamp, no interpreter", no_interpreter, True),
            ("pyvenv.cfg whose home folder is gone", home_gone, True),
            ("complete, with a file of the user's", user_file, False),
        ]
        for name, damage, rebuilt in cases:
            with self.subTest(name):
                install = e2e_install(self.drive)
                inst = install.exe_win.rsplit("\\", 1)[0]
                venv_win = f"{inst}\\.kestrova\\quorrel\\venv"
                venv = install.data_dir / "venv"
                first = world.run(install, env=EN)
                self.assertEqual(first.code, 0, first.text)
                stamp = (venv / "app.stamp").read_bytes()
                cfg = (venv / "pyvenv.cfg").read_bytes()
                self.assertTrue(cfg.startswith(f"home = {MANAGED}\n".encode()), cfg)
                world.records()
                damage(venv)
                before = sorted(p.relative_to(venv).as_posix() for p in venv.rglob("*"))

                result = world.run(install, env=EN)
                if rebuilt:
                    console = PREFERENCE + tagged(VENV_BANNER, f"Python 环境就绪: {venv_win}", DEPS_BANNER,
                                                  "使用国际网络安装依赖 ...", DEPS_DONE)
                    uv_runs = [["venv", "--clear", "--force", "--python", MANAGED + "\\python.exe", venv_win, NO_CONFIG],
                               ["pip", "install", "--python", venv_win + "\\Scripts\\python.exe",
                                f"{inst}\\apps\\quorrel", NO_CONFIG]]
                else:
                    console, uv_runs = PREFERENCE, []
                self.assertEqual((result.code, result.text), (0, console))
                records = world.records()
                self.assertEqual([r["args"] for r in records if r["program"] == "uv"], uv_runs)
                self.assertEqual(records[-1]["program"], "python")
                self.assertEqual((venv / "app.stamp").read_bytes(), stamp)
                self.assertEqual((venv / "pyvenv.cfg").read_bytes(), cfg)
                after = sorted(p.relative_to(venv).as_posix() for p in venv.rglob("*"))
                if rebuilt:
                    self.assertEqual(after, ["Scripts", "Scripts/python.exe", "Scripts/pythonw.exe", "app.stamp",
                                             "pyvenv.cfg"])
                else:
                    self.assertEqual(after, before)
                    self.assertEqual((venv / "Lib" / "site-packages" / "mine.txt").read_bytes(), b"kept")
                # A start that provisioned left its lock file; one that finds all in place opens none.
                lock = install.data_dir / "provision.lock"
                self.assertEqual(lock.read_bytes(), b"")
                lock.unlink()
                again = world.run(install, env=EN)
                self.assertEqual((again.code, again.text), (0, PREFERENCE))
                self.assertEqual([r["program"] for r in world.records()], ["python"])
                self.assertFalse(lock.exists())


if __name__ == "__main__":
    unittest.main()
