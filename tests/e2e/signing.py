"""Authenticode helpers for the signing suites: a throw-away certificate
(scripts/testing/make-test-certs.sh), the build's own signing step and osslsigncode's
verification with that certificate's CA as the only trust anchor."""
import shutil
import subprocess

from harness import SOURCE_DIR

OSSLSIGNCODE = shutil.which("osslsigncode")


class ThrowawayCertificate:
    def __init__(self, folder):
        subprocess.run([str(SOURCE_DIR / "scripts" / "testing" / "make-test-certs.sh"), str(folder), "code-signing"],
                       check=True, stdout=subprocess.DEVNULL)
        self.pkcs12 = folder / "codesign.p12"
        self.password_file = folder / "codesign.pass"
        self.password = self.password_file.read_text()
        self.ca = folder / "codesign-ca.pem"

    def verify(self, exe):
        """osslsigncode's exit code and output for <exe> against the throw-away CA."""
        proc = subprocess.run([OSSLSIGNCODE, "verify", "-CAfile", str(self.ca), "-in", str(exe)],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        return proc.returncode, proc.stdout


def sign(exe, out, pkcs12, password_file, timestamp_url=""):
    """The build's signing step (cmake/sign-exe.cmake); its exit code and all it printed."""
    proc = subprocess.run(
        ["cmake", f"-DTOOL={OSSLSIGNCODE}", f"-DIN={exe}", f"-DOUT={out}", f"-DPKCS12={pkcs12}",
         f"-DPASSWORD_FILE={password_file}", f"-DTIMESTAMP_URL={timestamp_url}", "-DDESCRIPTION=Quorrel",
         "-P", str(SOURCE_DIR / "cmake" / "sign-exe.cmake")],
        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return proc.returncode, proc.stdout
