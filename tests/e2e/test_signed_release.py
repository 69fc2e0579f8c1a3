"""A whole release build signed by the build itself: the first release tree
of the reproducibility check (scripts/testing/check-reproducible.sh, run before this
suite) is configured with a throw-away certificate and its archive target
built again. dist/ then holds a signed exe that verifies, the archive holds
that same exe, SHA256SUMS matches both, and the exe in the build tree stays
the unsigned, reproducible one. Configured without the certificate again,
the tree ships the unsigned exe. Signed without a time stamp, the check's
two trees give the same bytes, as they do unsigned."""
import hashlib
import os
import subprocess
import tempfile
import time
import unittest
import zipfile
from pathlib import Path

from harness import BUILD_DIR
from signing import ThrowawayCertificate

TREE = BUILD_DIR / "reproducible" / "a"
SECOND_TREE = BUILD_DIR / "reproducible" / "second" / "copy-b"


def sha256(path):
    return hashlib.sha256(path.read_bytes()).hexdigest()


class SignedRelease(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not (TREE / "dist").is_dir():
            raise AssertionError(f"no release tree at {TREE}: run scripts/testing/check-reproducible.sh {TREE.parent} first")
        cls.env = cls.tree_env(TREE)
        cls.tmp = tempfile.TemporaryDirectory()
        cls.cert = ThrowawayCertificate(Path(cls.tmp.name))
        cls.exe = next((TREE / "dist").glob("*.exe"))
        cls.built = TREE / "build" / "release" / cls.exe.name
        cls.unsigned = sha256(cls.built)

    @staticmethod
    def tree_env(tree, **extra):
        # The copy has no history: keep the epoch it was built with.
        epoch = (tree / "build" / "release" / "source-date-epoch").read_text().strip()
        return {**os.environ, "SOURCE_DATE_EPOCH": epoch, **extra}

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def build(self, *definitions, tree=TREE, env=None):
        output = ""
        for command in (["cmake", "--preset", "release", *definitions],
                        ["cmake", "--build", "--preset", "release", "--target", "release_archive"]):
            proc = subprocess.run(command, cwd=tree, env=env or self.env, text=True,
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            output += proc.stdout
            self.assertEqual(proc.returncode, 0, proc.stdout)
        self.assertNotIn(self.cert.password, output)

    def test_signed_then_unsigned_again(self):
        self.build(f"-DKESTROVA_SIGN_PKCS12={self.cert.pkcs12}", f"-DKESTROVA_SIGN_PASSWORD_FILE={self.cert.password_file}")
        code, report = self.cert.verify(self.exe)
        self.assertEqual(code, 0, report)
        archive = next((TREE / "dist").glob("*.zip"))
        with zipfile.ZipFile(archive) as z:
            self.assertEqual(z.read(self.exe.name), self.exe.read_bytes())
        check = subprocess.run(["sha256sum", "-c", "SHA256SUMS"], cwd=TREE / "dist", capture_output=True, text=True)
        self.assertEqual((check.returncode, check.stdout), (0, f"{self.exe.name}: OK\n{archive.name}: OK\n"))
        self.assertEqual(sha256(self.built), self.unsigned)

        self.build("-DKESTROVA_SIGN_PKCS12=", "-DKESTROVA_SIGN_PASSWORD_FILE=")
        self.assertEqual(sha256(self.exe), self.unsigned)
        self.assertNotEqual(self.cert.verify(self.exe)[0], 0)

    def test_a_signed_release_built_twice_is_the_same(self):
        if not (SECOND_TREE / "dist").is_dir():
            raise AssertionError(f"no second release tree at {SECOND_TREE}: run scripts/testing/check-reproducible.sh first")
        signed = (f"-DKESTROVA_SIGN_PKCS12={self.cert.pkcs12}", f"-DKESTROVA_SIGN_PASSWORD_FILE={self.cert.password_file}",
                  "-DKESTROVA_SIGN_TIMESTAMP_URL=")
        unsigned = ("-DKESTROVA_SIGN_PKCS12=", "-DKESTROVA_SIGN_PASSWORD_FILE=")
        # As the unsigned check builds them: another depth, another zone and
        # locale, and a later second (a clock read by the signing would show).
        trees = [(TREE, self.env), (SECOND_TREE, self.tree_env(SECOND_TREE, TZ="Asia/Shanghai", LC_ALL="C.UTF-8"))]
        shipped = []
        try:
            for tree, env in trees:
                started = int(time.time())
                self.build(*signed, tree=tree, env=env)
                while int(time.time()) == started:
                    time.sleep(0.05)
                dist = tree / "dist"
                shipped.append({p.name: sha256(p) for p in sorted(dist.iterdir()) if p.suffix in (".exe", ".zip")
                                or p.name == "SHA256SUMS"})
                code, report = self.cert.verify(next(dist.glob("*.exe")))
                self.assertEqual(code, 0, report)
            self.assertEqual(shipped[0], shipped[1])
            self.assertNotEqual(shipped[0][self.exe.name], self.unsigned)
        finally:
            for tree, env in trees:
                self.build(*unsigned, tree=tree, env=env)
        self.assertEqual(sha256(self.exe), self.unsigned)


if __name__ == "__main__":
    unittest.main()
