"""scripts/release/release-archive.py and scripts/release/stage-dist.py: the archive and
checksums a release publishes, and the output folder beside them.
Same inputs give the same bytes whatever the files' own times, the order they
were written in or the time zone; entries are the exe and then apps/ in
sorted order with forward slashes, all stamped with the epoch. Only the
application ships, the same files in the folder and in the archive; a run
that fails leaves no archive or checksums behind."""
import os
import subprocess
import tempfile
import unittest
import zipfile
from pathlib import Path

from harness import SOURCE_DIR

SCRIPT = SOURCE_DIR / "scripts" / "release" / "release-archive.py"
STAGE = SOURCE_DIR / "scripts" / "release" / "stage-dist.py"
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

    def run_script(self, exe, app, epoch, tz="UTC", app_id="quorrel", version="1.2.3", extra=(), check=True):
        out = exe.parent / "out"
        out.mkdir(exist_ok=True)
        epoch_file = exe.parent / "epoch"
        epoch_file.write_text(f"{epoch}\n")
        proc = subprocess.run(["python3", str(SCRIPT), "--exe", str(exe), "--app", str(app), "--app-id", app_id,
                               "--version", version, "--epoch-file", str(epoch_file), "--out", str(out), *extra],
                              check=check, env={**os.environ, "TZ": tz}, capture_output=not check)
        return out if check else proc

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


# An application folder with everything a team's checkout holds: (path, shipped).
LEDGER_TREE = [
    ("pyproject.toml", True), ("VERSION", True), ("ledger_desk/__init__.py", True),
    ("ledger_desk/__main__.py", True), ("ledger_desk/build/__init__.py", True), ("ledger_desk/env.py", True),
    ("tests/test_ledger.py", True), ("tests/data/.envrc", True), ("docs/guide.md", True),
    (".git/HEAD", False), (".git/objects/ab/cdef", False), (".gitignore", True), (".hg/store", False),
    (".svn/entries", False), (".venv/pyvenv.cfg", False), (".venv/Lib/site.py", False),
    ("env2/pyvenv.cfg", False), ("env2/Scripts/python.exe", False),
    ("ledger_desk/__pycache__/__init__.cpython-313.pyc", False), ("ledger_desk/old.pyc", False),
    ("ledger_desk/old.pyo", False), (".pytest_cache/v/x", False), (".mypy_cache/x.json", False),
    (".ruff_cache/x", False), (".tox/py313/x", False), ("build/lib/x.py", False), ("dist/ledger.whl", False),
    ("ledger_desk.egg-info/PKG-INFO", False), ("src/ledger.egg-info/PKG-INFO", False), (".idea/x.xml", False),
    (".vscode/settings.json", False), (".env", False), (".env.local", False), ("ledger_desk/.env", False),
    ("art/logo.psd", False), ("docs/drafts/a.md", False),
]
EXTRA = ["--exclude=*.psd", "--exclude=docs/drafts"]


class ShippedFiles(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.root = Path(self.tmp.name)
        self.app = self.root / "ledger"
        for rel, _ in LEDGER_TREE:
            (self.app / rel).parent.mkdir(parents=True, exist_ok=True)
            (self.app / rel).write_text(f"{rel}\n")
        self.exe = self.root / "账本.exe"
        self.exe.write_bytes(b"MZ" + bytes(1000))
        self.epoch = self.root / "epoch"
        self.epoch.write_text("1797461630\n")
        self.dist = self.root / "dist"

    def release(self, *extra, check=True):
        return subprocess.run(["python3", str(SCRIPT), "--exe", str(self.dist / self.exe.name),
                               "--app", str(self.dist / "apps" / "ledger-desk"), "--app-id", "ledger-desk",
                               "--version", "0.4.2-beta1", "--epoch-file", str(self.epoch), "--out", str(self.dist),
                               *extra], check=check, capture_output=True)

    def stage(self, *extra):
        subprocess.run(["python3", str(STAGE), "--out", str(self.dist), "--exe", str(self.exe), "--app", str(self.app),
                        "--app-id", "ledger-desk", *extra], check=True)

    def test_the_folder_and_the_archive_hold_the_application_only(self):
        # Left from an earlier build of another application: emptied away.
        (self.dist / "apps" / "quorrel").mkdir(parents=True)
        (self.dist / "Quorrel.exe").write_bytes(b"MZ")
        (self.dist / "SHA256SUMS").write_text("0  Quorrel.exe\n")
        self.stage(*EXTRA)
        self.release(*EXTRA)
        archive = "账本-0.4.2-beta1-windows-x86_64.zip"
        self.assertEqual(sorted(p.name for p in self.dist.iterdir()), sorted(["SHA256SUMS", archive, "apps", "账本.exe"]))
        staged = self.dist / "apps" / "ledger-desk"
        in_folder = sorted(p.relative_to(staged).as_posix() for p in staged.rglob("*") if p.is_file())
        self.assertEqual(in_folder, sorted(rel for rel, shipped in LEDGER_TREE if shipped))
        with zipfile.ZipFile(self.dist / archive) as z:
            self.assertEqual(z.namelist(), ["账本.exe"] + [f"apps/ledger-desk/{rel}" for rel in in_folder])
        sums = (self.dist / "SHA256SUMS").read_bytes().decode("utf-8")
        self.assertEqual([line[64:] for line in sums.splitlines()], ["  账本.exe", f"  {archive}"])
        check = subprocess.run(["sha256sum", "-c", "SHA256SUMS"], cwd=self.dist, capture_output=True)
        self.assertEqual((check.returncode, check.stdout.decode()), (0, f"账本.exe: OK\n{archive}: OK\n"))

    def test_the_configure_summary_counts_what_ships_and_names_what_is_left_out(self):
        said = subprocess.run(["python3", str(SOURCE_DIR / "scripts" / "configure" / "app_folder.py"), "files", str(self.app),
                               "*.psd", "docs/drafts"], check=True, capture_output=True).stdout.decode()
        self.assertEqual(said, "10 files\n.env, .env.local, .git/ (2 files), .hg/ (1 file), .idea/ (1 file), "
                               ".mypy_cache/ (1 file), .pytest_cache/ (1 file), .ruff_cache/ (1 file), .svn/ (1 file), "
                               ".tox/ (1 file), .venv/ (2 files), .vscode/ (1 file), art/logo.psd, build/ (1 file), "
                               "dist/ (1 file), docs/drafts/ (1 file), env2/ (2 files), ledger_desk.egg-info/ (1 file), "
                               "ledger_desk/.env, ledger_desk/__pycache__/ (1 file), ledger_desk/old.pyc, "
                               "ledger_desk/old.pyo, src/ledger.egg-info/ (1 file)\n")

    def test_the_lock_ships_with_the_application_in_the_folder_and_the_archive(self):
        sample = SOURCE_DIR / "sample" / "apps" / "inkwell"
        self.app = sample
        self.stage()
        self.release()
        lock = (sample / "requirements.lock").read_bytes()
        self.assertEqual((self.dist / "apps" / "ledger-desk" / "requirements.lock").read_bytes(), lock)
        with zipfile.ZipFile(self.dist / "账本-0.4.2-beta1-windows-x86_64.zip") as z:
            self.assertEqual(z.read("apps/ledger-desk/requirements.lock"), lock)

    def test_a_run_that_fails_half_way_leaves_no_archive_and_no_checksums(self):
        self.stage()
        self.release()
        archive = self.dist / "账本-0.4.2-beta1-windows-x86_64.zip"
        self.assertTrue(archive.exists() and (self.dist / "SHA256SUMS").exists())
        # The files change, and one of them can no longer be read half-way
        # through the archive: the older pair would no longer match.
        (self.dist / "apps" / "ledger-desk" / "VERSION").write_text("0.4.3\n")
        (self.dist / "apps" / "ledger-desk" / "tests" / "zz_unreadable.py").symlink_to(self.root / "gone")
        failed = self.release(check=False)
        self.assertNotEqual(failed.returncode, 0)
        self.assertIn(b"zz_unreadable.py", failed.stderr)
        self.assertEqual(sorted(p.name for p in self.dist.iterdir()), ["apps", "账本.exe"])


if __name__ == "__main__":
    unittest.main()
