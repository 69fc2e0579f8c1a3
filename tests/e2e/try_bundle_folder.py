"""A team's release build with a full bundle, for the try-it step of
scripts/test.sh:

  try_bundle_folder.py <folder> <stand-in uv archive>

Writes <folder>/app (sample/apps/inkwell with a lock of its own), and
<folder>/bundle: the stand-in uv archive, a stand-in Python archive and the
wheels the lock and the build back-end need (small wheels made here, so the
lock's hashes are theirs), then configures <folder>/build with them,
pinning the stand-ins' digests as the tests' builds do."""
import hashlib
import io
import shutil
import subprocess
import sys
import zipfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
PY_ARCHIVE = "20250612/cpython-3.13.5+20250612-x86_64-pc-windows-msvc-install_only_stripped.tar.gz"


def wheel(name, version):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as z:
        z.writestr(zipfile.ZipInfo(f"{name}-{version}.dist-info/METADATA", (1980, 1, 1, 0, 0, 0)),
                   f"Metadata-Version: 2.1\nName: {name}\nVersion: {version}\n")
    return f"{name}-{version}-py3-none-any.whl", out.getvalue()


def main(folder, uv_archive):
    folder = Path(folder)
    shutil.rmtree(folder, ignore_errors=True)
    app = folder / "app"
    shutil.copytree(ROOT / "sample" / "apps" / "inkwell", app, ignore=shutil.ignore_patterns("__pycache__"))
    bundle = folder / "bundle"
    (bundle / "wheels").mkdir(parents=True)
    shutil.copy(uv_archive, bundle / "uv-x86_64-pc-windows-msvc.zip")
    python = bundle / "python" / PY_ARCHIVE
    python.parent.mkdir(parents=True)
    python.write_bytes(b"stand-in CPython archive\n")
    lock = ""
    for name, version in (("idna", "3.10"), ("setuptools", "80.9.0")):
        filename, data = wheel(name, version)
        (bundle / "wheels" / filename).write_bytes(data)
        if name == "idna":
            lock = f"idna==3.10 \\\n    --hash=sha256:{hashlib.sha256(data).hexdigest()}\n"
    (app / "requirements.lock").write_text(lock)
    subprocess.run(["cmake", "--preset", "release", "-B", str(folder / "build"), "-DKESTROVA_APP_ID=inkwell",
                    "-DKESTROVA_APP_NAME=Inkwell 墨水", "-DKESTROVA_APP_MODULE=inkwell_app",
                    f"-DKESTROVA_APP_SOURCE={app}", "-DKESTROVA_WINDOWED_FAILURE_NOTICE=ON",
                    f"-DKESTROVA_BUNDLE_DIR={bundle}", "-DKESTROVA_REQUIRE_OFFLINE=ON",
                    f"-DKESTROVA_UV_SHA256={hashlib.sha256(Path(uv_archive).read_bytes()).hexdigest()}",
                    f"-DKESTROVA_PYTHON_ARCHIVE={PY_ARCHIVE}",
                    f"-DKESTROVA_PYTHON_ARCHIVE_SHA256={hashlib.sha256(python.read_bytes()).hexdigest()}"],
                   cwd=ROOT, stdout=subprocess.DEVNULL, check=True)


if __name__ == "__main__":
    main(*sys.argv[1:])
