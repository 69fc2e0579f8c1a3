"""What uv does beyond what the launcher hands it, kept out: a first start
leaves no interpreter copy in the user's bin folder and no registry entry
for the managed Python, and a settings file in the folder the start is made
from is not read. The user's own UV_ variables still reach uv."""
import subprocess
import unittest
from pathlib import Path

from harness import WINE_RUN, run_windows, wine_env
from scenario import PY_INSTALL, ScenarioTest, e2e_install, international_first_start, win

EN = {"KESTROVA_NET": "en"}
ASTRAL_KEY = "HKCU\\Software\\Python\\Astral"


def reg(*args):
    """Wine's reg.exe on the test prefix; its exit code."""
    return subprocess.run([str(WINE_RUN), "reg", *args], env=wine_env(), stdin=subprocess.DEVNULL,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode


class UvSettingsTest(ScenarioTest):
    DRIVE = "u"

    def setUp(self):
        super().setUp()
        self.make_world(international=False)

    def uv_records(self):
        return [r for r in self.world.records() if r["program"] == "uv"]

    def test_a_first_start_leaves_no_interpreter_copy_or_registry_entry_behind(self):
        bin_dir = Path(self.tmp) / "user-bin"
        reg("delete", ASTRAL_KEY, "/f")
        install = e2e_install(self.drive)
        result = self.world.run(install, env={**EN, "UV_PYTHON_BIN_DIR": win(bin_dir),
                                              "KESTROVA_STANDIN_ECHO": "UV_PYTHON_BIN_DIR"})
        self.assertEqual((result.code, result.text), (0, international_first_start(install, "U")))
        self.assertFalse(bin_dir.exists())
        self.assertEqual(reg("query", ASTRAL_KEY), 1)
        records = self.uv_records()
        self.assertEqual(records[0]["args"], PY_INSTALL)
        self.assertEqual([r["UV_PYTHON_BIN_DIR"] for r in records], [win(bin_dir)] * 3)

    def test_a_settings_file_where_the_start_is_made_is_not_read(self):
        folder = Path(self.tmp) / "project"
        folder.mkdir()
        (folder / "uv.toml").write_text('[[index]]\nurl = "https://127.0.0.9/simple"\ndefault = true\n')
        (folder / "pyproject.toml").write_text('[tool.uv]\nindex-url = "https://127.0.0.9/simple"\n')
        install = e2e_install(self.drive)
        result = run_windows(install.exe, env=self.world.merged_env(EN), exe_win=install.exe_win, cwd=folder)
        self.assertEqual((result.code, result.text), (0, international_first_start(install, "U")))
        records = self.uv_records()
        self.assertEqual(len(records), 3)
        self.assertEqual([r.get("config") for r in records], [None] * 3)


if __name__ == "__main__":
    unittest.main()
