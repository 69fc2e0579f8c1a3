"""Faults the launcher must survive without losing anything: a kill in the
middle of the download, two launchers at once (one provisions, the other
waits for it, also when the first is killed), a uv.exe placed and held by
another launcher meanwhile, a scanner holding the fresh uv.exe, files that are
not UTF-8, and shared folders open to everyone."""
import shutil
import stat
import subprocess
import threading
import unittest

from harness import BUILD_DIR, WINE_RUN, wait_for, wine_env
from scenario import (DEPS_BANNER, DEPS_DONE, E2E_ARCHIVE, VENV_BANNER, ScenarioTest, e2e_install,
                      international_first_start, serve_archive, serve_held, tagged, win)

HOLDFILE = BUILD_DIR / "tests" / "fixtures" / "holdfile" / "holdfile.exe"
SCANNER = BUILD_DIR / "tests" / "fixtures" / "scanner" / "scanner.exe"
UV_STANDIN = (BUILD_DIR / "tests" / "fixtures" / "standins" / "uv.exe")
EN = {"KESTROVA_NET": "en"}
PREFERENCE = tagged("网络偏好: 国际（环境变量 KESTROVA_NET）")
WAITING = "提示：另一个启动正在准备 Python 环境，等待其完成 ...\n"


def first_start_text(install):
    return international_first_start(install, "Q")


class FaultsTest(ScenarioTest):
    DRIVE = "q"

    def setUp(self):
        super().setUp()
        self.make_world(international=False)
        self.archive = E2E_ARCHIVE.read_bytes()
        self.uv_dir = self.drive.root / "kestrova-shared" / "uv" / "0.11.28"

    def assert_uv_complete(self):
        self.assertEqual((self.uv_dir / "uv.exe").read_bytes(), UV_STANDIN.read_bytes())

    def assert_quiet_start(self, install):
        again = self.world.run(install, env=EN)
        self.assertEqual((again.code, again.text), (0, PREFERENCE))

    def test_killed_in_the_middle_of_the_download_then_the_next_start_completes(self):
        release, half = threading.Event(), threading.Event()
        self.world.servers[47443].behaviour = serve_held(self.archive, release, half)
        install = e2e_install(self.drive)
        running = self.world.start(install, env=EN)
        self.assertTrue(half.wait(60), "the download never started")
        self.assertTrue(wait_for(lambda: any(p.name.startswith("uv-download-") for p in self.uv_dir.iterdir())))
        running.kill()
        running.finish()
        release.set()
        self.assertFalse((self.uv_dir / "uv.exe").exists())
        # The killed run's scratch file stays (another pid never touches it).
        leftovers = [p.name for p in self.uv_dir.iterdir()]
        self.assertEqual(len(leftovers), 1, leftovers)

        self.world.servers[47443].behaviour = serve_archive(self.archive)
        result = self.world.run(install, env=EN)
        self.assertEqual(result.code, 0, result.text)
        self.assert_uv_complete()
        self.assertEqual(sorted(p.name for p in self.uv_dir.iterdir()), sorted(leftovers + ["uv.exe"]))
        self.assert_quiet_start(install)

    def test_two_launchers_started_at_the_same_moment_on_one_fresh_folder(self):
        install = e2e_install(self.drive)
        runs = [self.world.start(install, env=EN) for _ in range(2)]
        results = [r.finish() for r in runs]
        # The later one either replaces uv.exe or, refused because the
        # earlier one runs it, uses that one: both start the application.
        for result in results:
            self.assertEqual(result.code, 0, result.text)
        self.assert_uv_complete()
        self.assertEqual([p.name for p in self.uv_dir.iterdir()], ["uv.exe"])
        # One provisioned; the other waited for it, or came when all was done.
        self.assertEqual(sorted(r.text for r in results),
                         sorted([first_start_text(install), PREFERENCE + WAITING])
                         if WAITING in results[0].text + results[1].text
                         else sorted([first_start_text(install), PREFERENCE]))
        self.assert_one_provisioning(self.world.records(), apps=2)
        self.assertEqual(self.world.downloads(), 1)
        # The stored stamp matches the sources: the next start installs nothing.
        self.assert_quiet_start(install)
        self.assertEqual([r["program"] for r in self.world.records()], ["python"])

    def assert_one_provisioning(self, records, apps):
        """uv ran once for each step, the application `apps` times."""
        self.assertEqual([r["args"][0] for r in records if r["program"] == "uv"], ["python", "venv", "pip"])
        self.assertEqual(sum(1 for r in records if r["program"] == "python"), apps)

    @staticmethod
    def stop(running):
        """A start a failed test left running; none outlives its test."""
        if running.proc.poll() is None:
            running.kill()
            running.proc.wait(60)

    def start_held_first(self, install):
        """A first start kept in its download (so holding the lock), and a
        second start seen waiting for it; the event lets the download go on."""
        release = threading.Event()
        for server in self.world.servers.values():
            server.behaviour = serve_held(self.archive, release)
        first = self.world.start(install, env=EN)
        self.addCleanup(self.stop, first)
        self.assertTrue(wait_for(lambda: self.uv_dir.exists() and any(
            p.name.startswith("uv-download-") for p in self.uv_dir.iterdir())), "the download never started")
        second = self.world.start(install, env=EN)
        self.addCleanup(self.stop, second)
        waiting = wait_for(lambda: WAITING.encode() in second.stderr_so_far())
        if not waiting:
            release.set()
        self.assertTrue(waiting, second.stderr_so_far().decode(errors="replace"))
        return first, second, release

    def test_a_second_start_waits_for_the_one_provisioning_and_finds_everything_done(self):
        install = e2e_install(self.drive)
        first, second, release = self.start_held_first(install)
        release.set()
        results = [first.finish(), second.finish()]
        self.assertEqual([(r.code, r.text) for r in results],
                         [(0, first_start_text(install)), (0, PREFERENCE + WAITING)])
        self.assert_one_provisioning(self.world.records(), apps=2)
        self.assertEqual(self.world.downloads(), 1)
        self.assertEqual([p.name for p in self.uv_dir.iterdir()], ["uv.exe"])
        self.assert_quiet_start(install)

    def test_a_start_waiting_for_one_that_is_killed_provisions_itself(self):
        install = e2e_install(self.drive)
        first, second, release = self.start_held_first(install)
        first.kill()
        first.finish()
        release.set()
        result = second.finish()
        # The system dropped the killed start's lock; its scratch file stays.
        self.assertEqual((result.code, result.text),
                         (0, PREFERENCE + WAITING + first_start_text(install)[len(PREFERENCE):]))
        self.assert_one_provisioning(self.world.records(), apps=1)
        self.assert_uv_complete()
        names = sorted(p.name for p in self.uv_dir.iterdir())
        self.assertEqual(len(names), 2, names)
        self.assertRegex(names[0], r"^uv-download-\d+")
        self.assertEqual(names[1], "uv.exe")
        self.assert_quiet_start(install)

    # Two installs on one drive: their own venvs, one kestrova-shared (uv and
    # the managed Python). Only the uv download and the Python step are shared.

    @staticmethod
    def own_steps(install):
        """A first start's lines once uv and Python are there: venv and dependencies."""
        venv = install.exe_win.rsplit("\\", 1)[0] + "\\.kestrova\\quorrel\\venv"
        return tagged(VENV_BANNER, f"Python 环境就绪: {venv}", DEPS_BANNER, "使用国际网络安装依赖 ...", DEPS_DONE)

    def assert_shared_steps_once(self, records, apps):
        """One uv download (counted by the caller), one python install, each
        install's own venv and dependencies, the application `apps` times."""
        self.assertEqual(sorted(r["args"][0] for r in records if r["program"] == "uv"),
                         sorted(["python"] + ["venv", "pip"] * apps))
        self.assertEqual(sum(1 for r in records if r["program"] == "python"), apps)
        self.assertEqual(self.world.downloads(), 1)
        self.assertEqual([p.name for p in self.uv_dir.iterdir()], ["uv.exe"])
        self.assert_uv_complete()

    def test_two_installs_on_one_drive_started_at_the_same_moment(self):
        installs = [e2e_install(self.drive), e2e_install(self.drive)]
        runs = [self.world.start(install, env=EN) for install in installs]
        results = [r.finish() for r in runs]
        for result in results:
            self.assertEqual(result.code, 0, result.text)
        # One of them fetched uv and Python; the other found them there, or
        # waited for them: either way it made only its own venv.
        first = 0 if results[0].text == first_start_text(installs[0]) else 1
        other = 1 - first
        self.assertEqual(results[first].text, first_start_text(installs[first]))
        self.assertIn(results[other].text, [PREFERENCE + self.own_steps(installs[other]),
                                            PREFERENCE + WAITING + self.own_steps(installs[other])])
        self.assert_shared_steps_once(self.world.records(), apps=2)
        for install in installs:
            self.assert_quiet_start(install)

    def start_second_install_waiting(self):
        """A first install's start held in its download (so in the shared
        steps), and another install's first start seen waiting for it."""
        release = threading.Event()
        for server in self.world.servers.values():
            server.behaviour = serve_held(self.archive, release)
        installs = [e2e_install(self.drive), e2e_install(self.drive)]
        first = self.world.start(installs[0], env=EN)
        self.addCleanup(release.set)
        self.addCleanup(self.stop, first)
        self.assertTrue(wait_for(lambda: self.uv_dir.exists() and any(
            p.name.startswith("uv-download-") for p in self.uv_dir.iterdir())), "the download never started")
        second = self.world.start(installs[1], env=EN)
        self.addCleanup(self.stop, second)
        waiting = wait_for(lambda: WAITING.encode() in second.stderr_so_far()
                           or len(list(self.uv_dir.iterdir())) > 1)
        self.assertTrue(waiting, second.stderr_so_far().decode(errors="replace"))
        return installs, first, second, release

    def test_another_install_waits_for_the_shared_steps_and_makes_only_its_own_venv(self):
        installs, first, second, release = self.start_second_install_waiting()
        release.set()
        results = [first.finish(), second.finish()]
        self.assertEqual([(r.code, r.text) for r in results],
                         [(0, first_start_text(installs[0])), (0, PREFERENCE + WAITING + self.own_steps(installs[1]))])
        self.assert_shared_steps_once(self.world.records(), apps=2)
        shared_lock = self.drive.root / "kestrova-shared" / "provision.lock"
        locks = [shared_lock] + [install.data_dir / "provision.lock" for install in installs]
        self.assertEqual([lock.read_bytes() for lock in locks], [b""] * 3)
        for lock in locks:
            lock.unlink()
        # A warm start opens neither lock; a third install, finding uv and
        # Python there, makes its venv under its own lock only.
        for install in installs:
            self.assert_quiet_start(install)
        third = e2e_install(self.drive)
        result = self.world.run(third, env=EN)
        self.assertEqual((result.code, result.text), (0, PREFERENCE + self.own_steps(third)))
        self.assertEqual([lock.exists() for lock in locks + [third.data_dir / "provision.lock"]],
                         [False, False, False, True])

    def test_another_install_waiting_for_one_that_is_killed_fetches_uv_and_python_itself(self):
        installs, first, second, release = self.start_second_install_waiting()
        first.kill()
        first.finish()
        release.set()
        result = second.finish()
        self.assertEqual((result.code, result.text),
                         (0, PREFERENCE + WAITING + first_start_text(installs[1])[len(PREFERENCE):]))
        self.assert_one_provisioning(self.world.records(), apps=1)
        self.assert_uv_complete()
        names = sorted(p.name for p in self.uv_dir.iterdir())
        self.assertEqual(len(names), 2, names)
        self.assertRegex(names[0], r"^uv-download-\d+")
        self.assert_quiet_start(installs[1])

    def test_a_uv_exe_that_appears_and_is_held_open_during_the_download_is_used(self):
        release = threading.Event()
        for server in self.world.servers.values():
            server.behaviour = serve_held(self.archive, release)
        install = e2e_install(self.drive)
        running = self.world.start(install, env=dict(EN, KESTROVA_STANDIN_EXIT="5"))
        self.assertTrue(wait_for(lambda: self.uv_dir.exists() and any(
            p.name.startswith("uv-download-") for p in self.uv_dir.iterdir())))
        # Meanwhile another launcher put uv.exe in place and is running it.
        shutil.copy(UV_STANDIN, self.uv_dir / "uv.exe")
        ready = self.uv_dir.parent / "held"
        holder = subprocess.Popen([str(WINE_RUN), win(HOLDFILE), self.drive.win(self.uv_dir / "uv.exe"),
                                   self.drive.win(ready), "8000"], env=wine_env(), stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        try:
            self.assertTrue(wait_for(ready.exists))
            release.set()
            result = running.finish()
        finally:
            holder.wait(60)
        # Whether the new file replaced the held one (Windows) or the rename
        # was refused (Wine), the start goes on with a complete uv.exe.
        self.assertEqual(result.text, first_start_text(install))
        self.assertEqual(result.code, 5)
        self.assert_uv_complete()
        self.assertEqual([p.name for p in self.uv_dir.iterdir()], ["uv.exe"])
        self.assert_quiet_start(install)

    def test_a_scanner_holding_the_staged_uv_exe_is_waited_for(self):
        undisturbed = self.world.run(e2e_install(self.drive, name="scanned"), env=EN)
        self.assertEqual(undisturbed.code, 0, undisturbed.text)
        self.drive.clear()
        install = e2e_install(self.drive, name="scanned")
        caught = self.drive.root / "caught"
        scanner = subprocess.Popen([str(WINE_RUN), win(SCANNER), self.drive.win(self.uv_dir), self.drive.win(caught),
                                    "300"], env=wine_env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            self.assertTrue(wait_for(caught.exists), "the scanner never started watching")
            result = self.world.run(install, env=EN)
        finally:
            scanned = scanner.wait(90)
        # It held the staged file before the launcher could move it into place.
        self.assertEqual(scanned, 0)
        self.assertRegex(caught.read_text(), r"^uv\.exe\.tmp-\d+$")
        self.assertEqual((result.code, result.stderr), (undisturbed.code, undisturbed.stderr))
        self.assert_uv_complete()
        self.assertEqual([p.name for p in self.uv_dir.iterdir()], ["uv.exe"])

    def test_a_shared_folder_that_is_the_users_own_link_elsewhere_is_used(self):
        # Wine shows a host symbolic link as a reparse point: both of its ends
        # are checked, both are the user's, so no fallback hint.
        elsewhere = self.drive.root / "elsewhere" / "shared"
        elsewhere.mkdir(parents=True)
        (self.drive.root / "kestrova-shared").symlink_to(elsewhere, target_is_directory=True)
        install = e2e_install(self.drive)
        result = self.world.run(install, env=EN)
        self.assertEqual(result.code, 0, result.text)
        self.assertNotIn("提示：", result.text)
        self.assertEqual((elsewhere / "uv" / "0.11.28" / "uv.exe").read_bytes(), UV_STANDIN.read_bytes())
        self.assert_quiet_start(install)

    def test_shared_folders_of_the_users_own_open_to_everyone_are_closed_and_used(self):
        # Wine keeps a list only as mode bits: o+w reads as Everyone may
        # write, and the launcher's list takes it away again.
        folders = [self.drive.root / "kestrova-shared", self.drive.root / "UV_CACHE"]
        for folder in folders:
            folder.mkdir()
            folder.chmod(0o777)
        install = e2e_install(self.drive)
        result = self.world.run(install, env=EN)
        self.assertEqual((result.code, result.text), (0, first_start_text(install)))
        for folder in folders:
            self.assertEqual(stat.S_IMODE(folder.stat().st_mode) & 0o002, 0, folder)
        self.assert_uv_complete()
        self.assertEqual(self.world.records()[0]["UV_CACHE_DIR"], self.drive.win(folders[1]))
        self.assert_quiet_start(install)

    def test_a_stamp_file_that_is_not_utf8_means_one_more_install(self):
        install = e2e_install(self.drive)
        self.assertEqual(self.world.run(install, env=EN).code, 0)
        stamp_file = install.data_dir / "venv" / "app.stamp"
        good = stamp_file.read_bytes()
        stamp_file.write_bytes(b"\xff\xfe\x00garbage")
        result = self.world.run(install, env=EN)
        self.assertEqual(result.text, PREFERENCE + tagged("正在安装依赖（首次运行或 app 源码变化）...",
                                                          "使用国际网络安装依赖 ...", "依赖安装完成"))
        self.assertEqual(stamp_file.read_bytes(), good)
        self.assert_quiet_start(install)

    def test_a_version_file_that_is_not_utf8_gives_no_version(self):
        cases = [(b"\xff1.0\n", None), (b" \r\n\t", None), (b"\xef\xbb\xbf2.0\r\n", "\ufeff2.0"), (b" 1.2.0\n", "1.2.0")]
        install = e2e_install(self.drive)
        version_file = install.path / "apps" / "quorrel" / "VERSION"
        for content, expected in cases:
            with self.subTest(content=content):
                version_file.write_bytes(content)
                self.world.records()
                result = self.world.run(install, env=EN)
                self.assertEqual(result.code, 0, result.text)
                app = [r for r in self.world.records() if r["program"] == "python"]
                self.assertEqual(app[0]["KESTROVA_APP_VERSION"], expected)


if __name__ == "__main__":
    unittest.main()
