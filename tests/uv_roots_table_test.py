"""The committed table of Mozilla's roots is what scripts/make-uv-roots.py
makes from Debian's ca-certificates, byte for byte; it holds well-known roots
and not the test CA."""
import hashlib
import pathlib
import re
import ssl
import subprocess
import sys
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parent.parent
SCRIPT = ROOT / "scripts" / "make-uv-roots.py"
TABLE = ROOT / "src" / "network" / "mozilla_roots.inc"

KNOWN_ROOTS = {
    "ISRG Root X1": "96bcec06264976f37460779acf28c5a7cfe8a3c0aae11a8ffcee05c0bddf08c6",
    "ISRG Root X2": "69729b8e15a86efc177a57afb7171dfc64add28c2fca8cf1507e34453ccb1470",
    "DigiCert Global Root CA": "4348a0e9444c78cb265e058d5e8944b4d84f9662bd26db257f8934a443c70161",
    "GlobalSign Root CA": "ebd41040e4bb3ec742c9e381d31ef2a41a48b6685c96e7cef3c1df6cd4331c99",
}


def generate(path):
    subprocess.run([sys.executable, str(SCRIPT), str(path)], check=True)
    return path.read_bytes()


def table_entries(text):
    return re.findall(r'^    "([0-9a-f]{64})",$', text, re.M)


class UvRootsTable(unittest.TestCase):
    def setUp(self):
        self.committed = TABLE.read_text(encoding="ascii")

    def test_the_script_gives_the_same_bytes_twice_and_those_committed(self):
        with tempfile.TemporaryDirectory() as tmp:
            first = generate(pathlib.Path(tmp) / "a.inc")
            second = generate(pathlib.Path(tmp) / "b.inc")
        self.assertEqual(first, second)
        installed = subprocess.run([sys.executable, str(SCRIPT), "--version"], check=True, capture_output=True,
                                   text=True).stdout.strip()
        named = re.search(r'kMozillaRootsVersion = "([^"]+)"', self.committed).group(1)
        if installed != named:
            self.skipTest(f"ca-certificates {installed} is installed, the table names {named}: "
                          "not compared (run scripts/make-uv-roots.py to move the table to it)")
        self.assertEqual(first.decode("ascii"), self.committed)

    def test_sorted_unique_and_holding_known_roots(self):
        entries = table_entries(self.committed)
        self.assertGreater(len(entries), 100)
        self.assertEqual(entries, sorted(set(entries)))
        for name, fingerprint in KNOWN_ROOTS.items():
            self.assertIn(fingerprint, entries, name)

    def test_the_test_ca_is_not_a_root_uv_carries(self):
        with tempfile.TemporaryDirectory() as tmp:
            subprocess.run(["sh", str(ROOT / "scripts" / "make-test-certs.sh"), tmp], check=True)
            pem = (pathlib.Path(tmp) / "trusted-ca.pem").read_text(encoding="ascii")
        fingerprint = hashlib.sha256(ssl.PEM_cert_to_DER_cert(pem)).hexdigest()
        self.assertNotIn(fingerprint, table_entries(self.committed))


if __name__ == "__main__":
    unittest.main()
