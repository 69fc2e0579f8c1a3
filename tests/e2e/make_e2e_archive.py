"""make_e2e_archive.py <uv stand-in exe> <out.zip> <out digest header>

The release archive the end-to-end launcher accepts: the uv stand-in as
uv-x86_64-pc-windows-msvc/uv.exe, and a header with the archive's SHA-256
for that launcher's catalogue. The header is rewritten only when the digest
changes, so an unchanged stand-in does not relink the launcher.
"""
import hashlib
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "fixtures"))
from uv_archive import FOLDER, build_archive  # noqa: E402


def main(standin, out_zip, out_header):
    data = build_archive([(FOLDER + "/uv.exe", Path(standin).read_bytes())])
    Path(out_zip).write_bytes(data)
    header = f'#define KESTROVA_UV_SHA256 "{hashlib.sha256(data).hexdigest()}"\n'
    target = Path(out_header)
    if not target.exists() or target.read_text() != header:
        target.write_text(header)


if __name__ == "__main__":
    main(*sys.argv[1:4])
