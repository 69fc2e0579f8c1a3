"""The build's signing step on a copy of this tree's release launcher, with a
throw-away code-signing certificate: the signature verifies against that
certificate's CA, any changed byte breaks it, a wrong password or a refusing
time-stamp server leaves no signed file, and the password is never printed.
The only time-stamp server ever contacted is a loopback one."""
import http.server
import tempfile
import threading
import unittest
from pathlib import Path

from harness import RELEASE_EXE
from pe_image import DIR_SECURITY, PeImage
from signing import ThrowawayCertificate, sign


class RefusingTimestampServer(http.server.BaseHTTPRequestHandler):
    requests = []

    def do_POST(self):
        body = self.rfile.read(int(self.headers["Content-Length"]))
        self.requests.append((self.path, self.headers["Content-Type"], body))
        self.send_response(500)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def log_message(self, *args):
        pass


class Signing(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.folder = Path(cls.tmp.name)
        cls.cert = ThrowawayCertificate(cls.folder / "cert")
        cls.unsigned = RELEASE_EXE.read_bytes()

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def sign_copy(self, name, password_file=None, timestamp_url=""):
        out = self.folder / name
        code, output = sign(RELEASE_EXE, out, self.cert.pkcs12, password_file or self.cert.password_file, timestamp_url)
        self.assertNotIn(self.cert.password, output)
        return code, output, out

    def test_signature_verifies_with_the_throwaway_ca(self):
        code, output, signed = self.sign_copy("signed.exe")
        self.assertEqual(code, 0, output)
        self.assertEqual(self.cert.verify(signed)[0], 0, self.cert.verify(signed)[1])
        self.assertNotEqual(PeImage.read(signed).directories[DIR_SECURITY], (0, 0))
        self.assertEqual(RELEASE_EXE.read_bytes(), self.unsigned)

    def test_a_changed_byte_breaks_the_signature(self):
        code, output, signed = self.sign_copy("to-change.exe")
        self.assertEqual(code, 0, output)
        image = PeImage.read(signed)
        for section in (".text", ".rdata", ".rsrc"):
            with self.subTest(section):
                changed = bytearray(image.data)
                changed[image.section(section).raw_offset + 64] ^= 0x01
                target = self.folder / f"changed{section}.exe"
                target.write_bytes(changed)
                self.assertNotEqual(self.cert.verify(target)[0], 0)

    def test_wrong_password_leaves_no_file(self):
        wrong = self.folder / "wrong.pass"
        wrong.write_text("not-the-password")
        code, output, out = self.sign_copy("wrong.exe", password_file=wrong)
        self.assertNotEqual(code, 0)
        self.assertNotIn("not-the-password", output)
        self.assertFalse(out.exists())
        self.assertFalse(Path(f"{out}.signing").exists())

    def test_refusing_timestamp_server_fails_the_signing(self):
        RefusingTimestampServer.requests = []
        server = http.server.HTTPServer(("127.0.0.1", 0), RefusingTimestampServer)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        try:
            code, _, out = self.sign_copy("stamped.exe", timestamp_url=f"http://127.0.0.1:{server.server_port}/tsa")
        finally:
            server.shutdown()
            server.server_close()
        self.assertNotEqual(code, 0)
        self.assertFalse(out.exists())
        self.assertEqual([(path, kind) for path, kind, _ in RefusingTimestampServer.requests],
                         [("/tsa", "application/timestamp-query")])


if __name__ == "__main__":
    unittest.main()
