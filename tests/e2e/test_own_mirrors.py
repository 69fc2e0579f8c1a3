"""A company's own mirror set, from a [mirror] table beside the exe or baked
into the build: first in the run, nothing probed, the built-in editions only
behind it when it allows; on a loopback stand-in of a repository manager
that serves everything under /repository/."""
import base64
import unittest

from harness import BUILD_DIR, failure_report
from scenario import (ASSET_SUFFIX, DEPS_BANNER, DEPS_DONE, DIRECT_BASE, E2E_ARCHIVE, EN_INDEX, EN_PY_MIRROR,
                      PY_BANNER, VENV_BANNER, ProbeTarget, ScenarioTest, download_lines, e2e_install, hs, tagged,
                      CERT)

COMPANY = 47446
ORIGIN = f"https://localhost:{COMPANY}"
UV_BASE = f"{ORIGIN}/repository/uv"
INDEX = f"{ORIGIN}/repository/pypi/simple/"
PYTHON = f"{ORIGIN}/repository/python"
BUILT_BASE = f"{ORIGIN}/repository/built/uv"
BUILT_INDEX = f"{ORIGIN}/repository/built/pypi/simple/"
BUILT_PYTHON = f"{ORIGIN}/repository/built/python"
MIRROR_EXE = BUILD_DIR / "tests" / "QuorrelMirrorE2E.exe"
FROM_CONFIG = "配置文件 kestrova.config.toml"


def preference(label, source):
    return tagged(f"网络偏好: {label}（{source}）")


def table(uv=UV_BASE, index=INDEX, python=PYTHON, extra=""):
    return f'[mirror]\nuv = ["{uv}"]\nindex = "{index}"\npython = \'{python}\'\n{extra}'


class CompanyServer:
    """The repository manager: the uv archive under its bases, 404 elsewhere;
    with `login`, Basic authentication first."""

    def __init__(self, archive, login=None, failing=False):
        ok = hs.serve_bytes(archive)
        missing = hs.status(404, b"Not Found")
        self.serve = None  # a test's own answer once the login passed
        self.expected = "Basic " + base64.b64encode(login.encode()).decode() if login else None

        def behave(handler, path):
            if self.expected and handler.headers.get("Authorization") != self.expected:
                handler.send_response(401)
                handler.send_header("WWW-Authenticate", 'Basic realm="nexus"')
                handler.send_header("Content-Length", "0")
                handler.end_headers()
                return
            if self.serve:
                self.serve(handler, path)
                return
            served = not failing and path.endswith(ASSET_SUFFIX) and path.startswith("/repository/")
            (ok if served else missing)(handler, path)
        self.server = hs.HttpsServer(COMPANY, str(CERT), behave)

    def asked(self):
        return [path for path, _ in self.server.requests]

    def authorizations(self):
        return [headers.get("Authorization") for _, headers in self.server.requests]

    def stop(self):
        self.server.stop()


class OwnMirrorsTest(ScenarioTest):
    DRIVE = "m"
    maxDiff = None

    def setUp(self):
        super().setUp()
        self.company = None

    def tearDown(self):
        if self.company:
            self.company.stop()
        super().tearDown()

    def start_company(self, **kw):
        self.company = CompanyServer(E2E_ARCHIVE.read_bytes(), **kw)
        return self.company

    def install_with(self, config=None, exe=None):
        install = e2e_install(self.drive, **({"exe": exe} if exe else {}))
        if config is not None:
            (install.path / "kestrova.config.toml").write_text(config, encoding="utf-8")
        return install

    def venv(self, install):
        return install.exe_win.rsplit("\\", 1)[0] + "\\.kestrova\\quorrel\\venv"

    def whole_run(self, install, label, base):
        return (download_lines(label, [(base, None)], "M")
                + tagged(PY_BANNER, f"使用{label}网络下载安装 Python 3.13 ...", VENV_BANNER,
                         f"Python 环境就绪: {self.venv(install)}", DEPS_BANNER, f"使用{label}网络安装依赖 ...",
                         DEPS_DONE))

    def uv_sets(self, records):
        return [(r["args"][0], r["UV_DEFAULT_INDEX"], r["UV_PYTHON_INSTALL_MIRROR"])
                for r in records if r["program"] == "uv"]

    def built_in_requests(self, world):
        return sum(len(s.requests) + len(s.checks) for s in world.servers.values())

    def probes(self, world):
        return sum(p.accepted for p in world.probes)

    def test_config_table_comes_first_without_a_probe_then_a_quiet_second_start(self):
        world = self.make_world(international=True)
        company = self.start_company()
        install = self.install_with("net = \"en\"\n" + table())
        first = world.run(install, env={"KESTROVA_STANDIN_EXIT": "7"})
        self.assertEqual(first.text, preference("自定义", FROM_CONFIG) + self.whole_run(install, "自定义", UV_BASE))
        self.assertEqual(first.code, 7)
        self.assertEqual(self.uv_sets(world.records()),
                         [("python", INDEX, PYTHON), ("venv", INDEX, PYTHON), ("pip", INDEX, PYTHON)])
        self.assertEqual(company.asked(), ["/repository/uv" + ASSET_SUFFIX])
        self.assertEqual((self.probes(world), self.built_in_requests(world)), (0, 0))
        self.assertFalse((install.data_dir / "net.edition").exists())

        second = world.run(install, env={"KESTROVA_STANDIN_EXIT": "0"})
        self.assertEqual(second.text, preference("自定义", FROM_CONFIG))
        self.assertEqual(second.code, 0)
        self.assertEqual([r["program"] for r in world.records()], ["python"])

    def test_a_failing_set_without_fallback_ends_with_the_report(self):
        world = self.make_world(international=True)
        self.start_company(failing=True)
        install = self.install_with(table(extra="label = '总部'\nfallback = false  # no public hosts\n"))
        result = world.run(install)
        chain = f"镜像 {UV_BASE} 下载失败: HTTP 404 Not Found"
        self.assertEqual(result.stderr, (preference("总部", FROM_CONFIG)
                                         + download_lines("总部", [(UV_BASE, chain)], "M")).encode()
                         + failure_report(chain))
        self.assertEqual(result.code, 1)
        self.assertEqual((self.probes(world), self.built_in_requests(world)), (0, 0))

    def test_a_failing_download_with_fallback_decides_the_edition_then(self):
        world = self.make_world(international=True)
        self.start_company(failing=True)
        install = self.install_with(table(extra="fallback = true\n"))
        result = world.run(install, env={"KESTROVA_STANDIN_EXIT": "0"})
        chain = f"镜像 {UV_BASE} 下载失败: HTTP 404 Not Found"
        self.assertEqual(result.text, preference("自定义", FROM_CONFIG)
                         + download_lines("自定义", [(UV_BASE, chain)], "M")
                         + preference("国际", "自动探测（仅国际可达）")
                         + download_lines("自定义", [(DIRECT_BASE, None)], "M")
                         + tagged(PY_BANNER, "使用自定义网络下载安装 Python 3.13 ...", VENV_BANNER,
                                  f"Python 环境就绪: {self.venv(install)}", DEPS_BANNER, "使用自定义网络安装依赖 ...",
                                  DEPS_DONE))
        self.assertEqual(result.code, 0)
        self.assertEqual(self.probes(world), 1)
        self.assertEqual((install.data_dir / "net.edition").read_bytes(), b"en\n")

    def test_a_failing_step_with_fallback_retries_once_on_the_edition_decided_then(self):
        world = self.make_world(international=True)
        self.start_company()
        install = self.install_with(table(extra="fallback = true\n"))
        result = world.run(install, env={"KESTROVA_STANDIN_EXIT": "0",
                                         "KESTROVA_STANDIN_FAIL": "python@/repository/pypi:3"})
        self.assertEqual(result.text, preference("自定义", FROM_CONFIG)
                         + download_lines("自定义", [(UV_BASE, None)], "M")
                         + tagged(PY_BANNER, "使用自定义网络下载安装 Python 3.13 ...")
                         + "uv stand-in: scripted failure\n"
                         + preference("国际", "自动探测（仅国际可达）")
                         + tagged("下载安装 Python 3.13失败（自定义网络不可达），回退到国际网络重试 ...",
                                  "使用国际网络下载安装 Python 3.13 ...", VENV_BANNER,
                                  f"Python 环境就绪: {self.venv(install)}", DEPS_BANNER, "使用自定义网络安装依赖 ...",
                                  DEPS_DONE))
        self.assertEqual(result.code, 0)
        self.assertEqual(self.uv_sets(world.records()),
                         [("python", INDEX, PYTHON), ("python", EN_INDEX, EN_PY_MIRROR), ("venv", INDEX, PYTHON),
                          ("pip", INDEX, PYTHON)])

    def test_a_failing_step_without_fallback_ends_without_a_fallback_line(self):
        world = self.make_world(international=True)
        self.start_company()
        install = self.install_with(table())
        result = world.run(install, env={"KESTROVA_STANDIN_FAIL": "python@/repository/pypi:3"})
        chain = "下载安装 Python 3.13失败（退出码 3），请检查网络后重试"
        self.assertEqual(result.stderr, (preference("自定义", FROM_CONFIG)
                                         + download_lines("自定义", [(UV_BASE, None)], "M")
                                         + tagged(PY_BANNER, "使用自定义网络下载安装 Python 3.13 ...")
                                         + "uv stand-in: scripted failure\n").encode()
                         + failure_report(chain))
        self.assertEqual(result.code, 1)
        self.assertEqual((self.probes(world), self.built_in_requests(world)), (0, 0))

    def test_user_info_is_sent_decoded_and_never_shown(self):
        world = self.make_world(international=True)
        company = self.start_company(login="ci-bot:t0k@n/1")
        written = f"https://ci-bot:t0k%40n%2F1@localhost:{COMPANY}"
        shown = f"https://***@localhost:{COMPANY}"
        install = self.install_with(table(uv=written + "/repository/uv", index=written + "/repository/pypi/simple/"))
        result = world.run(install, env={"KESTROVA_STANDIN_EXIT": "0"})
        self.assertEqual(result.text, preference("自定义", FROM_CONFIG)
                         + self.whole_run(install, "自定义", shown + "/repository/uv"))
        self.assertNotIn("t0k", result.text)
        self.assertNotIn("ci-bot", result.text)
        self.assertEqual(company.authorizations(), [None, company.expected])
        self.assertEqual(self.uv_sets(world.records())[0], ("python", written + "/repository/pypi/simple/", PYTHON))

    def test_user_info_goes_to_the_base_origin_only(self):
        # The base sends the download on to another origin, which asks for a
        # login; before the base asked for one, and after.
        for login in ("ci-bot:secret", None):
            with self.subTest(login=login):
                world = self.make_world(international=True)
                if self.company:
                    self.company.stop()
                company = self.start_company(login=login)
                company.serve = lambda handler, path: (
                    handler.send_response(302),
                    handler.send_header("Location", f"https://localhost:47443/elsewhere{ASSET_SUFFIX}"),
                    handler.send_header("Content-Length", "0"), handler.end_headers())
                world.servers[47443].behaviour = lambda handler, path: (
                    handler.send_response(401), handler.send_header("WWW-Authenticate", 'Basic realm="x"'),
                    handler.send_header("Content-Length", "0"), handler.end_headers())
                self.drive.clear()
                install = self.install_with(table(uv=f"https://ci-bot:secret@localhost:{COMPANY}/repository/uv"))
                result = world.run(install)
                chain = f"镜像 https://***@localhost:{COMPANY}/repository/uv 下载失败: HTTP 401 Unauthorized"
                self.assertEqual(result.stderr, (preference("自定义", FROM_CONFIG) + download_lines(
                    "自定义", [(f"https://***@localhost:{COMPANY}/repository/uv", chain)], "M")).encode()
                    + failure_report(chain))
                self.assertEqual(result.code, 1)
                self.assertEqual([h.get("Authorization") for _, h in world.servers[47443].requests], [None])

    def test_redirect_chains_carry_the_login_only_within_its_https_origin(self):
        # The base (which asks for the login) answers its first request with
        # the Location given; an https origin elsewhere and a plain-http one
        # answer 401 and record what they were sent; the archive is served by
        # the base at `serves`. (Location, where the archive is, error chain)
        other = "https://localhost:47447"
        plain = "http://localhost:47448"
        asset = "/repository/uv" + ASSET_SUFFIX
        refused = "The redirect failed. (os error 12156)"
        chains = [
            ("?token=1", asset + "?token=1", None),
            ("#part", asset, None),
            ("../../uv/./x/../0.11.28/a.zip?t=%40", "/repository/uv/0.11.28/a.zip?t=%40", None),
            (f"https://LOCALHOST:{COMPANY}/other.zip", "/other.zip", None),
            (f"{other}/elsewhere.zip", None, "HTTP 401 Unauthorized"),
            ("//localhost:47447/elsewhere.zip", None, "HTTP 401 Unauthorized"),
            (f"https://ci-bot:secret@localhost:47447/x", None, "HTTP 401 Unauthorized"),
            (f"{plain}/clear.zip", None, f"发起请求失败: {refused}"),
            (f"http://localhost:{COMPANY}/same-port.zip", None, f"发起请求失败: {refused}"),
        ]
        elsewhere = hs.HttpsServer(47447, str(CERT), hs.status(401, b""))
        in_clear = hs.HttpsServer(47448, None, hs.status(401, b""))
        self.addCleanup(elsewhere.stop)
        self.addCleanup(in_clear.stop)
        archive = hs.serve_bytes(E2E_ARCHIVE.read_bytes())
        base = f"https://ci-bot:secret@localhost:{COMPANY}/repository/uv"
        shown = f"https://***@localhost:{COMPANY}/repository/uv"
        for location, serves, failure in chains:
            with self.subTest(location=location):
                world = self.make_world(international=True)
                if self.company:
                    self.company.stop()
                company = self.start_company(login="ci-bot:secret")
                elsewhere.requests.clear()
                in_clear.requests.clear()

                redirected = []

                def serve(handler, path, location=location, serves=serves, redirected=redirected):
                    if redirected and path == serves:
                        archive(handler, path)
                    elif not redirected:
                        redirected.append(path)
                        handler.send_response(302)
                        handler.send_header("Location", location)
                        handler.send_header("Content-Length", "0")
                        handler.end_headers()
                    else:
                        hs.status(404)(handler, path)
                company.serve = serve
                self.drive.clear()
                install = self.install_with(table(uv=base))
                result = world.run(install, env={"KESTROVA_STANDIN_EXIT": "0"})
                if failure:
                    chain = f"镜像 {shown} 下载失败: {failure}"
                    self.assertEqual(result.stderr, (preference("自定义", FROM_CONFIG) + download_lines(
                        "自定义", [(shown, chain)], "M")).encode() + failure_report(chain))
                    self.assertEqual(result.code, 1)
                else:
                    self.assertEqual(result.text, preference("自定义", FROM_CONFIG)
                                     + self.whole_run(install, "自定义", shown))
                    # WinHTTP sends a login only when asked: each URL twice.
                    self.assertEqual(company.asked(), [asset, asset, serves, serves])
                    self.assertEqual(company.authorizations(), [None, company.expected] * 2)
                sent = [h.get("Authorization") for _, h in elsewhere.requests + in_clear.requests]
                self.assertEqual(sent, [None] * len(sent))
                self.assertEqual(len(in_clear.requests), 0)

    def test_baked_set_then_replaced_by_a_config_table(self):
        world = self.make_world(international=True)
        company = self.start_company()
        install = self.install_with(exe=MIRROR_EXE)
        first = world.run(install, env={"KESTROVA_STANDIN_EXIT": "0"})
        self.assertEqual(first.text, preference("集团", "构建设置") + self.whole_run(install, "集团", BUILT_BASE))
        self.assertEqual(self.uv_sets(world.records())[0], ("python", BUILT_INDEX, BUILT_PYTHON))
        self.assertEqual(company.asked(), ["/repository/built/uv" + ASSET_SUFFIX])

        self.drive.clear()
        install = self.install_with(table(), exe=MIRROR_EXE)
        again = world.run(install, env={"KESTROVA_STANDIN_EXIT": "0"})
        self.assertEqual(again.text, preference("自定义", FROM_CONFIG) + self.whole_run(install, "自定义", UV_BASE))
        self.assertEqual(self.uv_sets(world.records())[0], ("python", INDEX, PYTHON))
        self.assertEqual(self.probes(world), 0)

    def test_the_environment_variable_wins_over_the_company_set(self):
        world = self.make_world(international=True)
        company = self.start_company()
        for exe, config in ((None, table()), (MIRROR_EXE, None)):
            with self.subTest(exe=exe):
                self.drive.clear()
                install = self.install_with(config, exe=exe)
                result = world.run(install, env={"KESTROVA_NET": "en", "KESTROVA_STANDIN_EXIT": "0"})
                self.assertEqual(result.text, preference("国际", "环境变量 KESTROVA_NET")
                                 + self.whole_run(install, "国际", DIRECT_BASE))
                self.assertEqual(self.uv_sets(world.records())[0], ("python", EN_INDEX, EN_PY_MIRROR))
        self.assertEqual(company.asked(), [])


WARN = "警告: kestrova.config.toml 的 [mirror] 中 "
BAD_TABLES = [
    ("not a URL", table(index="pypi.internal/simple"),
     WARN + "index 无效（需要 http:// 或 https:// 网址），已忽略: pypi.internal/simple"),
    ("ftp", table(python="ftp://files.internal/python"),
     WARN + "python 无效（需要 http:// 或 https:// 网址），已忽略: ftp://files.internal/python"),
    ("unknown key", table(extra="net = \"cn\"\n"), WARN + "net 无效（未知的键），已忽略"),
    ("number for fallback", table(extra="fallback = 1\n"), WARN + "fallback 无效（需要 true 或 false），已忽略: 1"),
    ("missing URL", "[mirror]\nuv = \"https://a.internal/uv\"\nindex = \"https://a.internal/simple\"\n",
     WARN + "python 无效（缺少此项），已忽略"),
    ("user info over http", table(index="http://bot:pw@a.internal/simple"),
     WARN + "index 无效（用户信息只能用于 https://），已忽略: http://***@a.internal/simple"),
    ("a raw # in a password", table(uv="http://bot:p#w@a.internal/uv"),
     WARN + "uv 无效（用户信息中的 ? 和 # 需写作 %3F 和 %23），已忽略: http://***@a.internal/uv"),
    ("a raw ? in a password", table(uv="https://bot:p?w@a.internal/uv"),
     WARN + "uv 无效（用户信息中的 ? 和 # 需写作 %3F 和 %23），已忽略: https://***@a.internal/uv"),
    ("saved in a Chinese code page", table(extra="label = '总部'\n").encode("gbk"),
     "警告: kestrova.config.toml 不是 UTF-8 编码（第 5 行），[mirror] 表不会被读取，请另存为 UTF-8"),
    ("saved as UTF-16", ("\ufeff" + table()).encode("utf-16-le"),
     "警告: kestrova.config.toml 是 UTF-16 编码（需要 UTF-8），已忽略"),
    ("broken table header", table().replace("[mirror]", "[mirror"),
     "警告: kestrova.config.toml 中表头无效（无法解析），已忽略: [mirror"),
    ("controls in a value", table(extra="label = \"a\\u001b[2Kb\"\n"),
     WARN + "label 无效（需要可显示的文字），已忽略: a\\x1b[2Kb"),
]


class BadTablesTest(ScenarioTest):
    DRIVE = "m"

    def test_each_fault_gives_one_warning_and_the_editions_decide_as_today(self):
        for name, config, warning in BAD_TABLES:
            with self.subTest(name):
                self.drive.clear()
                install = e2e_install(self.drive, with_app=False)
                if isinstance(config, str):
                    config = config.replace("\n", "\r\n").encode()
                (install.path / "kestrova.config.toml").write_bytes(config)
                install.data_dir.mkdir(parents=True)
                (install.data_dir / "net.edition").write_bytes(b"en\n")
                result = install.run()
                self.assertEqual(result.code, 1)
                self.assertTrue(result.text.startswith(
                    warning + "\n" + preference("国际", "自动探测缓存 net.edition")
                    + tagged("首次运行（国际网络优先），正在下载 uv 0.11.28 ...", f"  镜像: {DIRECT_BASE}")),
                    result.text)

    def test_a_net_line_after_a_header_that_only_starts_like_the_table_decides(self):
        install = e2e_install(self.drive, with_app=False)
        (install.path / "kestrova.config.toml").write_bytes(
            b"[mirrors\nnotes = '''\n[mirror]\n'''\npkgs = [\n  [\"mirror\", 1],\n]\nnet = \"en\"\n")
        result = install.run()
        self.assertEqual(result.code, 1)
        self.assertTrue(result.text.startswith(
            preference("国际", FROM_CONFIG)
            + tagged("首次运行（国际网络优先），正在下载 uv 0.11.28 ...", f"  镜像: {DIRECT_BASE}")), result.text)


if __name__ == "__main__":
    unittest.main()
