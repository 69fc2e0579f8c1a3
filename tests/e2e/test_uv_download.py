"""ensure_uv end to end: the loopback launcher downloads the uv archive from
local HTTPS servers (trusted only inside the test namespace), checks it and
puts uv.exe in place, or reports each failed base and moves on."""
import hashlib
import sys
import unittest

from harness import BUILD_DIR, SOURCE_DIR, Drive, InstallDir, failure_report

sys.path.insert(0, str(SOURCE_DIR / "tests" / "fixtures"))
import https_server as hs  # noqa: E402
import uv_archive  # noqa: E402

TLS = BUILD_DIR / "tls"
FIXTURE_ZIP = (BUILD_DIR / "tests" / "fixtures" / "uv-fixture.zip").read_bytes()
FIXTURE_SHA = hashlib.sha256(FIXTURE_ZIP).hexdigest()

DIRECT = "https://localhost:47443/astral-sh/uv/releases/download"
PROXY1 = "https://localhost:47444/" + DIRECT
PROXY2 = "https://localhost:47445/" + DIRECT
DIRECT_PATH = "/astral-sh/uv/releases/download/0.11.28/uv-x86_64-pc-windows-msvc.zip"
PROXIED_PATH = "/https://localhost:47443" + DIRECT_PATH
ORDER = {"cn": [PROXY1, PROXY2, DIRECT], "en": [DIRECT, PROXY1, PROXY2]}
PORT = {DIRECT: 47443, PROXY1: 47444, PROXY2: 47445}
BANNER = {"cn": "[Quorrel] 首次运行（国内网络优先），正在下载 uv 0.11.28 ...\n",
          "en": "[Quorrel] 首次运行（国际网络优先），正在下载 uv 0.11.28 ...\n"}
UV_EXE_WIN = "I:\\kestrova-shared\\uv\\0.11.28\\uv.exe"
READY = f"[Quorrel] uv 就绪: {UV_EXE_WIN}\n"
CONNECT_PORT = 47450
AUTH_CONNECT_PORT = 47451


def sha(data):
    return hashlib.sha256(data).hexdigest()


def digest_chain(base, data):
    return f"镜像 {base} 下载失败: SHA-256 校验失败: 期望 {FIXTURE_SHA}，实际 {sha(data)}"


def attempt(edition, base, progress=(), chain=None):
    text = BANNER[edition] + f"[Quorrel]   镜像: {base}\n"
    text += "".join(f"   已下载 {line} MB\n" for line in progress)
    if chain is not None:
        text += f"[Quorrel]   该镜像失败，尝试下一个: {chain}\n"
    return text


class UvDownloadTest(unittest.TestCase):
    drive = Drive("i")

    def setUp(self):
        self.version_dir = self.drive.root / "kestrova-shared" / "uv" / "0.11.28"
        self.servers = {}
        self.proxies = []
        self.fresh()

    def tearDown(self):
        self.stop_all()

    def stop_all(self):
        for server in list(self.servers.values()) + self.proxies:
            server.stop()
        self.servers.clear()
        self.proxies.clear()

    def fresh(self):
        """A clean drive, a new install folder and no servers: the start of each case."""
        self.stop_all()
        self.drive.clear()
        self.install = InstallDir(self.drive, with_app=True)

    def serve(self, base, behaviour, cert="server.pem"):
        self.servers[base] = hs.HttpsServer(PORT[base], str(TLS / cert), behaviour)
        return self.servers[base]

    def run_launcher(self, edition, env=None):
        extra = {"KESTROVA_NET": edition}
        extra.update(env or {})
        result = self.install.run(env=extra, timeout=60)
        banner = BANNER[edition]
        text = result.stderr.decode("utf-8")
        self.assertIn(banner, text)
        return result, text[text.index(banner):]

    def assert_installed(self, output, expected_attempts):
        """The attempts, then the ready line; what follows belongs to later steps."""
        expected = expected_attempts + READY
        self.assertEqual(output[:len(expected)], expected)
        self.assertEqual(sorted(p.name for p in self.version_dir.iterdir()), ["uv.exe"])
        self.assertEqual((self.version_dir / "uv.exe").read_bytes(), uv_archive.fixture_uv_exe())

    def assert_all_failed(self, result, output, expected_attempts, last_chain):
        self.assertEqual(result.code, 1)
        self.assertEqual(output.encode("utf-8"), expected_attempts.encode("utf-8") + failure_report(last_chain))
        self.assert_no_scratch()
        self.assertFalse((self.version_dir / "uv.exe").exists())

    def assert_no_scratch(self):
        left = [p.name for p in self.version_dir.iterdir()
                if p.name.startswith("uv-download-") or p.name.startswith("uv.exe.tmp-")]
        self.assertEqual(left, [])

    # ---- success paths ----

    def test_first_base_succeeds_with_the_url_formed_from_it(self):
        for edition, server_base, path in (("en", DIRECT, DIRECT_PATH), ("cn", PROXY1, PROXIED_PATH)):
            with self.subTest(edition=edition):
                self.fresh()
                server = self.serve(server_base, hs.serve_bytes(FIXTURE_ZIP))
                _, output = self.run_launcher(edition)
                self.assert_installed(output, attempt(edition, server_base))
                self.assertEqual([p for p, _ in server.requests], [path])
                headers = {k.lower(): v for k, v in server.requests[0][1].items()}
                self.assertEqual(headers.get("accept"), "*/*")
                self.assertNotIn("user-agent", headers)
                self.assertNotIn("accept-encoding", headers)

    def test_a_failed_base_is_reported_and_the_next_one_succeeds(self):
        html = b"<html><body>Not the archive</body></html>"
        cases = (
            ("404", hs.status(404), f"镜像 {PROXY1} 下载失败: HTTP 404 Not Found"),
            ("unregistered status", hs.status(599), f"镜像 {PROXY1} 下载失败: HTTP 599 <unknown status code>"),
            ("html page with 200", hs.status(200, html, "text/html"), digest_chain(PROXY1, html)),
            ("other archive", hs.serve_bytes(uv_archive.build_archive([("uv.exe", b"other")])),
             digest_chain(PROXY1, uv_archive.build_archive([("uv.exe", b"other")]))),
            ("cut short", hs.cut_short(FIXTURE_ZIP[:100_000], len(FIXTURE_ZIP)),
             digest_chain(PROXY1, FIXTURE_ZIP[:100_000])),
        )
        for name, first, chain in cases:
            with self.subTest(name):
                self.fresh()
                self.serve(PROXY1, first)
                self.serve(PROXY2, hs.serve_bytes(FIXTURE_ZIP))
                _, output = self.run_launcher("cn")
                self.assert_installed(output, attempt("cn", PROXY1, chain=chain) + attempt("cn", PROXY2))

    def test_ten_redirects_are_followed(self):
        self.serve(DIRECT, hs.redirects(10, hs.serve_bytes(FIXTURE_ZIP)))
        _, output = self.run_launcher("en")
        self.assert_installed(output, attempt("en", DIRECT))
        self.assertEqual(len(self.servers[DIRECT].requests), 11)

    # ---- every base fails ----

    def test_every_base_failing_returns_the_last_error(self):
        """Each edition's order, every base once, the failure line after the last one too."""
        body = b"gone"
        text = {DIRECT: f"镜像 {DIRECT} 下载失败: HTTP 404 Not Found",
                PROXY1: f"镜像 {PROXY1} 下载失败: HTTP 503 Service Unavailable",
                PROXY2: digest_chain(PROXY2, body)}
        for edition in ("en", "cn"):
            with self.subTest(edition):
                self.fresh()
                self.serve(DIRECT, hs.status(404))
                self.serve(PROXY1, hs.status(503))
                self.serve(PROXY2, hs.status(200, body))
                result, output = self.run_launcher(edition)
                chains = [text[b] for b in ORDER[edition]]
                expected = "".join(attempt(edition, b, chain=c) for b, c in zip(ORDER[edition], chains))
                self.assert_all_failed(result, output, expected, chains[-1])
                self.assertEqual([len(s.requests) for s in self.servers.values()], [1, 1, 1])

    def test_an_existing_entry_is_taken_without_network(self):
        for name, make in (("empty file", lambda p: p.write_bytes(b"")),
                           ("directory", lambda p: p.mkdir())):
            with self.subTest(name):
                self.fresh()
                self.version_dir.mkdir(parents=True)
                make(self.version_dir / "uv.exe")
                server = self.serve(DIRECT, hs.serve_bytes(FIXTURE_ZIP))
                result = self.install.run(env={"KESTROVA_NET": "en"}, timeout=60)
                text = result.stderr.decode("utf-8")
                self.assertNotIn("首次运行", text)
                self.assertNotIn("uv 就绪", text)
                self.assertEqual(server.requests, [])
                self.assertEqual(sorted(p.name for p in self.version_dir.iterdir()), ["uv.exe"])

    def test_request_failures_carry_the_client_description(self):
        """Refused connections, an untrusted certificate and one redirect too many."""
        refused = "发起请求失败: " + REFUSED
        cases = (
            ("refused everywhere", {}, [refused] * 3),
            ("untrusted certificate", {DIRECT: ("untrusted-server.pem", hs.serve_bytes(FIXTURE_ZIP))},
             ["发起请求失败: " + UNTRUSTED, refused, refused]),
            ("eleven redirects", {DIRECT: ("server.pem", hs.redirects(11, hs.serve_bytes(FIXTURE_ZIP)))},
             ["发起请求失败: " + TOO_MANY_REDIRECTS, refused, refused]),
        )
        for name, servers, tails in cases:
            with self.subTest(name):
                self.fresh()
                for base, (cert, behaviour) in servers.items():
                    self.serve(base, behaviour, cert)
                result, output = self.run_launcher("en")
                chains = [f"镜像 {b} 下载失败: {t}" for b, t in zip(ORDER["en"], tails)]
                expected = "".join(attempt("en", b, chain=c) for b, c in zip(ORDER["en"], chains))
                self.assert_all_failed(result, output, expected, chains[-1])

    # ---- progress lines ----

    def test_progress_lines(self):
        mib = 1024 * 1024
        cases = (
            ("21,000,000 bytes", 21_000_000, True, ["5.0 / 20.0"]),
            ("30 MiB", 30 * mib, True, ["5.0 / 30.0", "25.0 / 30.0"]),
            ("no Content-Length", 21_000_000, False, ["5.0 / 0.0"]),
            ("under 5 MiB", 5 * mib - 1, True, []),
        )
        for name, size, with_length, lines in cases:
            with self.subTest(name):
                self.fresh()
                self.serve(DIRECT, hs.serve_generated(size, with_length))
                result, output = self.run_launcher("en")
                body = bytes(size)
                chains = [digest_chain(DIRECT, body), "", ""]
                first = attempt("en", DIRECT, lines, chains[0])
                self.assertEqual(output[:len(first)], first)
                self.assertEqual(result.code, 1)
                self.assert_no_scratch()

    # ---- proxies ----

    def test_https_proxy_variable_tunnels_and_no_proxy_bypasses(self):
        cases = (
            ("through the proxy", {"HTTPS_PROXY": f"http://127.0.0.1:{CONNECT_PORT}"}, ["localhost:47443"]),
            ("lower-case all_proxy", {"all_proxy": f"127.0.0.1:{CONNECT_PORT}"}, ["localhost:47443"]),
            ("bypassed by NO_PROXY", {"HTTPS_PROXY": f"http://127.0.0.1:{CONNECT_PORT}", "NO_PROXY": "localhost"}, []),
            ("HTTP_PROXY alone is for http URLs", {"HTTP_PROXY": f"http://127.0.0.1:{CONNECT_PORT}"}, []),
        )
        for name, env, tunnels in cases:
            with self.subTest(name):
                self.fresh()
                proxy = hs.ConnectProxy(CONNECT_PORT)
                self.proxies.append(proxy)
                self.serve(DIRECT, hs.serve_bytes(FIXTURE_ZIP))
                _, output = self.run_launcher("en", env)
                self.assert_installed(output, attempt("en", DIRECT))
                self.assertEqual(proxy.tunnels, tunnels)

    def test_proxy_credentials_never_reach_the_console(self):
        """Credentials in the proxy URL leave the proxy address; Wine's WinHTTP
        sends no credentials in a CONNECT, so a proxy that demands them fails
        every attempt there (real Windows answers the 407)."""
        url = f"http://kuser:s3cr%25t@127.0.0.1:{AUTH_CONNECT_PORT}"
        cases = (("proxy without authentication", None, True),
                 ("proxy demanding authentication", "kuser:s3cr%t", False))
        for name, credentials, succeeds in cases:
            with self.subTest(name):
                self.fresh()
                proxy = hs.ConnectProxy(AUTH_CONNECT_PORT, credentials=credentials)
                self.proxies.append(proxy)
                self.serve(DIRECT, hs.serve_bytes(FIXTURE_ZIP))
                result, output = self.run_launcher("en", {"HTTPS_PROXY": url})
                self.assertNotIn(b"s3cr", result.stderr)
                self.assertNotIn(b"kuser", result.stderr)
                if succeeds:
                    self.assert_installed(output, attempt("en", DIRECT))
                    self.assertEqual(proxy.tunnels, ["localhost:47443"])
                else:
                    self.assertEqual(result.code, 1)
                    self.assertEqual(self.servers[DIRECT].requests, [])
                    self.assert_no_scratch()


# Texts of the request failures above (WinHTTP has no message table under Wine).
REFUSED = "A connection with the server could not be established. (os error 12029)"
UNTRUSTED = "An error occurred in the secure channel support. (os error 12157)"
TOO_MANY_REDIRECTS = "The redirect failed. (os error 12156)"

if __name__ == "__main__":
    unittest.main()
