"""The committed table of the roots uv carries is what scripts/release/make-uv-roots.py
makes from the committed PEM, byte for byte: exactly the PEM's certificates,
those of the crate uv 0.11.28 compiles in, and not the test CA."""
import hashlib
import pathlib
import re
import ssl
import subprocess
import sys
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parent.parent
SCRIPT = ROOT / "scripts" / "release" / "make-uv-roots.py"
TABLE = ROOT / "src" / "network" / "uv_roots.inc"
PEM = ROOT / "src" / "network" / "uv_roots.pem"

CARRIED = {
    "ISRG Root X1": "96bcec06264976f37460779acf28c5a7cfe8a3c0aae11a8ffcee05c0bddf08c6",
    "ISRG Root X2": "69729b8e15a86efc177a57afb7171dfc64add28c2fca8cf1507e34453ccb1470",
    "DigiCert Global Root G2": "cb3ccbb76031e5e0138f8dd39a23f9de47ffc35e43c1144cea27d46a5ab1cb5f",
    "Amazon Root CA 1": "8ecde6884f3d87b1125ba31ac3fcb13d7016de7f57cc904fe1cb97c6ae98196e",
}
# In Debian 12's list of 2023, no longer in uv's.
DROPPED = {
    "DigiCert Global Root CA": "4348a0e9444c78cb265e058d5e8944b4d84f9662bd26db257f8934a443c70161",
    "GlobalSign Root CA": "ebd41040e4bb3ec742c9e381d31ef2a41a48b6685c96e7cef3c1df6cd4331c99",
    "Baltimore CyberTrust Root": "16af57a9f676b0ab126095aa5ebadef22ab31119d644ac95cd4b93dbf3f26aeb",
}


def generate(path):
    subprocess.run([sys.executable, str(SCRIPT), str(path)], check=True)
    return path.read_bytes()


def table_entries(text):
    return re.findall(r'^    "([0-9a-f]{64})",$', text, re.M)


def pem_fingerprints():
    blocks = re.findall(r"-----BEGIN CERTIFICATE-----\n.*?\n-----END CERTIFICATE-----",
                        PEM.read_text(encoding="utf-8"), re.S)
    return [hashlib.sha256(ssl.PEM_cert_to_DER_cert(b)).hexdigest() for b in blocks]


class UvRootsTable(unittest.TestCase):
    def setUp(self):
        self.committed = TABLE.read_text(encoding="ascii")

    def test_the_script_gives_the_committed_bytes(self):
        with tempfile.TemporaryDirectory() as tmp:
            first = generate(pathlib.Path(tmp) / "a.inc")
            second = generate(pathlib.Path(tmp) / "b.inc")
        self.assertEqual(first, second)
        self.assertEqual(first.decode("ascii"), self.committed)

    def test_exactly_the_118_roots_of_the_pem_sorted_and_named_by_crate(self):
        entries = table_entries(self.committed)
        self.assertEqual(len(entries), 118)
        self.assertEqual(entries, sorted(pem_fingerprints()))
        self.assertIn('kUvRootsSource = "webpki-root-certs 1.0.8";', self.committed)
        self.assertIn("webpki-root-certs 1.0.8", self.committed.splitlines()[1])

    def test_roots_uv_carries_are_in_and_those_it_dropped_out(self):
        entries = table_entries(self.committed)
        for name, fingerprint in CARRIED.items():
            self.assertIn(fingerprint, entries, name)
        for name, fingerprint in DROPPED.items():
            self.assertNotIn(fingerprint, entries, name)

    def test_a_block_whose_bytes_differ_from_its_stated_digest_stops_the_script(self):
        text = PEM.read_text(encoding="utf-8")
        stated = re.search(r"^# SHA-256 ([0-9a-f]{64})$", text, re.M).group(1)
        with tempfile.TemporaryDirectory() as tmp:
            tree = pathlib.Path(tmp)
            (tree / "scripts" / "release").mkdir(parents=True)
            (tree / "src" / "network").mkdir(parents=True)
            (tree / "scripts" / "release" / SCRIPT.name).write_bytes(SCRIPT.read_bytes())
            (tree / "src" / "network" / PEM.name).write_text(text.replace(stated, "0" * 64, 1), encoding="utf-8")
            run = subprocess.run([sys.executable, str(tree / "scripts" / "release" / SCRIPT.name)], capture_output=True, text=True)
            self.assertEqual(run.returncode, 1)
            self.assertIn(f"a certificate stated as {'0' * 64} has the SHA-256 {stated}", run.stderr)
            self.assertFalse((tree / "src" / "network" / TABLE.name).exists())

    def test_the_test_ca_is_not_a_root_uv_carries(self):
        with tempfile.TemporaryDirectory() as tmp:
            subprocess.run(["sh", str(ROOT / "scripts" / "testing" / "make-test-certs.sh"), tmp], check=True)
            pem = (pathlib.Path(tmp) / "trusted-ca.pem").read_text(encoding="ascii")
        fingerprint = hashlib.sha256(ssl.PEM_cert_to_DER_cert(pem)).hexdigest()
        self.assertNotIn(fingerprint, table_entries(self.committed))


if __name__ == "__main__":
    unittest.main()
