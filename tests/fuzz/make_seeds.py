#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora into tests/fuzz/corpus/<target>/.

The ZIP seeds are built by hand so that each shows one feature the reader
must handle: stored, deflate, a data descriptor, ZIP64 extra fields, an
entry named with backslashes. Those with a ZIP64 end record come from real
writers (Python's zipfile, Info-ZIP's zip -fz, bsdtar): uv.exe stored and
deflated, at the top and in a folder; tests/zip_archive_test.cpp extracts
them. Run again after changing it; commit the files.
"""
import io
import os
import shutil
import struct
import subprocess
import tempfile
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def deflate(data):
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()


def zip_bytes(entries, prefix=b""):
    """entries: (name, data, method, descriptor, zip64) tuples."""
    out = bytearray(prefix)
    central = bytearray()
    for name, data, method, descriptor, zip64 in entries:
        name = name.encode()
        body = deflate(data) if method == 8 else data
        crc = zlib.crc32(data)
        offset = len(out) - len(prefix)
        flags = 0x08 if descriptor else 0
        local_crc, local_c, local_u = (0, 0, 0) if descriptor else (crc, len(body), len(data))
        extra = b""
        if zip64:
            extra = struct.pack("<HHQQ", 1, 16, len(data), len(body))
            local_c = local_u = 0xFFFFFFFF
        out += struct.pack("<IHHHHHIIIHH", 0x04034B50, 45 if zip64 else 20, flags, method, 0, 0,
                           local_crc, local_c, local_u, len(name), len(extra)) + name + extra + body
        if descriptor:
            out += struct.pack("<IIII", 0x08074B50, crc, len(body), len(data))
        c_size, u_size, c_extra = len(body), len(data), b""
        if zip64:
            c_extra = struct.pack("<HHQQQ", 1, 24, len(data), len(body), offset)
            c_size = u_size = 0xFFFFFFFF
            offset = 0xFFFFFFFF
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 45 if zip64 else 20, 45 if zip64 else 20,
                               flags, method, 0, 0, crc, c_size, u_size, len(name), len(c_extra), 0, 0, 0, 0,
                               offset) + name + c_extra
    start = len(out) - len(prefix)
    out += central
    out += struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries), len(central), start, 0)
    return bytes(out)


EXE = b"MZ" + bytes(range(256)) * 4
FOLDER = "uv-x86_64-pc-windows-msvc"
FIXED_TIME = (2024, 1, 1, 0, 0, 0)
# (name in the archive, stored or not), the forms each writer gives.
ZIP64_FORMS = {"top_stored": ("uv.exe", True), "top_deflate": ("uv.exe", False),
               "folder_stored": (FOLDER + "/uv.exe", True), "folder_deflate": (FOLDER + "/uv.exe", False)}


def python_zip64(name, stored):
    """zipfile writes the ZIP64 end record only past 65535 entries; its limit
    lowered, it writes one for a single entry."""
    buf = io.BytesIO()
    saved = zipfile.ZIP_FILECOUNT_LIMIT
    zipfile.ZIP_FILECOUNT_LIMIT = 0
    try:
        with zipfile.ZipFile(buf, "w") as z:
            info = zipfile.ZipInfo(name, FIXED_TIME)
            info.compress_type = zipfile.ZIP_STORED if stored else zipfile.ZIP_DEFLATED
            z.writestr(info, EXE)
    finally:
        zipfile.ZIP_FILECOUNT_LIMIT = saved
    return buf.getvalue()


def tool_zip64(command, name, stored):
    """One run of an archiver over uv.exe laid out as `name`, in a scratch folder."""
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(EXE)
        os.utime(path, (1704067200, 1704067200))
        subprocess.run(command(stored) + ["out.zip", name], cwd=tmp, check=True, env=dict(os.environ, TZ="UTC"))
        with open(os.path.join(tmp, "out.zip"), "rb") as f:
            return f.read()


ZIP64_WRITERS = {
    "python": python_zip64,
    "infozip": lambda name, stored: tool_zip64(lambda s: ["zip", "-q", "-X", "-fz", "-0" if s else "-9"], name, stored),
    "bsdtar": lambda name, stored: tool_zip64(
        lambda s: ["bsdtar", "--format", "zip", "--options", "zip:zip64" + (",zip:compression=store" if s else ""),
                   "-cf"], name, stored),
}


def zip64_end_seeds():
    seeds = {}
    for writer, write in ZIP64_WRITERS.items():
        if writer != "python" and not shutil.which("zip" if writer == "infozip" else writer):
            raise SystemExit(f"{writer} is missing: scripts/commands/install-deps.sh installs it")
        for form, (name, stored) in ZIP64_FORMS.items():
            seeds[f"zip64_end_{writer}_{form}.zip"] = write(name, stored)
    return seeds


def raw_proxy_value(value):
    """An input the proxy target reads as exactly this value in HTTPS_PROXY: its
    flag and the variable's index are taken from the end."""
    return value + b"\x00\x00"


SEEDS = {
    "zip_reader_fuzz": {
        "stored.zip": zip_bytes([("uv.exe", EXE, 0, False, False)]),
        "deflate.zip": zip_bytes([("uv-x86_64-pc-windows-msvc/uv.exe", EXE, 8, False, False),
                                  ("uvx.exe", b"x" * 100, 8, False, False)]),
        "data_descriptor.zip": zip_bytes([("uv.exe", EXE, 8, True, False)]),
        "zip64_extra.zip": zip_bytes([("uv.exe", EXE, 0, False, True), ("b.txt", b"hello", 8, False, True)]),
        "backslash_name.zip": zip_bytes([("dist\\uv.exe", EXE, 8, False, False)]),
        "stub_prefix.zip": zip_bytes([("uv.exe", b"abc", 0, False, False)], prefix=b"MZ stub " * 8),
        "empty.zip": zip_bytes([]),
        **zip64_end_seeds(),
    },
    "command_line_fuzz": {
        "quotes_and_backslashes": b"\x03\x01\x02\x00\x03\x01\x03\x01\x02\x01\x00" * 4,
        "plain": b"hello world \"quoted arg\" back\\\\slash",
    },
    "utf_fuzz": {
        "mixed": "A é 中 😀".encode() + b"\xf0\x9f\x98 \xe0\x80\x80 \xed\xa0\x80 \xf4\x90\x80\x80 \xc2",
        "surrogates_le": b"\x3d\xd8\x00\xde\x3d\xd8\x41\x00\x00\xde",
        "bom": b"\xef\xbb\xbfnet = cn\n",
    },
    "proxy_choice_fuzz": {
        "structured": bytes([1, 1, 0]) + bytes(range(1, 64)),
        "raw_value": b"\x00" + b"alice:s3cret@proxy:8080/?next=https://x",
        "socks": b"\x00socks5://u:p%40ss@[::1]:1080",
        "ambiguous_scheme": raw_proxy_value(b"c1c:///PWQZ@ccaaaaa"),
        "token_as_user": raw_proxy_value(b"socks5://ghp_TOKEN1234@127.0.0.1:1"),
        "line_break": raw_proxy_value(b"socks5://127.0.0.1:1\n[Quorrel] \x1b[31mx\\x0a\xe2\x80\xa8"),
    },
    "lock_and_urls_fuzz": {
        # First byte 0: a lock; 1: a path for a file URL; 2: a URL for its authority;
        # 3: a base URL's authority and path, then a redirect's Location.
        "lock_exported": b"\x00\xef\xbb\xbf# via uv export\r\nidna==3.10 \\\r\n    --hash=sha256:" + b"0" * 64 + b"\r\n",
        "lock_options": b"\x00-r base.txt\n  \\\n  -e x\n# c \\\n--hash=sha256:00\n",
        "file_url_path": b"\x01" + bytes(range(1, 96)),
        "url_authority": b"\x02https://user:p@ss@[::1]:8443/path?q=1#frag",
        "url_no_scheme": b"\x02host.example:80?x",
        "location_relative": b"\x03nexus.example:8443\\/repository/uv/a.zip\\../b/./c.zip?t=%40#f\x01",
        "location_other_origin": b"\x03n\\/r/uv\\//cdn.example/x?y\x00",
    },
    "edition_decision_fuzz": {
        "setting_and_files": bytes(range(64)),
        "all_absent": b"\x01" * 16,
        "hostile": bytes((i * 37) & 0xFF for i in range(256)),
    },
}

for target, files in SEEDS.items():
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
