"""Updates from a signed feed on a loopback stand-in: staged while the
application runs, used on the next start, given way to by a setup upgrade,
fallen back from in the same start, refused in every hostile case with
exactly what stays on disk."""
import hashlib
import io
import shutil
import subprocess
import time
import unittest
import zipfile

from harness import BUILD_DIR, SAMPLE_APPS, SOURCE_DIR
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


class Feed:
    """The team's server: the feed, its signature and the archive under /feed/."""

    def __init__(self):
        self.routes = {}
        missing = hs.status(404, b"Not Found")

        def behave(handler, path):
            self.routes.get(path.split("?")[0], missing)(handler, path)
        self.server = hs.HttpsServer(PORT, str(CERT), behave)

    def publish(self, version, archive=None, feed=None, signature=None, archive_route=None):
        archive = app_zip(version) if archive is None else archive
        feed = feed_text(version, archive) if feed is None else feed
        self.routes = {
            "/feed/update.toml": hs.serve_bytes(feed),
            "/feed/update.toml.sig": hs.serve_bytes(sign(feed) if signature is None else signature),
            f"/feed/quorrel-{version}.zip": archive_route or hs.serve_bytes(archive),
        }

    def asked(self):
        return [path for path, _ in self.server.requests]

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
        cases = [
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
