"""res/quorrel.ico, the default icon: the 16, 32, 48 and 256 px images
Windows asks for, the larger two made from the drawn 32 px image by
scripts/release/make-icon.py, which gives the same bytes when run again."""
import struct
import subprocess
import tempfile
import unittest
from pathlib import Path

from harness import SOURCE_DIR

ICON = SOURCE_DIR / "res" / "quorrel.ico"


class DefaultIcon(unittest.TestCase):
    def test_four_sizes_the_largest_a_png(self):
        data = ICON.read_bytes()
        self.assertEqual(struct.unpack_from("<HHH", data), (0, 1, 4))
        images = []
        for i in range(4):
            width, height, _, _, _, bpp, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
            png = data[offset:offset + 8] == b"\x89PNG\r\n\x1a\n"
            images.append((width or 256, height or 256, bpp, png))
        self.assertEqual(images, [(16, 16, 32, False), (32, 32, 32, False), (48, 48, 32, False), (256, 256, 32, True)])

    def test_the_script_writes_the_same_bytes_again(self):
        with tempfile.TemporaryDirectory() as tmp:
            again = Path(tmp) / "again.ico"
            subprocess.run(["python3", str(SOURCE_DIR / "scripts" / "release" / "make-icon.py"), str(ICON), str(again)], check=True)
            self.assertEqual(again.read_bytes(), ICON.read_bytes())


if __name__ == "__main__":
    unittest.main()
