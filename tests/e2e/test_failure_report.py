import re
import unittest

from harness import Drive, InstallDir, REPORT_HINTS


class EmptyFolderTest(unittest.TestCase):
    """A launcher alone in an empty folder cannot finish; it must say so."""

    def test_ends_with_the_failure_report_and_exit_code_one(self):
        drive = Drive("e")
        drive.clear()
        install = InstallDir(drive, with_app=False)
        result = install.run()
        self.assertEqual(result.code, 1)
        self.assertEqual(result.stdout, b"")
        text = result.stderr.decode("utf-8")
        self.assertNotIn("\r", text)
        # The blank line, the chain line, the two hints: the last four writes.
        match = re.search(r"\n\n\[Quorrel\] 启动失败: [^\n]+\n" + re.escape(REPORT_HINTS) + r"\Z", "\n" + text)
        self.assertIsNotNone(match, text)


if __name__ == "__main__":
    unittest.main()
