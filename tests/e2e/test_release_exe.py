"""The shipped launcher as the linker wrote it (the top-level target of this
build tree, flags as in the release preset): run-time protections in the PE
header, the stack protector linked in, no build path, no clock time, no
signature unless asked for.

The exe is stripped, so what went into it is read from the map file the same
link wrote beside it (<exe>.map)."""
import re
import unittest
from pathlib import Path

from harness import BUILD_DIR, RELEASE_EXE, SOURCE_DIR
from pe_image import DIR_BASERELOC, DIR_DEBUG, DIR_SECURITY, PeImage

EPOCH_FILE = BUILD_DIR / "source-date-epoch"

DLL_CHARACTERISTICS = [
    ("HIGH_ENTROPY_VA", 0x0020),
    ("DYNAMIC_BASE", 0x0040),
    ("NX_COMPAT", 0x0100),
    ("TERMINAL_SERVER_AWARE", 0x8000),
]


class ReleaseExe(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.image = PeImage.read(RELEASE_EXE)
        cls.map = Path(f"{RELEASE_EXE}.map").read_text()

    def test_protection_flags_are_set(self):
        for name, bit in DLL_CHARACTERISTICS:
            with self.subTest(name):
                self.assertTrue(self.image.dll_characteristics & bit, f"{self.image.dll_characteristics:#06x}")

    def test_relocations_are_kept_so_the_image_can_move(self):
        self.assertEqual(self.image.characteristics & 0x0001, 0, "IMAGE_FILE_RELOCS_STRIPPED")
        self.assertGreater(self.image.directories[DIR_BASERELOC][1], 0)

    def test_stack_protector_is_linked_in_from_the_static_library(self):
        self.assertRegex(self.map, r"libssp\.a\(ssp\.o\)\n\s+\S+ \(__stack_chk_fail\)")
        address = int(re.search(r"^\s+0x([0-9a-f]+)\s+__stack_chk_fail$", self.map, re.M).group(1), 16)
        text = self.image.section(".text")
        self.assertLessEqual(text.rva, address - self.image.image_base)
        self.assertLess(address - self.image.image_base, text.rva + text.virtual_size)

    def test_guard_is_seeded_before_libssp_would_load_a_crypto_provider(self):
        # Constructors run from the end of the list: a prioritised one first.
        self.assertRegex(self.map, r"\n \.ctors\.\d+ +0x[0-9a-f]+ +0x8 .*\(stack_guard\.cpp\.obj\)\n")

    def test_imports_no_runtime_library(self):
        dlls = self.image.imported_dlls()
        self.assertIn("KERNEL32.dll", dlls)
        self.assertEqual([d for d in dlls if d.lower().startswith("lib")], [])

    def test_network_and_certificate_dlls_are_only_delay_loaded(self):
        dlls = [d.lower() for d in self.image.imported_dlls()]
        for dll in ("winhttp.dll", "bcrypt.dll", "crypt32.dll", "ws2_32.dll"):
            with self.subTest(dll=dll):
                self.assertNotIn(dll, dlls)
                self.assertIn(dll.encode(), self.image.data.lower())

    def test_time_stamp_is_the_source_date_epoch_and_only_there(self):
        self.assertEqual(self.image.timestamp, int(EPOCH_FILE.read_text()))
        self.assertEqual(set(self.image.resource_time_stamps()), {0})
        self.assertEqual(self.image.directories[DIR_DEBUG], (0, 0))

    def test_no_build_path_inside(self):
        for folder in {str(SOURCE_DIR), str(BUILD_DIR), str(BUILD_DIR.resolve())}:
            for encoding in ("utf-8", "utf-16-le"):
                with self.subTest(folder=folder, encoding=encoding):
                    self.assertNotIn(folder.encode(encoding), self.image.data)

    def test_unsigned_and_under_a_megabyte(self):
        self.assertEqual(self.image.directories[DIR_SECURITY], (0, 0))
        self.assertLess(len(self.image.data), 1_000_000)


if __name__ == "__main__":
    unittest.main()
