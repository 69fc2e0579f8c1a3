"""Updates from a signed feed on a loopback stand-in: staged while the
application runs, used on the next start, given way to by a setup upgrade,
fallen back from in the same start, refused in every hostile case with
exactly what stays on disk."""
import fcntl
import hashlib
import io
import shutil
import os
import subprocess
import termios
import threading
import time
import unittest
import zipfile

from harness import BUILD_DIR, SAMPLE_APPS, SOURCE_DIR, wait_for
from scenario import CERT, DEPS_BANNER, DEPS_DONE, ScenarioTest, e2e_install, hs, tagged

UPDATE_EXE = BUILD_DIR / "tests" / "QuorrelUpdateE2E.exe"
KEYS = BUILD_DIR / "tests" / "update-keys"
PORT = 47448
FEED_URL = f"https://localhost:{PORT}/feed/update.toml"
MISSING_URL = f"https://localhost:{PORT}/missing/update.toml"
PREFERENCE = tagged("网络偏好: 国际（环境变量 KESTROVA_NET）")
EN_DEPS = "使用国际网络安装依赖 ..."
# The same folder zips to the same bytes.
FIXED_TIME = (1980, 1, 1, 0, 0, 0)
LOCK = ("quorrel-extra==1.0 \\\n    --hash=sha256:" + "0" * 64 + "\n")


def sign(data, key="team"):
    return subprocess.run(["openssl", "dgst", "-sha256", "-sign", str(KEYS / f"{key}.key")], input=data,
                          stdout=subprocess.PIPE, check=True).stdout


def app_zip(version, extra=None, drop=()):
    """The sample application at `version`, as update_feed zips it, with
    `extra` entries (name: bytes) added and `drop` names left out."""
    base = SAMPLE_APPS / "quorrel"
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for path in sorted(p for p in base.rglob("*") if p.is_file()):
            rel = path.relative_to(base).as_posix()
            if rel in drop:
                continue
            z.writestr(zipfile.ZipInfo(rel, FIXED_TIME), f"{version}\n".encode() if rel == "VERSION" else path.read_bytes())
        for name, data in (extra or {}).items():
            z.writestr(zipfile.ZipInfo(name, FIXED_TIME), data)
    return out.getvalue()


def feed_text(version, archive, app="quorrel", size=None, sha=None):
    return (f'app = "{app}"\nversion = "{version}"\narchive = "quorrel-{version}.zip"\n'
            f"size = {len(archive) if size is None else size}\n"
            f'sha256 = "{sha or hashlib.sha256(archive).hexdigest()}"\n').encode()


def pipe_fill(fd):
    """Bytes waiting in a pipe."""
    return int.from_bytes(fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"), "little")


def tree(folder):
    return sorted(p.relative_to(folder).as_posix() for p in folder.rglob("*") if not p.is_dir())


def tree_of_zip(archive):
    with zipfile.ZipFile(io.BytesIO(archive)) as z:
        return sorted(n for n in z.namelist() if not n.endswith("/"))


def stop(running):
    """A start a failed test left running; none outlives its test."""
    if running.proc.poll() is None:
        running.kill()
        running.proc.wait(60)


class Feed:
    """The team's server: the feed, its signature and the archive under /feed/."""

    def __init__(self):
        self.routes = {}
        missing = hs.status(404, b"Not Found")

        def behave(handler, path):
            self.routes.get(path.split("?")[0], missing)(handler, path)
        self.server = hs.HttpsServer(PORT, str(CERT), behave)

    def publish(self, version, archive=None, feed=None, signature=None, archive_route=None, feed_route=None):
        archive = app_zip(version) if archive is None else archive
        feed = feed_text(version, archive) if feed is None else feed
        self.routes = {
            "/feed/update.toml": feed_route or hs.serve_bytes(feed),
            "/feed/update.toml.sig": hs.serve_bytes(sign(feed) if signature is None else signature),
            f"/feed/quorrel-{version}.zip": archive_route or hs.serve_bytes(archive),
        }

    def asked(self):
        return [path for path, _ in self.server.requests]

    def archive_requests(self, version):
        return [headers for path, headers in self.server.requests if path == f"/feed/quorrel-{version}.zip"]

    def stop(self):
        self.server.stop()


class UpdatesTest(ScenarioTest):
    DRIVE = "g"
    maxDiff = None

    def setUp(self):
        super().setUp()
        self.feed = Feed()
        self.addCleanup(self.feed.stop)
        self.world = self.make_world(international=True, domestic=False)
        self.install = e2e_install(self.drive, exe=UPDATE_EXE)
        self.updates = self.install.data_dir / "updates"
        # The first start provisions, and checks nothing.
        first = self.run_launcher(KESTROVA_UPDATE="off")
        self.assertEqual(first.code, 0, first.stderr.decode("utf-8"))
        self.world.records()

    def run_launcher(self, **env):
        return self.world.run(self.install, env={"KESTROVA_NET": "en", "KESTROVA_STANDIN_ECHO": "", **env})

    def staged(self):
        return sorted(p.name for p in self.updates.iterdir()) if self.updates.exists() else []

    def check_now(self):
        result = self.run_launcher(KESTROVA_UPDATE="now")
        self.assertEqual(result.code, 0)
        return result.stderr.decode("utf-8")

    def app_run(self):
        return [r for r in self.world.records() if r["program"] == "python"]

    def test_staged_while_the_application_runs_then_used_on_the_next_start(self):
        self.feed.publish("0.2.0")
        hold = self.world.workdir / "hold"
        hold.write_bytes(b"")
        running = self.world.start(self.install, env={"KESTROVA_NET": "en", "KESTROVA_STANDIN_HOLD":
                                                      self.drive_win_of(hold)})
        deadline = time.monotonic() + 120
        while not (self.updates / "0.2.0").exists() and time.monotonic() < deadline:
            time.sleep(0.2)
        hold.unlink()
        done = running.finish()
        self.assertEqual(done.code, 0)
        self.assertEqual(done.stderr.decode("utf-8"), PREFERENCE)
        self.assertEqual(self.staged(), ["0.2.0", "check.lock", "last-check"])
        self.assertEqual(sorted(p.relative_to(self.updates / "0.2.0").as_posix()
                                for p in (self.updates / "0.2.0").rglob("*") if p.is_file()),
                         sorted(p.relative_to(SAMPLE_APPS / "quorrel").as_posix()
                                for p in (SAMPLE_APPS / "quorrel").rglob("*") if p.is_file()))
        self.assertEqual(self.feed.asked(), ["/missing/update.toml", "/feed/update.toml", "/feed/update.toml.sig",
                                             "/feed/quorrel-0.2.0.zip"])
        self.world.records()

        second = self.run_launcher()
        # The folder is chosen first, before the network is.
        self.assertEqual(second.stderr.decode("utf-8"), tagged("应用已更新: 0.1.0 → 0.2.0") + PREFERENCE + tagged(
            DEPS_BANNER, EN_DEPS, DEPS_DONE))
        records = self.world.records()
        self.assertEqual(records[0]["args"][4], self.install.drive.win(self.updates / "0.2.0"))
        self.assertEqual(records[-1]["KESTROVA_APP_VERSION"], "0.2.0")
        self.assertEqual((self.updates / "in-use").read_bytes(), b"0.2.0")
        # Said once: the start after runs 0.2.0 quietly.
        third = self.run_launcher()
        self.assertEqual(third.stderr.decode("utf-8"), PREFERENCE)
        self.assertEqual(self.app_run()[0]["KESTROVA_APP_VERSION"], "0.2.0")

    def drive_win_of(self, host_path):
        # The hold file lies in the build tree, which Wine sees under Z:.
        return "Z:" + str(host_path).replace("/", "\\")

    def test_the_team_tool_output_is_taken(self):
        # scripts/release/make-update-feed.py, as the update_feed target runs it.
        app = self.world.workdir / "app-0.2.0"
        shutil.copytree(SAMPLE_APPS / "quorrel", app)
        (app / "VERSION").write_bytes(b"0.2.0\n")
        out = self.world.workdir / "update"
        subprocess.run(["python3", str(SOURCE_DIR / "scripts" / "release" / "make-update-feed.py"), "--app", str(app), "--app-id",
                        "quorrel", "--version", "0.2.0", "--key", str(KEYS / "team.key"), "--out", str(out)],
                       check=True, stdout=subprocess.DEVNULL)
        self.assertEqual(sorted(p.name for p in out.iterdir()),
                         ["quorrel-0.2.0.zip", "update.toml", "update.toml.sig"])
        self.feed.routes = {f"/feed/{p.name}": hs.serve_bytes(p.read_bytes()) for p in out.iterdir()}
        self.assertIn("更新检查: 已下载 0.2.0，下次启动时使用\n", self.check_now())
        self.assertTrue((self.updates / "0.2.0" / "quorrel_app" / "__main__.py").is_file())

    def test_a_setup_upgrade_wins_over_a_staged_version(self):
        self.feed.publish("0.2.0")
        self.assertIn("更新检查: 已下载 0.2.0，下次启动时使用\n", self.check_now())
        self.world.records()
        (self.install.app_dir / "VERSION").write_bytes(b"0.3.0\n")
        start = self.run_launcher()
        self.assertEqual(start.stderr.decode("utf-8"), PREFERENCE + tagged(DEPS_BANNER, EN_DEPS, DEPS_DONE))
        self.assertEqual(self.app_run()[0]["KESTROVA_APP_VERSION"], "0.3.0")
        self.assertEqual(self.staged(), ["check.lock", "in-use", "last-check"])
        self.assertEqual((self.updates / "in-use").read_bytes(), b"0.3.0")

    def test_a_failing_update_falls_back_in_the_same_start(self):
        self.feed.publish("0.2.0", archive=app_zip("0.2.0", extra={"requirements.lock": LOCK.encode()}))
        self.check_now()
        self.world.records()
        start = self.run_launcher(KESTROVA_STANDIN_FAIL="pip sync@:1")
        self.assertEqual(start.code, 0)
        err = start.stderr.decode("utf-8")
        self.assertTrue(err.startswith(tagged("应用已更新: 0.1.0 → 0.2.0") + PREFERENCE + tagged(DEPS_BANNER, EN_DEPS)),
                        err)
        self.assertIn(tagged("更新 0.2.0 安装失败，继续使用 0.1.0"), err)
        self.assertTrue(err.endswith(tagged(DEPS_BANNER, EN_DEPS, DEPS_DONE)), err)
        self.assertEqual(self.app_run()[0]["KESTROVA_APP_VERSION"], "0.1.0")
        self.assertEqual(self.staged(), ["0.2.0", "0.2.0.failed", "check.lock", "in-use", "last-check"])
        # Never tried again.
        again = self.run_launcher(KESTROVA_STANDIN_FAIL="pip sync@:1")
        self.assertEqual(again.stderr.decode("utf-8"), PREFERENCE)
        self.assertEqual(self.app_run()[0]["KESTROVA_APP_VERSION"], "0.1.0")

    def test_hostile_feeds_stage_nothing(self):
        good = app_zip("0.2.0")
        good_feed = feed_text("0.2.0", good)

        def to_http(handler, path):
            handler.send_response(302)
            handler.send_header("Location", f"http://localhost:{PORT}/feed/quorrel-0.2.0.zip")
            handler.send_header("Content-Length", "0")
            handler.end_headers()
        # A stalled server is given up on; the release only frees its thread.
        stalled = threading.Event()
        self.addCleanup(stalled.set)
        cases = [
            # 10060: the time-out's code; Wine has no text for it.
            ("a feed that never answers", dict(feed_route=hs.held(good_feed, stalled)),
             f"请求 {FEED_URL} 失败: Unknown error (os error 10060)", False),
            ("a server that stalls mid-archive", dict(archive_route=hs.held(good, stalled, sent=len(good) // 2)),
             "Unknown error (os error 10060)", False),
            ("a signature by another key", dict(signature=sign(good_feed, "other")), "签名无效或缺失", False),
            ("a signature over other bytes", dict(signature=sign(good_feed + b" ")), "签名无效或缺失", False),
            ("an empty signature file", dict(signature=b""), "签名无效或缺失", False),
            ("another application", dict(feed=feed_text("0.2.0", good, app="inkwell")),
             "更新源属于其他应用: inkwell", False),
            ("an oversize feed", dict(feed=good_feed + b"#" * 65536),
             f"{FEED_URL} 超过 64 KiB", False),
            ("not TOML after a good signature", dict(feed=b"app = \"quorrel\n"), "更新源无效: 不是可读的 TOML", False),
            ("an archive of another size", dict(feed=feed_text("0.2.0", good, size=len(good) + 1)),
             f"压缩包大小 {len(good)} 字节，更新源写的是 {len(good) + 1}", False),
            ("an archive of another digest", dict(feed=feed_text("0.2.0", good, sha="0" * 64)),
             f"SHA-256 校验失败: 期望 {'0' * 64}，实际 {hashlib.sha256(good).hexdigest()}", False),
            ("a connection dropped mid-archive", dict(archive_route=hs.cut_short(good[:100], len(good))),
             f"压缩包大小 100 字节，更新源写的是 {len(good)}", False),
            ("a redirect to http", dict(archive_route=to_http), None, False),
        ]
        for name, entry in [("..", "../evil.py"), ("an absolute path", "/evil.py"), ("a drive letter", "C:/evil.py"),
                            ("':'", "quorrel_app/x.py:stream"), ("a device name", "quorrel_app/nul.txt")]:
            archive = app_zip("0.2.0", extra={entry: b"x"})
            cases.append((f"an entry with {name}", dict(archive=archive), f"解压更新失败: 压缩包含不安全的文件名: {entry}",
                          False))
        no_module = app_zip("0.2.0", drop=("quorrel_app/__main__.py",))
        cases.append(("no module", dict(archive=no_module), "更新中没有 pyproject.toml 或模块 quorrel_app", False))
        for name, kw, why, _ in cases:
            with self.subTest(name):
                shutil.rmtree(self.updates, ignore_errors=True)
                # Leftovers of a check cut short are cleared by the next one.
                (self.updates / "0.2.0.partial").mkdir(parents=True)
                (self.updates / "0.2.0.zip.partial").write_bytes(b"half")
                self.feed.publish("0.2.0", **kw)
                err = self.check_now()
                self.assertTrue(err.startswith(PREFERENCE), err)
                lines = err[len(PREFERENCE):].splitlines()
                self.assertEqual(lines[0], f"更新检查: {MISSING_URL}")
                self.assertEqual(lines[1], f"更新检查: 失败: 请求 {MISSING_URL} 失败: HTTP 404 Not Found")
                self.assertEqual(lines[2], f"更新检查: {FEED_URL}")
                if why is not None:
                    self.assertEqual(lines[3], f"更新检查: 失败: {why}")
                else:
                    self.assertTrue(lines[3].startswith("更新检查: 失败: "), lines[3])
                # The start noted the version it runs; nothing else stays.
                self.assertEqual(self.staged(), ["check.lock", "in-use"])
                self.assertEqual((self.updates / "in-use").read_bytes(), b"0.1.0")
                self.assertEqual(self.app_run()[0]["KESTROVA_APP_VERSION"], "0.1.0")

    # A launcher killed in the middle of a check: what it leaves, that the
    # next start runs as before, and that the next check clears it and stages.

    def start_check_held_in_archive(self, archive):
        """A foreground check held after half the archive, seen on disk."""
        release, reached = threading.Event(), threading.Event()
        self.addCleanup(release.set)
        self.feed.publish("0.2.0", archive=archive,
                          archive_route=hs.held(archive, release, reached, sent=len(archive) // 2))
        running = self.world.start(self.install, env={"KESTROVA_NET": "en", "KESTROVA_UPDATE": "now"})
        self.addCleanup(stop, running)
        self.assertTrue(reached.wait(120), running.stderr_so_far().decode("utf-8"))
        zip_partial = self.updates / "0.2.0.zip.partial"
        self.assertTrue(wait_for(zip_partial.exists, 120), "the download never began")
        return running, release

    def kill(self, running):
        running.kill()
        running.finish()
        # It died before the application started.
        self.assertEqual(self.app_run(), [])

    def assert_next_start_as_before_then_next_check_stages(self, leftovers, archive):
        start = self.run_launcher(KESTROVA_UPDATE="off")
        self.assertEqual(start.stderr.decode("utf-8"), PREFERENCE)
        self.assertEqual(self.app_run()[0]["KESTROVA_APP_VERSION"], "0.1.0")
        # Only under the check lock are leftovers removed: a start leaves them.
        self.assertEqual(self.staged(), sorted(leftovers + ["check.lock", "in-use"]))
        asked = len(self.feed.archive_requests("0.2.0"))
        self.feed.publish("0.2.0", archive=archive)
        self.assertEqual(self.check_now(), PREFERENCE + "".join(f"更新检查: {line}\n" for line in [
            MISSING_URL, f"失败: 请求 {MISSING_URL} 失败: HTTP 404 Not Found", FEED_URL, "已下载 0.2.0，下次启动时使用"]))
        self.assertEqual(self.staged(), ["0.2.0", "check.lock", "in-use", "last-check"])
        self.assertEqual(tree(self.updates / "0.2.0"), tree_of_zip(archive))
        # Downloaded again from its first byte.
        requests = self.feed.archive_requests("0.2.0")
        self.assertEqual(len(requests), asked + 1)
        self.assertNotIn("Range", requests[-1])

    def test_killed_during_the_download(self):
        archive = app_zip("0.2.0")
        running, release = self.start_check_held_in_archive(archive)
        self.kill(running)
        release.set()
        self.assertEqual(self.staged(), ["0.2.0.zip.partial", "check.lock"])
        # Wine's WinHTTP keeps a short body until the read's buffer fills or
        # the body ends, so the half sent never reached the file.
        self.assertEqual((self.updates / "0.2.0.zip.partial").read_bytes(), b"")
        self.assert_next_start_as_before_then_next_check_stages(["0.2.0.zip.partial"], archive)

    def test_killed_during_extraction(self):
        # The last entry is written into a pipe planted in its place, which
        # holds the launcher once the pipe is full: every entry before it is
        # written, the archive is whole and checked, nothing is renamed.
        hold_size = 1 << 20
        archive = app_zip("0.2.0", extra={"zz-hold.bin": bytes(hold_size)})
        running, release = self.start_check_held_in_archive(archive)
        partial = self.updates / "0.2.0.partial"
        partial.mkdir()
        os.mkfifo(partial / "zz-hold.bin")
        pipe = os.open(partial / "zz-hold.bin", os.O_RDONLY | os.O_NONBLOCK)
        self.addCleanup(os.close, pipe)
        release.set()
        full = fcntl.fcntl(pipe, fcntl.F_GETPIPE_SZ)
        self.assertTrue(wait_for(lambda: pipe_fill(pipe) == full, 120), running.stderr_so_far().decode("utf-8"))
        self.kill(running)
        # What the killed launcher wrote of the entry becomes the file a kill
        # leaves on a real disk.
        written = os.read(pipe, full)
        self.assertEqual(written, bytes(full))
        (partial / "zz-hold.bin").unlink()
        (partial / "zz-hold.bin").write_bytes(written)
        self.assertEqual(self.staged(), ["0.2.0.partial", "0.2.0.zip.partial", "check.lock"])
        self.assertEqual((self.updates / "0.2.0.zip.partial").read_bytes(), archive)
        self.assertEqual(tree(partial), tree_of_zip(archive))
        with zipfile.ZipFile(io.BytesIO(archive)) as z:
            for name in tree_of_zip(archive)[:-1]:
                self.assertEqual((partial / name).read_bytes(), z.read(name), name)
        self.assert_next_start_as_before_then_next_check_stages(["0.2.0.partial", "0.2.0.zip.partial"], archive)

    def test_killed_between_extraction_and_rename(self):
        # Nothing between the last entry written and the rename waits on
        # anything a test can hold, so the state a kill there leaves is laid
        # down as the check writes it: the archive whole, the tree complete.
        archive = app_zip("0.2.0")
        self.updates.mkdir()
        (self.updates / "0.2.0.zip.partial").write_bytes(archive)
        with zipfile.ZipFile(io.BytesIO(archive)) as z:
            z.extractall(self.updates / "0.2.0.partial")
        (self.updates / "check.lock").write_bytes(b"")
        self.assert_next_start_as_before_then_next_check_stages(["0.2.0.partial", "0.2.0.zip.partial"], archive)

    def test_two_launchers_checking_at_once(self):
        archive = app_zip("0.2.0")
        first, release = self.start_check_held_in_archive(archive)
        second = self.run_launcher(KESTROVA_UPDATE="now")
        self.assertEqual((second.code, second.stderr.decode("utf-8")),
                         (0, PREFERENCE + "更新检查: 另一个启动正在检查，已跳过\n"))
        self.assertEqual(self.app_run()[0]["KESTROVA_APP_VERSION"], "0.1.0")
        self.assertEqual(self.staged(), ["0.2.0.zip.partial", "check.lock", "in-use"])
        release.set()
        done = first.finish()
        self.assertEqual((done.code, done.stderr.decode("utf-8")), (0, PREFERENCE + "".join(
            f"更新检查: {line}\n" for line in [MISSING_URL, f"失败: 请求 {MISSING_URL} 失败: HTTP 404 Not Found",
                                                FEED_URL, "已下载 0.2.0，下次启动时使用"])))
        self.assertEqual(self.staged(), ["0.2.0", "check.lock", "in-use", "last-check"])
        self.assertEqual(tree(self.updates / "0.2.0"), tree_of_zip(archive))
        # The next check finds 0.2.0 in use: never a second download.
        self.world.records()
        third = self.run_launcher(KESTROVA_UPDATE="now")
        self.assertEqual(third.stderr.decode("utf-8"), tagged("应用已更新: 0.1.0 → 0.2.0") + PREFERENCE + tagged(
            DEPS_BANNER, EN_DEPS, DEPS_DONE) + "".join(f"更新检查: {line}\n" for line in [
                MISSING_URL, f"失败: 请求 {MISSING_URL} 失败: HTTP 404 Not Found", FEED_URL,
                "没有更新的版本（更新源: 0.2.0）"]))
        self.assertEqual(len(self.feed.archive_requests("0.2.0")), 1)

    def test_a_read_only_install_updates_too(self):
        # Program Files for a standard user: a read-only bind mount inside the
        # sandbox's mount namespace; the data goes under LOCALAPPDATA.
        install = e2e_install(self.drive, name="只读", exe=UPDATE_EXE)
        subprocess.run(["mount", "--bind", str(install.path), str(install.path)], check=True)
        self.addCleanup(subprocess.run, ["umount", str(install.path)], check=True)
        subprocess.run(["mount", "-o", "remount,bind,ro", str(install.path), str(install.path)], check=True)
        local = self.drive.root / "local"
        local.mkdir()
        before = sorted(p.relative_to(install.path) for p in install.path.rglob("*"))

        def run(**env):
            result = self.world.run_with_parent(install, {"LOCALAPPDATA": self.drive.win(local)},
                                                env={"KESTROVA_NET": "en", **env})
            self.assertEqual(result.code, 0, result.stderr.decode("utf-8"))
            return result.stderr.decode("utf-8")
        run(KESTROVA_UPDATE="off")
        self.feed.publish("0.2.0")
        self.assertIn("更新检查: 已下载 0.2.0，下次启动时使用\n", run(KESTROVA_UPDATE="now"))
        self.world.records()
        self.assertIn(tagged("应用已更新: 0.1.0 → 0.2.0"), run())
        self.assertEqual(self.app_run()[0]["KESTROVA_APP_VERSION"], "0.2.0")
        (data,) = (local / "Kestrova").iterdir()
        self.assertEqual(sorted(p.name for p in (data / "updates").iterdir()),
                         ["0.2.0", "check.lock", "in-use", "last-check"])
        self.assertEqual(sorted(p.relative_to(install.path) for p in install.path.rglob("*")), before)

    def test_the_same_or_a_lower_version_changes_nothing(self):
        for version in ("0.1.0", "0.0.9", "0.1.0.dev1"):
            with self.subTest(version):
                shutil.rmtree(self.updates, ignore_errors=True)
                self.feed.publish(version)
                err = self.check_now()
                self.assertIn(f"更新检查: 没有更新的版本（更新源: {version}）\n", err)
                self.assertEqual(self.staged(), ["check.lock", "last-check"])
                self.assertNotIn(f"/feed/quorrel-{version}.zip", self.feed.asked())

    def test_off_checks_nothing(self):
        self.feed.publish("0.2.0")
        for env in ({"KESTROVA_UPDATE": "off"},):
            start = self.run_launcher(**env)
            self.assertEqual(start.stderr.decode("utf-8"), PREFERENCE)
        (self.install.path / "kestrova.config.toml").write_bytes(b"[update]\nenabled = false\n")
        start = self.run_launcher()
        self.assertEqual(start.stderr.decode("utf-8"), PREFERENCE)
        self.assertEqual(self.feed.asked(), [])
        self.assertEqual(self.staged(), [])


if __name__ == "__main__":
    unittest.main()
