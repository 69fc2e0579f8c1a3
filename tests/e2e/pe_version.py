"""Reads the version resource of a PE file, as Explorer's Properties >
Details shows it: headers, resource tree, VS_VERSIONINFO (strings and fixed fields)."""
import struct

RT_VERSION = 16


def _section_offset(data, rva):
    """File offset of an RVA, through the section table."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE file")
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    table = pe + 24 + optional_size
    for i in range(sections):
        vsize, va, raw_size, raw = struct.unpack_from("<IIII", data, table + 40 * i + 8)
        if va <= rva < va + max(vsize, raw_size):
            return raw + rva - va
    raise ValueError(f"RVA {rva:#x} is in no section")


def _resource_root(data):
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    optional = pe + 24
    if struct.unpack_from("<H", data, optional)[0] != 0x20B:
        raise ValueError("not a PE32+ file")
    rva = struct.unpack_from("<I", data, optional + 112 + 2 * 8)[0]
    return rva, _section_offset(data, rva)


def _entries(data, root, directory):
    """(id or None for a named entry, offset, is_directory) of one level."""
    named, ids = struct.unpack_from("<HH", data, root + directory + 12)
    for i in range(named + ids):
        name, target = struct.unpack_from("<II", data, root + directory + 16 + 8 * i)
        yield (None if name & 0x80000000 else name), target & 0x7FFFFFFF, bool(target & 0x80000000)


def _version_block(data):
    _, root = _resource_root(data)
    for type_id, names, is_dir in _entries(data, root, 0):
        if type_id != RT_VERSION or not is_dir:
            continue
        for _, languages, _ in _entries(data, root, names):
            for _, leaf, leaf_is_dir in _entries(data, root, languages):
                if leaf_is_dir:
                    continue
                rva, size = struct.unpack_from("<II", data, root + leaf)
                start = _section_offset(data, rva)
                return data[start:start + size]
    raise ValueError("no version resource")


def _align(offset):
    return (offset + 3) & ~3


def _children(block, start, end):
    """(key, value bytes, children start, end) of each block in [start, end)."""
    while start + 6 <= end:
        length, value_length, kind = struct.unpack_from("<HHH", block, start)
        if length == 0:
            break
        key_end = start + 6
        while block[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = block[start + 6:key_end].decode("utf-16-le")
        value_at = _align(key_end + 2)
        value_size = value_length * 2 if kind == 1 else value_length
        yield key, block[value_at:value_at + value_size], _align(value_at + value_size), start + length
        start = _align(start + length)


def version_strings(path):
    """{name: text} of every StringFileInfo table of the file at `path`."""
    with open(path, "rb") as f:
        block = _version_block(f.read())
    (key, _, children, end), = _children(block, 0, len(block))
    if key != "VS_VERSION_INFO":
        raise ValueError(f"version resource starts with {key!r}")
    strings = {}
    for info, _, tables, info_end in _children(block, children, end):
        if info != "StringFileInfo":
            continue
        for _, _, entries, table_end in _children(block, tables, info_end):
            for name, value, _, _ in _children(block, entries, table_end):
                strings[name] = value.decode("utf-16-le").split("\0", 1)[0]
    return strings


def fixed_versions(path):
    """(FileVersion, ProductVersion) of the binary fields, four numbers each."""
    with open(path, "rb") as f:
        block = _version_block(f.read())
    (key, fixed, _, _), = _children(block, 0, len(block))
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed)
    if key != "VS_VERSION_INFO" or signature != 0xFEEF04BD:
        raise ValueError("no fixed version information")
    return ((file_ms >> 16, file_ms & 0xFFFF, file_ls >> 16, file_ls & 0xFFFF),
            (product_ms >> 16, product_ms & 0xFFFF, product_ls >> 16, product_ls & 0xFFFF))
