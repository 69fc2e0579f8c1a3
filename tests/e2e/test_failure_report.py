import re
import unittest

from harness import LOOPBACK_EXE, NOTICE_EXE, REPORT_HINTS, Drive, InstallDir


class EmptyFolderTest(unittest.TestCase):
    """A launcher alone in an empty folder cannot finish; it must say so."""

    def test_ends_with_the_failure_report_and_exit_code_one(self):
        # Built with the failure notice, the launcher says the same on the
        # console (its box, shown only when it is alone there, is checked
        # through the seam in launcher_failure_box_test).
        said = {}
        for exe in (LOOPBACK_EXE, NOTICE_EXE):
            with self.subTest(exe=exe.name):
                drive = Drive("e")
                drive.clear()
                install = InstallDir(drive, name="empty", with_app=False, exe=exe)
                result = install.run()
                self.assertEqual(result.code, 1)
                self.assertEqual(result.stdout, b"")
                text = result.stderr.decode("utf-8")
                self.assertNotIn("\r", text)
                # The blank line, the chain line, the two hints: the last four writes.
                match = re.search(r"\n\n\[Quorrel\] 启动失败: [^\n]+\n" + re.escape(REPORT_HINTS) + r"\Z", "\n" + text)
                self.assertIsNotNone(match, text)
                said[exe.name] = result.stderr
        self.assertEqual(said[NOTICE_EXE.name], said[LOOPBACK_EXE.name])


if __name__ == "__main__":
    unittest.main()
