"""scripts/release-archive.py: the archive and checksums a release publishes.
Same inputs give the same bytes whatever the files' own times, the order they
were written in or the time zone; entries are the exe and then apps/ in
sorted order with forward slashes, all stamped with the epoch."""
import os
import subprocess
import tempfile
import unittest
import zipfile
from pathlib import Path

from harness import SOURCE_DIR

SCRIPT = SOURCE_DIR / "scripts" / "release-archive.py"
APP_FILES = ["quorrel/pyproject.toml", "quorrel/quorrel_app/__main__.py", "quorrel/VERSION",
             "quorrel/quorrel_app/__init__.py", "quorrel/quorrel_app/ui/view.py"]
LEFTOVERS = ["quorrel/quorrel_app/__pycache__/__main__.cpython-313.pyc", "quorrel/stale.pyc"]
ARCHIVE = "Quorrel-1.2.3-windows-x86_64.zip"


class ReleaseArchive(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.root = Path(self.tmp.name)

    def make_inputs(self, name, order, mtime):
        folder = self.root / name
        exe = folder / "Quorrel.exe"
        exe.parent.mkdir(parents=True)
        exe.write_bytes(b"MZ" + bytes(range(256)) * 64)
        for rel in order:
            path = folder / "apps" / rel
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(f"# {rel}\n")
            os.utime(path, (mtime, mtime))
        return exe, folder / "apps" / "quorrel"  # the application folder

    def run_script(self, exe, app, epoch, tz="UTC"):
        out = exe.parent / "out"
        out.mkdir()
        epoch_file = exe.parent / "epoch"
        epoch_file.write_text(f"{epoch}\n")
        subprocess.run(["python3", str(SCRIPT), "--exe", str(exe), "--app", str(app), "--app-id", "quorrel",
                        "--version", "1.2.3",
                        "--epoch-file", str(epoch_file), "--out", str(out)],
                       check=True, env={**os.environ, "TZ": tz})
        return out

    def test_same_inputs_same_bytes(self):
        first = self.run_script(*self.make_inputs("a", APP_FILES + LEFTOVERS, 1_000_000_000), 1797461630)
        second = self.run_script(*self.make_inputs("b", list(reversed(APP_FILES)), 1_700_000_000),
                                 1797461630, tz="Asia/Shanghai")
        for name in (ARCHIVE, "SHA256SUMS"):
            with self.subTest(name):
                self.assertEqual((first / name).read_bytes(), (second / name).read_bytes())

    def test_entries_order_names_and_contents(self):
        exe, apps = self.make_inputs("a", APP_FILES + LEFTOVERS, 1_000_000_000)
        out = self.run_script(exe, apps, 1797461630)
        with zipfile.ZipFile(out / ARCHIVE) as archive:
            self.assertEqual(archive.namelist(), ["Quorrel.exe"] + ["apps/" + f for f in sorted(APP_FILES)])
            self.assertEqual(archive.read("Quorrel.exe"), exe.read_bytes())
            self.assertEqual(archive.read("apps/quorrel/quorrel_app/ui/view.py"), b"# quorrel/quorrel_app/ui/view.py\n")
            self.assertTrue(all(i.compress_type == zipfile.ZIP_DEFLATED for i in archive.infolist()))

    def test_every_entry_carries_the_epoch(self):
        cases = [  # epoch, entry time (UTC; ZIP covers 1980 to 2107 in 2-second steps)
            (1797461630, (2026, 12, 16, 22, 53, 50)),
            (0, (1980, 1, 1, 0, 0, 0)),
            (5_000_000_000, (2107, 12, 31, 23, 59, 58)),
        ]
        for epoch, expected in cases:
            with self.subTest(epoch=epoch):
                exe, apps = self.make_inputs(f"e{epoch}", APP_FILES, 1_000_000_000)
                out = self.run_script(exe, apps, epoch, tz="America/New_York")
                with zipfile.ZipFile(out / ARCHIVE) as archive:
                    self.assertEqual({i.date_time for i in archive.infolist()}, {expected})

    def test_checksums_list_exe_and_archive_for_sha256sum(self):
        out = self.run_script(*self.make_inputs("a", APP_FILES, 1_000_000_000), 1797461630)
        lines = (out / "SHA256SUMS").read_text().splitlines()
        self.assertEqual([line[64:] for line in lines], ["  Quorrel.exe", f"  {ARCHIVE}"])
        (out / "Quorrel.exe").write_bytes((out.parent / "Quorrel.exe").read_bytes())
        check = subprocess.run(["sha256sum", "-c", "SHA256SUMS"], cwd=out, capture_output=True, text=True)
        self.assertEqual((check.returncode, check.stdout), (0, f"Quorrel.exe: OK\n{ARCHIVE}: OK\n"))


if __name__ == "__main__":
    unittest.main()
