"""make_e2e_archive.py <uv stand-in exe | uv wheel> <out.zip> <out digest header>

The release archive an end-to-end launcher accepts, and a header with the
archive's SHA-256 for that launcher's catalogue. From the uv stand-in: the
stand-in as uv-x86_64-pc-windows-msvc/uv.exe. From uv's win_amd64 wheel: the
real uv.exe, uvx.exe and uvw.exe at the archive's root, as the Windows
release archive holds them. The header is rewritten only when the digest
changes, so an unchanged archive does not relink the launcher.
"""
import hashlib
import sys
import zipfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "fixtures"))
from uv_archive import FOLDER, build_archive  # noqa: E402

WHEEL_SCRIPTS = "uv-0.11.28.data/scripts/"


def entries_of(source):
    if source.endswith(".whl"):
        with zipfile.ZipFile(source) as wheel:
            return [(name, wheel.read(WHEEL_SCRIPTS + name)) for name in ("uv.exe", "uvx.exe", "uvw.exe")]
    return [(FOLDER + "/uv.exe", Path(source).read_bytes())]


def main(source, out_zip, out_header):
    data = build_archive(entries_of(source))
    Path(out_zip).write_bytes(data)
    header = f'#define KESTROVA_UV_SHA256 "{hashlib.sha256(data).hexdigest()}"\n'
    target = Path(out_header)
    if not target.exists() or target.read_text() != header:
        target.write_text(header)


if __name__ == "__main__":
    main(*sys.argv[1:4])
