"""Reads the headers of a PE32+ image: enough to check what the linker and a
signing tool wrote (flags, time stamp, data directories, sections, imports)."""
import struct
import sys
from dataclasses import dataclass

DIR_IMPORT, DIR_RESOURCE, DIR_SECURITY, DIR_BASERELOC, DIR_DEBUG = 1, 2, 4, 5, 6


@dataclass
class Section:
    name: str
    rva: int
    virtual_size: int
    raw_offset: int
    raw_size: int


class PeImage:
    def __init__(self, data):
        self.data = data
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        (self.machine, count, self.timestamp, _, _, opt_size,
         self.characteristics) = struct.unpack_from("<HHIIIHH", data, pe + 4)
        opt = pe + 24
        self.magic = struct.unpack_from("<H", data, opt)[0]
        if self.magic != 0x20B:
            raise ValueError("not PE32+")
        self.image_base = struct.unpack_from("<Q", data, opt + 24)[0]
        self.dll_characteristics = struct.unpack_from("<H", data, opt + 70)[0]
        dir_count = struct.unpack_from("<I", data, opt + 108)[0]
        self.directories = [struct.unpack_from("<II", data, opt + 112 + 8 * i) for i in range(dir_count)]
        self.sections = []
        for i in range(count):
            name, vsize, rva, raw_size, raw_offset = struct.unpack_from("<8sIIII", data, opt + opt_size + 40 * i)
            self.sections.append(Section(name.rstrip(b"\0").decode("ascii"), rva, vsize, raw_offset, raw_size))

    @classmethod
    def read(cls, path):
        return cls(path.read_bytes())

    def section(self, name):
        return next(s for s in self.sections if s.name == name)

    def offset(self, rva):
        for s in self.sections:
            if s.rva <= rva < s.rva + max(s.virtual_size, s.raw_size):
                return s.raw_offset + rva - s.rva
        raise ValueError(f"RVA {rva:#x} is in no section")

    def c_string(self, rva):
        start = self.offset(rva)
        return self.data[start:self.data.index(b"\0", start)].decode("ascii")

    def imported_dlls(self):
        rva, _ = self.directories[DIR_IMPORT]
        names, at = [], self.offset(rva)
        while True:
            name_rva = struct.unpack_from("<I", self.data, at + 12)[0]
            if name_rva == 0:
                return names
            names.append(self.c_string(name_rva))
            at += 20

    def delay_loads(self, dll):
        """Whether the image names `dll` without importing it at load time.
        GNU ld leaves the delay-import directory empty, so the name it keeps
        for the delay-load helper is what shows it."""
        return (dll.lower() not in (name.lower() for name in self.imported_dlls())
                and dll.lower().encode() in self.data.lower())

    def resource_time_stamps(self):
        """The time stamp of every directory in the resource tree."""
        root = self.offset(self.directories[DIR_RESOURCE][0])
        stamps, pending = [], [0]
        while pending:
            at = root + pending.pop()
            stamp, _, _, named, ids = struct.unpack_from("<IHHHH", self.data, at + 4)
            stamps.append(stamp)
            for i in range(named + ids):
                target = struct.unpack_from("<I", self.data, at + 16 + 8 * i + 4)[0]
                if target & 0x80000000:
                    pending.append(target & 0x7FFFFFFF)
        return stamps


if __name__ == "__main__":
    # pe_image.py <exe>: its imports and whether it delay-loads user32.dll,
    # one line (scripts/test.sh checks the try-it twin with it).
    image = PeImage(open(sys.argv[1], "rb").read())
    print(f"imports {', '.join(sorted(image.imported_dlls()))}; "
          f"delay-loads user32.dll: {'yes' if image.delay_loads('user32.dll') else 'no'}")
