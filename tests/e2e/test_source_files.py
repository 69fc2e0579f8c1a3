"""Application sources as they are on users' machines: a file held open for
writing by the running application, and a file of several GiB."""
import os
import subprocess
import time
import unittest

from harness import BUILD_DIR, WINE_RUN, run_measured, wine_env
from scenario import DEPS_BANNER, DEPS_DONE, ScenarioTest, e2e_install, tagged, win
import source_stamp

HOLDFILE = BUILD_DIR / "tests" / "fixtures" / "holdfile" / "holdfile.exe"
EN = {"KESTROVA_NET": "en"}
PREFERENCE = tagged("网络偏好: 国际（环境变量 KESTROVA_NET）")
GIB = 1 << 30


def stored_digest(install):
    return (install.data_dir / "venv" / "app.stamp").read_text(encoding="utf-8").split("\n")[1]


class SourceFilesTest(ScenarioTest):
    DRIVE = "w"

    def setUp(self):
        super().setUp()
        self.make_world(international=False)
        self.install = e2e_install(self.drive)
        self.app = self.install.path / "apps" / "quorrel"
        first = self.world.run(self.install, env=EN)
        self.assertEqual(first.code, 0, first.text)

    def test_a_source_file_held_open_for_writing_is_digested_with_its_current_bytes(self):
        log = self.app / "quorrel_app" / "app.log"
        log.write_bytes(b"started\n")
        ready = self.install.path / "held"
        # The running application keeps its log open for writing; others may read.
        holder = subprocess.Popen([str(WINE_RUN), win(HOLDFILE), self.drive.win(log), self.drive.win(ready), "20000",
                                   "still running"], env=wine_env(), stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        try:
            deadline = time.monotonic() + 60
            while not ready.exists() and time.monotonic() < deadline:
                time.sleep(0.05)
            self.assertTrue(ready.exists(), "the holder never held the file")
            result = self.world.run(self.install, env=dict(EN, KESTROVA_STANDIN_EXIT="4"))
        finally:
            holder.kill()
            holder.wait(60)
        self.assertEqual(result.text, PREFERENCE + tagged(DEPS_BANNER, "使用国际网络安装依赖 ...", DEPS_DONE))
        self.assertEqual(result.code, 4)
        self.assertEqual(log.read_bytes(), b"started\nstill running")
        self.assertEqual(stored_digest(self.install), source_stamp.source_digest(self.app))

    def test_a_warm_start_over_a_3_gib_sparse_file_keeps_its_memory_flat(self):
        env = wine_env(self.world.merged_env(EN))
        command = [str(WINE_RUN), self.install.exe_win]
        _, flat_peak, text = run_measured(command, env, self.install.path.name)
        self.assertEqual(text, PREFERENCE)

        head, tail, size = b"model weights\x00\x01", b"\xffend", 3 * GIB
        big = self.app / "quorrel_app" / "weights.bin"
        with open(big, "wb") as f:
            f.write(head)
            f.truncate(size - len(tail))
            f.seek(size - len(tail))
            f.write(tail)
        self.assertLess(os.stat(big).st_blocks * 512, 64 << 20, "the file should be sparse")

        def weights(h):
            h = source_stamp.fnv_update(h, head)
            h = source_stamp.fnv_zeros(h, size - len(head) - len(tail))
            return source_stamp.fnv_update(h, tail)
        expected = source_stamp.source_digest(self.app, {"quorrel_app\\weights.bin": weights})

        installed = self.world.run(self.install, env=EN, timeout=600)
        self.assertEqual(installed.text, PREFERENCE + tagged(DEPS_BANNER, "使用国际网络安装依赖 ...", DEPS_DONE))
        self.assertEqual(stored_digest(self.install), expected)

        _, big_peak, text = run_measured(command, env, self.install.path.name)
        # Quiet: the stamp the launcher computes again equals the stored one.
        self.assertEqual(text, PREFERENCE)
        self.assertLess(big_peak - flat_peak, 8 * 1024, f"peak {big_peak} KiB vs {flat_peak} KiB")


if __name__ == "__main__":
    unittest.main()
