"""Whether uv asks Windows about certificates, under Wine against the loopback
servers, whose test CA Wine trusts (the sandbox adds it) and uv's own list
does not hold: before the Python and the dependency step the launcher checks
the host each reaches first (a HEAD, which the servers record apart from the
downloads) unless the uv download met that host already."""

import scenario
from harness import BUILD_DIR
from scenario import (DEPS_BANNER, DEPS_DONE, DIRECT_BASE, GITHUB, PROXY1, PROXY1_BASE, PY_BANNER, VENV_BANNER,
                      ScenarioTest, download_lines, e2e_install, hs, tagged)

KNOWN_ROOT_EXE = BUILD_DIR / "tests" / "QuorrelE2EKnownRoot.exe"
ECHO = {"KESTROVA_STANDIN_ECHO": "UV_SYSTEM_CERTS", "KESTROVA_STANDIN_EXIT": "0"}


class UvTrustTest(ScenarioTest):
    DRIVE = "k"

    def setUp(self):
        super().setUp()
        self.extra = []

    def tearDown(self):
        for server in self.extra:
            server.stop()
        super().tearDown()

    def index_server(self, address):
        server = hs.HttpsServer(443, str(scenario.CERT), hs.status(404), address=address)
        self.extra.append(server)
        return server

    def venv(self, install):
        return install.exe_win.rsplit("\\", 1)[0] + "\\.kestrova\\quorrel\\venv"

    def international_first_start(self, install):
        return (tagged("网络偏好: 国际（自动探测（仅国际可达））")
                + download_lines("国际", [(DIRECT_BASE, None)], "K")
                + tagged(PY_BANNER, "使用国际网络下载安装 Python 3.13 ...", VENV_BANNER,
                         f"Python 环境就绪: {self.venv(install)}", DEPS_BANNER, "使用国际网络安装依赖 ...", DEPS_DONE))

    def uv_runs(self, world):
        """(first argument, UV_SYSTEM_CERTS) of every uv run."""
        return [(r["args"][0], r["UV_SYSTEM_CERTS"]) for r in world.records() if r["program"] == "uv"]

    def all_checks(self, world):
        servers = list(world.servers.values()) + self.extra
        return {f"{s._server.server_address[0]}:{s.port}": s.checks for s in servers}

    def test_a_root_uv_does_not_carry_gives_both_network_steps_the_variable(self):
        world = self.make_world(international=True)
        index = self.index_server("127.0.0.2")
        install = e2e_install(self.drive)
        first = world.run(install, env=ECHO)
        self.assertEqual(first.text, self.international_first_start(install))
        self.assertEqual(first.code, 0)
        self.assertEqual(self.uv_runs(world), [("python", "true"), ("venv", None), ("pip", "true")])
        # The download met the Python mirror's host (the GitHub stand-in):
        # only the index host is checked, once.
        self.assertEqual(self.all_checks(world), {
            "127.0.0.1:47443": [], "127.0.0.1:47444": [], "127.0.0.1:47445": [], "127.0.0.2:443": ["/simple"]})
        self.assertEqual(world.downloads(), 1)
        # A warm start checks nothing.
        second = world.run(install, env=ECHO)
        self.assertEqual(second.code, 0)
        self.assertEqual(self.uv_runs(world), [])
        self.assertEqual(index.checks, ["/simple"])

    def test_each_endpoint_set_has_its_host_checked_once(self):
        # Domestic first: uv comes from the first download proxy, which is
        # also the domestic Python mirror; the Python step falls back to the
        # international mirror, whose host the download did not meet.
        world = self.make_world(international=False, domestic=False)
        index = self.index_server("127.0.0.3")
        install = e2e_install(self.drive)
        result = world.run(install, env={**ECHO, "KESTROVA_NET": "cn", "KESTROVA_STANDIN_FAIL": "python@127.0.0.3:9"})
        self.assertEqual(result.text,
                         tagged("网络偏好: 国内（环境变量 KESTROVA_NET）")
                         + download_lines("国内", [(PROXY1_BASE, None)], "K")
                         + tagged(PY_BANNER, "使用国内网络下载安装 Python 3.13 ...")
                         + "uv stand-in: scripted failure\n"
                         + tagged("下载安装 Python 3.13失败（国内网络不可达），回退到国际网络重试 ...",
                                  "使用国际网络下载安装 Python 3.13 ...", VENV_BANNER,
                                  f"Python 环境就绪: {self.venv(install)}", DEPS_BANNER, "使用国内网络安装依赖 ...",
                                  DEPS_DONE))
        self.assertEqual(self.uv_runs(world),
                         [("python", "true"), ("python", "true"), ("venv", None), ("pip", "true")])
        checks = self.all_checks(world)
        self.assertEqual(checks[f"127.0.0.1:{PROXY1}"], [])
        self.assertEqual(checks[f"127.0.0.1:{GITHUB}"], ["/astral-sh/python-build-standalone/releases/download"])
        self.assertEqual(index.checks, ["/pypi/simple/"])

    def test_a_build_whose_table_holds_the_test_root_passes_nothing(self):
        world = self.make_world(international=True)
        index = self.index_server("127.0.0.2")
        install = e2e_install(self.drive, exe=KNOWN_ROOT_EXE)
        result = world.run(install, env=ECHO)
        self.assertEqual(result.text, self.international_first_start(install))
        self.assertEqual(self.uv_runs(world), [("python", None), ("venv", None), ("pip", None)])
        self.assertEqual(index.checks, ["/simple"])

    def test_the_users_certificate_variables_win_and_nothing_is_checked(self):
        # (the user's variables, UV_SYSTEM_CERTS as uv sees it: the user's own)
        cases = (({"SSL_CERT_FILE": "C:\\company.pem"}, None), ({"ssl_cert_dir": "C:\\certs"}, None),
                 ({"Uv_System_Certs": "false"}, "false"), ({"UV_NATIVE_TLS": ""}, None))
        for variables, seen in cases:
            with self.subTest(variables=variables):
                self.drive.clear()
                world = self.make_world(international=True)
                for server in self.extra:
                    server.stop()
                index = self.index_server("127.0.0.2")
                self.extra = [index]
                install = e2e_install(self.drive)
                result = world.run(install, env={**ECHO, **variables})
                self.assertEqual(result.text, self.international_first_start(install))
                self.assertEqual(self.uv_runs(world), [("python", seen), ("venv", seen), ("pip", seen)])
                self.assertEqual({k: v for k, v in self.all_checks(world).items() if v}, {})

    def test_a_certificate_winhttp_refuses_passes_nothing(self):
        world = self.make_world(international=True)
        untrusted = hs.HttpsServer(443, str(BUILD_DIR / "tls" / "untrusted-server.pem"), hs.status(404),
                                   address="127.0.0.2")
        self.extra.append(untrusted)
        install = e2e_install(self.drive)
        result = world.run(install, env=ECHO)
        self.assertEqual(result.text, self.international_first_start(install))
        self.assertEqual(self.uv_runs(world), [("python", "true"), ("venv", None), ("pip", None)])
        self.assertEqual(untrusted.checks, [])

    def test_a_host_that_never_answers_holds_the_step_up_only_for_the_check(self):
        world = self.make_world(international=True)
        silent = scenario.ProbeTarget("127.0.0.2", 443, hold=True)
        self.addCleanup(silent.close)
        install = e2e_install(self.drive)
        result = world.run(install, env=ECHO)
        self.assertEqual(result.text, self.international_first_start(install))
        self.assertEqual(result.code, 0)
        self.assertEqual(self.uv_runs(world), [("python", "true"), ("venv", None), ("pip", None)])
        self.assertEqual(len(silent.held), 1)
        print(f"\nfirst start with a silent index host: {result.seconds:.2f} s")
