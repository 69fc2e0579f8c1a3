"""The real uv 0.11.28 under Wine 10 (real_uv_world.py): every uv step of a
first start done by uv itself, against loopback servers."""
import unittest

from real_uv_world import TEST_CA, RealUvTest


class RealUvFirstStartTest(RealUvTest):
    DRIVE = "r"

    def test_probe(self):
        world = self.make_real_world()
        install = self.real_install()
        first = self.run_real(install, env=TEST_CA)
        second = self.run_real(install, env=TEST_CA)
        print(second.code, second.text)
        print(first.code, first.text)
        print(world.records())


if __name__ == "__main__":
    unittest.main()
