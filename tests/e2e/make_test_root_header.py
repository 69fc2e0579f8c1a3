"""make_test_root_header.py <tls dir> <header>: makes the test certificates
(scripts/testing/make-test-certs.sh, which keeps those already made) and writes a
header naming the test CA's SHA-256 as a root uv carries."""
import hashlib
import pathlib
import ssl
import subprocess
import sys

tls, header = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
subprocess.run(["sh", str(pathlib.Path(__file__).resolve().parents[2] / "scripts" / "testing" / "make-test-certs.sh"), str(tls)],
               check=True)
der = ssl.PEM_cert_to_DER_cert((tls / "trusted-ca.pem").read_text(encoding="ascii"))
text = f'#define KESTROVA_EXTRA_UV_ROOTS "{hashlib.sha256(der).hexdigest()}"\n'
header.write_text(text)
