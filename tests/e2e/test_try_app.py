"""scripts/commands/try_app.py reads a build folder's cache: the twin it builds has
that folder's identity and its failure notice setting, read as CMake reads a
boolean. (The try-it step of scripts/test.sh runs the script for real, on a
folder with the notice on, and checks the twin's imports.)"""
import sys
import tempfile
import unittest
from pathlib import Path

from harness import SOURCE_DIR

sys.path.insert(0, str(SOURCE_DIR / "scripts" / "commands"))
sys.path.insert(0, str(SOURCE_DIR / "scripts" / "configure"))
import try_app  # noqa: E402

CACHE = """# This is the CMakeCache file.
//Identifier
KESTROVA_APP_ID:STRING=survey-kit
KESTROVA_APP_NAME:STRING=测绘助手
KESTROVA_APP_MODULE:STRING=survey_kit
KESTROVA_APP_EXCLUDE:STRING=*.psd;docs/drafts
KESTROVA_APP_SOURCE_DIR:INTERNAL=/home/me/survey
"""


class TryAppTest(unittest.TestCase):
    def twin(self, notice_line):
        with tempfile.TemporaryDirectory() as folder:
            (Path(folder) / "CMakeCache.txt").write_text(CACHE + notice_line, encoding="utf-8")
            app = try_app.application(Path(folder))
        self.assertEqual((app["id"], app["name"], app["module"], app["source"], app["exclude"]),
                         ("survey-kit", "测绘助手", "survey_kit", Path("/home/me/survey"), ["*.psd", "docs/drafts"]))
        return try_app.twin_configure(app, Path("/t"))

    def test_the_twin_takes_the_folder_s_failure_notice(self):
        for line, setting in (("KESTROVA_WINDOWED_FAILURE_NOTICE:BOOL=ON\n", "ON"),
                              ("KESTROVA_WINDOWED_FAILURE_NOTICE:BOOL=OFF\n", "OFF"),
                              ("KESTROVA_WINDOWED_FAILURE_NOTICE:BOOL=1\n", "ON"),
                              ("KESTROVA_WINDOWED_FAILURE_NOTICE:BOOL=yes\n", "ON"),
                              ("KESTROVA_WINDOWED_FAILURE_NOTICE:BOOL=0\n", "OFF"),
                              ("KESTROVA_WINDOWED_FAILURE_NOTICE:BOOL=NO\n", "OFF"),
                              ("KESTROVA_WINDOWED_FAILURE_NOTICE:BOOL=FALSE\n", "OFF"),
                              ("KESTROVA_WINDOWED_FAILURE_NOTICE:BOOL=NOTFOUND\n", "OFF"),
                              ("KESTROVA_WINDOWED_FAILURE_NOTICE:BOOL=\n", "OFF"),
                              ("", "OFF")):
            with self.subTest(line=line):
                self.assertEqual(self.twin(line),
                                 ["cmake", "--preset", "test", "-B", "/t", "-DKESTROVA_TRY_APP_ID=survey-kit",
                                  "-DKESTROVA_TRY_APP_NAME=测绘助手", "-DKESTROVA_TRY_APP_MODULE=survey_kit",
                                  f"-DKESTROVA_TRY_APP_FAILURE_NOTICE={setting}"])


if __name__ == "__main__":
    unittest.main()
