"""The launcher built with the windowed failure notice (QuorrelNotice.exe),
started for real under Wine: the application's output lands in a file of its
own launcher process, the exit code comes back whole, the console form is as
it was. Without a display Wine's message box fails at once, which the
launcher ignores; what the box says is checked in windowed_notice_wine."""
import shutil
import time
import unittest

from harness import LOOPBACK_EXE, NOTICE_EXE, RELEASE_EXE, Drive, InstallDir
from pe_image import PeImage
from scenario import STANDINS, World, tagged, win

PREFERENCE = tagged("网络偏好: 国内（环境变量 KESTROVA_NET）")
TRACEBACK = ("Traceback (most recent call last):\r\n"
             '  File "D:\\应用\\quorrel_app\\__main__.py", line 3, in <module>\r\n'
             "    import 界面\r\n"
             "ModuleNotFoundError: No module named '界面'\r\n").encode("utf-8") + b"bad \xff\xfe \xe7\x95 end\r\n"


class WindowedNoticeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.drive = Drive("v")
        cls.drive.clear()
        cls.work = cls.drive.root / "work"
        cls.world = World(cls.work, international=False, bases=())
        cls.addClassCleanup(cls.world.close)
        cls.install = InstallDir(cls.drive, exe=NOTICE_EXE)
        uv_dir = cls.drive.root / "kestrova-shared" / "uv" / "0.11.28"
        uv_dir.mkdir(parents=True)
        shutil.copy(STANDINS / "uv.exe", uv_dir / "uv.exe")
        first = cls.world.run(cls.install, env={"KESTROVA_NET": "cn"})
        assert first.code == 0, first.text

    def setUp(self):
        self.world.records()

    def said(self, name, data):
        path = self.work / name
        path.write_bytes(data)
        return {"KESTROVA_NET": "cn", "KESTROVA_STANDIN_SAY_FILE": win(path)}

    def outputs(self):
        return sorted(self.install.data_dir.glob("app-output-*.log"))

    def streams(self):
        (record,) = self.world.records()
        return {k: record[k] for k in ("stdin", "stdout", "stderr")}

    def test_windowed_output_in_one_file_and_the_exit_code_whole(self):
        for code in (1, 0xC0000005, 0):
            with self.subTest(code=hex(code)):
                result = self.world.run_with_parent(self.install, {"KESTROVA_STANDIN_EXIT": str(code)},
                                                    env=self.said("traceback.txt", TRACEBACK))
                self.assertEqual(result.full_code, code, result.text)
                self.assertEqual(result.stderr, PREFERENCE.encode("utf-8"))
                self.assertEqual(self.streams(), {"stdin": "char", "stdout": "disk", "stderr": "disk"})
                # The files of earlier starts are gone: one file, this start's.
                (output,) = self.outputs()
                self.assertRegex(output.name, r"\Aapp-output-[0-9]+\.log\Z")
                self.assertEqual(output.read_bytes(), TRACEBACK)

    def test_console_form_writes_to_the_console_as_before(self):
        for output in self.outputs():
            output.unlink()
        result = self.world.run(self.install, ["cli"], env={**self.said("traceback.txt", TRACEBACK),
                                                            "KESTROVA_STANDIN_EXIT": "1"})
        self.assertEqual(result.code, 1)
        self.assertEqual(result.stderr, PREFERENCE.encode("utf-8") + TRACEBACK)
        self.assertEqual(self.outputs(), [])

    def test_two_instances_at_once_keep_their_own_output(self):
        hold = self.work / "hold"
        hold.write_bytes(b"")
        texts = {name: TRACEBACK + f"instance {name}\r\n".encode() * 200 for name in ("a", "b")}
        running = [self.world.start(self.install, env={**self.said(f"{name}.txt", text), "KESTROVA_STANDIN_EXIT": "1",
                                                       "KESTROVA_STANDIN_HOLD": win(hold)})
                   for name, text in texts.items()]
        try:
            # Both children have written everything and wait: both run at once.
            deadline = time.monotonic() + 120
            while sorted(p.read_bytes() for p in self.outputs()) != sorted(texts.values()):
                self.assertLess(time.monotonic(), deadline, [p.read_bytes()[:40] for p in self.outputs()])
                time.sleep(0.05)
        finally:
            hold.unlink()
        for r in running:
            result = r.finish()
            self.assertEqual(result.code, 1, result.text)
            self.assertEqual(result.stderr, PREFERENCE.encode("utf-8"))
        self.assertEqual(sorted(p.read_bytes() for p in self.outputs()), sorted(texts.values()))
        self.assertEqual(len(self.world.records()), 2)


class ImportsTest(unittest.TestCase):
    def test_user32_is_delay_loaded_and_only_with_the_notice(self):
        for exe, named in ((NOTICE_EXE, True), (LOOPBACK_EXE, False), (RELEASE_EXE, False)):
            with self.subTest(exe=exe.name):
                image = PeImage.read(exe)
                self.assertEqual(sorted(image.imported_dlls()), ["ADVAPI32.dll", "KERNEL32.dll", "msvcrt.dll"])
                self.assertEqual(b"user32.dll" in image.data.lower(), named)


if __name__ == "__main__":
    unittest.main()
