"""A team's own application released from the first release tree of the
reproducibility check (scripts/testing/check-reproducible.sh, run before this
suite): a build folder of its own for `账本` (ledger-desk, ledger_desk,
VERSION 0.4.2-beta1), whose application folder holds a checkout's leftovers.
Its output folder holds only its files, the archive the same files as the
folder, and the tree's own dist/ only the sample's. A new version in its
files reaches the archive's name and the exe with the same build command.
The build folder keeps its application: configured for another, it stops."""
import hashlib
import os
import shutil
import subprocess
import tempfile
import unittest
import zipfile
from pathlib import Path

from harness import BUILD_DIR
from pe_version import fixed_versions, version_strings

TREE = BUILD_DIR / "reproducible" / "a"
LEDGER = ["-DKESTROVA_APP_ID=ledger-desk", "-DKESTROVA_APP_NAME=账本", "-DKESTROVA_APP_MODULE=ledger_desk"]
ARCHIVE = "账本-0.4.2-beta1-windows-x86_64.zip"
SHIPPED = ["VERSION", "ledger_desk/__init__.py", "ledger_desk/__main__.py", "pyproject.toml",
           "tests/test_ledger.py"]
LEFT_OUT = [".env", ".git/HEAD", ".git/config", ".venv/pyvenv.cfg", ".venv/Scripts/python.exe",
            "ledger_desk/__pycache__/__init__.cpython-313.pyc"]


def sha256(path):
    return hashlib.sha256(path.read_bytes()).hexdigest()


def files_under(folder):
    return sorted(p.relative_to(folder).as_posix() for p in folder.rglob("*") if p.is_file())


class OwnRelease(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not (TREE / "dist").is_dir():
            raise AssertionError(f"no release tree at {TREE}: run scripts/testing/check-reproducible.sh {TREE.parent} first")
        cls.env = {**os.environ, "SOURCE_DATE_EPOCH": (TREE / "build" / "release" / "source-date-epoch").read_text().strip()}
        cls.tmp = tempfile.TemporaryDirectory()
        cls.app = Path(cls.tmp.name) / "ledger"
        for rel in SHIPPED + LEFT_OUT:
            (cls.app / rel).parent.mkdir(parents=True, exist_ok=True)
            (cls.app / rel).write_text(f"# {rel}\n")
        (cls.app / "VERSION").write_text("0.4.2-beta1\n")
        (cls.app / "pyproject.toml").write_text('[project]\nname = "ledger-desk"\nversion = "0.4.2b1"\n')
        cls.build_dir = TREE / "build" / "ledger"
        shutil.rmtree(cls.build_dir, ignore_errors=True)
        cls.configured = cls.cmake("--preset", "release", "-B", str(cls.build_dir), *LEDGER,
                                   f"-DKESTROVA_APP_SOURCE={cls.app}")
        cls.cmake("--build", str(cls.build_dir), f"-j{os.cpu_count()}", "--target", "release_archive")
        cls.dist = cls.build_dir / "dist"

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    @classmethod
    def cmake(cls, *args, check=True):
        proc = subprocess.run(["cmake", *args], cwd=TREE, env=cls.env, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT)
        if check and proc.returncode != 0:
            raise AssertionError(proc.stdout.decode(errors="replace"))
        return proc

    def test_the_release_of_ledger_desk(self):
        self.assertIn("\n   product version  0.4.2-beta1 (VERSION)\n", self.configured.stdout.decode())
        self.assertIn(f"\n   output folder    {self.dist}\n", self.configured.stdout.decode())
        self.assertIn("\n   shipped          5 files\n   left out         .env, .git/ (2 files), .venv/ (2 files), "
                      "ledger_desk/__pycache__/ (1 file)\n", self.configured.stdout.decode())
        self.assertEqual(sorted(p.name for p in self.dist.iterdir()), sorted(["SHA256SUMS", ARCHIVE, "apps", "账本.exe"]))
        self.assertEqual(files_under(self.dist / "apps"), [f"ledger-desk/{rel}" for rel in SHIPPED])
        with zipfile.ZipFile(self.dist / ARCHIVE) as z:
            self.assertEqual(z.namelist(), ["账本.exe"] + [f"apps/ledger-desk/{rel}" for rel in SHIPPED])
            self.assertEqual(z.read("账本.exe"), (self.dist / "账本.exe").read_bytes())
        check = subprocess.run(["sha256sum", "-c", "SHA256SUMS"], cwd=self.dist, capture_output=True)
        self.assertEqual((check.returncode, check.stdout.decode()), (0, f"账本.exe: OK\n{ARCHIVE}: OK\n"))

        exe = self.dist / "账本.exe"
        strings = version_strings(exe)
        self.assertEqual({k: strings[k] for k in ("ProductVersion", "FileVersion", "ProductName", "CompanyName")},
                         {"ProductVersion": "0.4.2-beta1", "FileVersion": "1.0.0.0", "ProductName": "账本",
                          "CompanyName": "Kestrova"})
        self.assertEqual(fixed_versions(exe), ((1, 0, 0, 0), (0, 4, 2, 0)))
        self.assertIn(b'name="Kestrova.ledger-desk.Launcher"', exe.read_bytes())

    def test_the_tree_s_own_output_folder_holds_the_sample_only(self):
        dist = TREE / "dist"
        self.assertEqual(sorted(p.name for p in dist.iterdir()),
                         sorted(["Quorrel.exe", "Quorrel-0.1.0-windows-x86_64.zip", "SHA256SUMS", "apps"]))
        self.assertEqual([p.name for p in (dist / "apps").iterdir()], ["quorrel"])
        exe = dist / "Quorrel.exe"
        self.assertEqual(fixed_versions(exe), ((1, 0, 0, 0), (0, 1, 0, 0)))
        self.assertEqual(version_strings(exe)["ProductVersion"], "0.1.0")
        self.assertIn(b'name="Kestrova.Quorrel.Launcher"', exe.read_bytes())

    def test_z_a_new_version_reaches_the_release_with_the_same_command(self):
        # The build re-runs the configure itself: VERSION changed, then
        # VERSION gone and the version only in pyproject.toml, then as before.
        pyproject = self.app / "pyproject.toml"
        cases = [
            ("VERSION", "0.4.3\n", pyproject.read_text(), "0.4.3", (0, 4, 3, 0)),
            ("pyproject.toml", None, '[project]\nname = "ledger-desk"\nversion = "0.5.0"\n', "0.5.0", (0, 5, 0, 0)),
            ("VERSION", "0.4.2-beta1\n", pyproject.read_text(), "0.4.2-beta1", (0, 4, 2, 0)),
        ]
        for source, version_file, pyproject_text, version, numbers in cases:
            with self.subTest(version=version):
                if version_file is None:
                    (self.app / "VERSION").unlink()
                else:
                    (self.app / "VERSION").write_text(version_file)
                pyproject.write_text(pyproject_text)
                built = self.cmake("--build", str(self.build_dir), f"-j{os.cpu_count()}", "--target", "release_archive")
                self.assertIn(f"\n   product version  {version} ({source})\n", built.stdout.decode())
                archive = f"账本-{version}-windows-x86_64.zip"
                self.assertEqual(sorted(p.name for p in self.dist.iterdir()),
                                 sorted(["SHA256SUMS", archive, "apps", "账本.exe"]))
                exe = self.dist / "账本.exe"
                self.assertEqual(version_strings(exe)["ProductVersion"], version)
                self.assertEqual(fixed_versions(exe), ((1, 0, 0, 0), numbers))
                with zipfile.ZipFile(self.dist / archive) as z:
                    self.assertEqual(z.read("账本.exe"), exe.read_bytes())
                    self.assertEqual(z.read("apps/ledger-desk/pyproject.toml"), pyproject_text.encode())
                check = subprocess.run(["sha256sum", "-c", "SHA256SUMS"], cwd=self.dist, capture_output=True)
                self.assertEqual((check.returncode, check.stdout.decode()), (0, f"账本.exe: OK\n{archive}: OK\n"))

    def test_zz_the_build_folder_keeps_its_application(self):
        other = self.cmake("--preset", "release", "-B", str(self.build_dir), "-DKESTROVA_APP_ID=quorrel",
                           "-DKESTROVA_APP_NAME=Quorrel", "-DKESTROVA_APP_MODULE=quorrel_app", "-DKESTROVA_APP_SOURCE=",
                           check=False)
        said = " ".join(other.stdout.decode().split())
        self.assertNotEqual(other.returncode, 0)
        self.assertIn(f"The build folder {self.build_dir} builds ledger-desk (\"账本\", python -m ledger_desk); "
                      "it cannot also build quorrel (\"Quorrel\", python -m quorrel_app).", said)
        # Its outputs stay its own.
        self.assertEqual(sorted(p.name for p in self.dist.iterdir()), sorted(["SHA256SUMS", ARCHIVE, "apps", "账本.exe"]))


if __name__ == "__main__":
    unittest.main()
