"""The real uv 0.11.28 under Wine 10 (real_uv_world.py): every uv step of a
first start done by uv itself against loopback servers, the launcher's lines
exact and uv's own passed through (their timings blanked)."""
import contextlib
import hashlib
import io
import json
import re
import struct
import subprocess
import unittest
import zipfile
from pathlib import Path

import test_script_proxy as proxies
import test_venv_rebuild as leftovers
from harness import WINE10, failure_report, run_windows, wine_env
from real_uv_world import (INDEX_ADDRESS, KNOWN_ROOT_EXE, LOCKED, PY_FILE, PY_RELEASE, WHEELS, RealUvTest,
                           downloads_json, wine10)
from scenario import (DEPS_BANNER, DEPS_DONE, DIRECT_BASE, GITHUB, PY_BANNER, VENV_BANNER, download_lines, hs, tagged,
                      win)

def one_byte_changed(wheel, member):
    """The wheel with one byte of one file changed, still a sound archive."""
    out = io.BytesIO()
    with zipfile.ZipFile(io.BytesIO(wheel)) as source, zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as target:
        for info in source.infolist():
            data = source.read(info)
            if info.filename == member:
                data = data[:-2] + bytes([data[-2] ^ 0x20]) + data[-1:]
            target.writestr(info, data)
    return out.getvalue()


SETTINGS_KEY = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings"


def fixed_only():
    """DefaultConnectionSettings with the fixed proxy alone, as the launcher
    reads it through WinHTTP under Wine."""
    def text(value):
        return struct.pack("<I", len(value)) + value.encode()
    return struct.pack("<III", 0x46, 1, 0x1 | 0x2) + text(proxies.PROXY) + text("") + text("")


@contextlib.contextmanager
def internet_settings(connection_settings):
    """The fixed proxy on in the Wine 10 prefix's Internet Settings, as uv and
    the launcher read it, and `connection_settings`, as WinHTTP reads it; all
    removed afterwards. Wine's fetch of a revocation list goes by the same
    settings, and the proxy stand-in only tunnels: its host is exempt."""
    values = (("ProxyEnable", "REG_DWORD", "1"), ("ProxyServer", "REG_SZ", proxies.PROXY),
              ("ProxyOverride", "REG_SZ", "127.0.0.1"))
    for value, kind, data in values:
        wine10("wine", "reg", "add", SETTINGS_KEY, "/v", value, "/t", kind, "/d", data, "/f")
    wine10("wine", "reg", "add", SETTINGS_KEY + "\\Connections", "/v", "DefaultConnectionSettings", "/t",
           "REG_BINARY", "/d", connection_settings.hex(), "/f")
    try:
        yield
    finally:
        for value, _, _ in values:
            wine10("wine", "reg", "delete", SETTINGS_KEY, "/v", value, "/f")
        wine10("wine", "reg", "delete", SETTINGS_KEY + "\\Connections", "/v", "DefaultConnectionSettings", "/f")


PREFERENCE = tagged("网络偏好: 国际（环境变量 KESTROVA_NET）")
PROGRESS = "   已下载 5.0 / 25.1 MB\n   已下载 25.0 / 25.1 MB\n"
KEY = "cpython-3.13.14-windows-x86_64-none"


def timings_blanked(text):
    return re.sub(r" in \d+(\.\d+)?(ms|s)\b", " in <t>", text)


def python_lines():
    return (f"Downloading {KEY} (download) (1.1MiB)\n Downloaded {KEY} (download)\n"
            f"Installed Python 3.13.14 in <t>\n + {KEY}\n")


def venv_lines(venv):
    python = f"R:\\kestrova-shared\\python\\{KEY}\\python.exe"
    return (f"Using CPython 3.13.14 interpreter at: {python}\nCreating virtual environment at: {venv}\n"
            f"Activate with: {venv}\\Scripts\\activate\n")


def sync_lines(venv, prepared=True):
    """uv prepares the wheels only when its cache lacks them."""
    return (f"Using Python 3.13.14 environment at: {venv}\nResolved 2 packages in <t>\n"
            + ("Prepared 2 packages in <t>\n" if prepared else "")
            + "Installed 2 packages in <t>\n + idna==3.10\n + six==1.17.0\n")


def app_lines(venv, app_url):
    return (f"Using Python 3.13.14 environment at: {venv}\nResolved 1 package in <t>\n"
            f"   Building quorrel @ {app_url}\n      Built quorrel @ {app_url}\n"
            f"Prepared 1 package in <t>\nInstalled 1 package in <t>\n + quorrel==0.1.0 (from {app_url})\n")


class RealUvStartsTest(RealUvTest):
    DRIVE = "r"

    def names(self, install):
        inst = install.exe_win.rsplit("\\", 1)[0]
        return f"{inst}\\.kestrova\\quorrel\\venv", "file:///" + inst.replace("\\", "/") + "/apps/quorrel"

    def first_start(self, install, shown=None):
        """`shown`: the venv as uv shows it (relative to its working folder)."""
        venv, app_url = self.names(install)
        shown = shown or venv
        return (PREFERENCE + download_lines("国际", [(DIRECT_BASE, None)], "R").replace(
                    tagged(f"  镜像: {DIRECT_BASE}"), tagged(f"  镜像: {DIRECT_BASE}") + PROGRESS)
                + tagged(PY_BANNER, "使用国际网络下载安装 Python 3.13 ...") + python_lines()
                + tagged(VENV_BANNER) + venv_lines(shown) + tagged(f"Python 环境就绪: {venv}", DEPS_BANNER,
                                                                   "使用国际网络安装依赖 ...")
                + sync_lines(shown) + app_lines(shown, app_url) + tagged(DEPS_DONE))

    def app_runs(self):
        return [r for r in self.world.records() if r["args"][:2] == ["-m", "quorrel_app"]]

    def test_a_first_start_runs_every_step_with_uv_and_a_second_start_prints_one_line(self):
        world = self.make_real_world()
        install = self.real_install()
        # A uv.toml where the user starts it would send uv elsewhere; --no-config keeps it out.
        (install.path / "uv.toml").write_text('index-url = "https://127.0.0.9/simple"\n'
                                              'python-install-mirror = "https://127.0.0.9/python"\n')
        first = run_windows(install.exe, env=world.merged_env({}), timeout=900, exe_win=install.exe_win,
                            cwd=install.path, wine=WINE10)
        self.assertEqual(timings_blanked(first.text), self.first_start(install, ".kestrova\\quorrel\\venv"))
        self.assertEqual(first.code, 0)
        self.assertEqual(len(self.app_runs()), 1)
        # Only Windows' chain engine, which uv asks under UV_SYSTEM_CERTS,
        # fetches the revocation list the servers' certificate names.
        self.assertIn(self.crl_path, [path for path, _ in world.crl.requests])
        shared = self.drive.root / "kestrova-shared" / "python"
        # Wine's CreateSymbolicLinkW is a stub that reports success: uv's
        # version link is never made here, so uv copies the interpreter.
        self.assertEqual(sorted(p.name for p in shared.iterdir() if not p.name.startswith(".")), [KEY])
        venv = install.data_dir / "venv"
        cfg = (venv / "pyvenv.cfg").read_text()
        self.assertIn(f"home = R:\\kestrova-shared\\python\\{KEY}\n", cfg)
        self.assertIn("version_info = 3.13.14\n", cfg)
        site = venv / "Lib" / "site-packages"
        for module in ("idna", "six.py", "quorrel_app"):
            self.assertTrue((site / module).exists(), module)
        self.assertTrue((install.data_dir / "venv" / "app.stamp").exists())
        # --no-bin, --no-registry: nothing outside our folders.
        home = self.drive.root.parents[1] / "wine10" / "prefix" / "drive_c" / "users" / "root"
        self.assertEqual(list(home.glob(".local/bin/python3*")), [])
        query = subprocess.run([WINE10[0], "wine", "reg", "query", "HKCU\\Software\\Python"],
                               stdin=subprocess.DEVNULL, capture_output=True, env=wine_env(), timeout=120)
        self.assertNotIn(b"Astral", query.stdout)
        second = self.run_real(install)
        self.assertEqual(second.text, PREFERENCE)
        self.assertEqual(second.code, 0)
        self.assertEqual(len(self.app_runs()), 1)

    def test_b_a_wheel_changed_by_one_byte_is_refused_by_uv_with_the_launchers_report(self):
        wheels = {name: (WHEELS / name).read_bytes() for name in LOCKED}
        wheels[LOCKED[1]] = one_byte_changed(wheels[LOCKED[1]], "six.py")
        self.make_real_world(wheels=wheels)
        install = self.real_install()
        first = self.run_real(install)
        venv, _ = self.names(install)
        until_deps = self.first_start(install).split(tagged("使用国际网络安装依赖 ..."))[0]
        text = timings_blanked(first.text)
        self.assertTrue(text.startswith(until_deps + tagged("使用国际网络安装依赖 ...")
                                        + f"Using Python 3.13.14 environment at: {venv}\nResolved 2 packages in <t>\n"),
                        text)
        self.assertIn("Hash mismatch for `six==1.17.0`", text)
        self.assertIn(tagged("安装依赖失败（国际网络不可达），回退到国内网络重试 ...", "使用国内网络安装依赖 ..."), text)
        self.assertTrue(text.endswith(failure_report("安装依赖失败（退出码 2），请检查网络后重试").decode()), text)
        self.assertEqual(first.code, 1)
        self.assertEqual(self.app_runs(), [])
        self.assertFalse((install.data_dir / "venv" / "app.stamp").exists())

    def test_c_the_venv_step_rebuilds_each_leftover_with_uv(self):
        self.make_real_world()
        install = self.real_install()
        self.assertEqual(self.run_real(install).code, 0)
        venv = install.data_dir / "venv"
        venv_win, _ = self.names(install)
        versioned = f"R:\\kestrova-shared\\python\\{KEY}"

        def home_gone(folder):
            cfg = folder / "pyvenv.cfg"
            cfg.write_bytes(cfg.read_bytes().replace(versioned.encode(), (versioned + "-gone").encode()))
        for name, spoil in (("files without pyvenv.cfg", leftovers.files_without_pyvenv_cfg),
                            ("no interpreter", leftovers.no_interpreter), ("home gone", home_gone)):
            with self.subTest(name):
                spoil(venv)
                self.world.records()
                run = self.run_real(install)
                _, app_url = self.names(install)
                self.assertEqual(timings_blanked(run.text), PREFERENCE + tagged(VENV_BANNER) + venv_lines(venv_win)
                                 + tagged(f"Python 环境就绪: {venv_win}", DEPS_BANNER, "使用国际网络安装依赖 ...")
                                 + sync_lines(venv_win, prepared=False) + app_lines(venv_win, app_url) + tagged(DEPS_DONE))
                self.assertEqual(run.code, 0)
                self.assertEqual(len(self.app_runs()), 1)
                self.assertIn(f"home = {versioned}\n", (venv / "pyvenv.cfg").read_text())

    def test_d_uv_refuses_the_test_ca_unless_the_launcher_sends_it_to_windows_store(self):
        # This build counts the test CA among uv's own roots, so it leaves
        # UV_SYSTEM_CERTS unset; uv's compiled-in roots lack it.
        world = self.make_real_world()
        install = self.real_install(exe=KNOWN_ROOT_EXE)
        run = self.run_real(install)
        listing = "https://localhost:47443/kestrova-tests/python-downloads.json"
        refused = (f"error: Error while fetching remote python downloads json from '{listing}'\n"
                   "  Caused by: Request failed after 3 retries in <t>\n"
                   f"  Caused by: Failed to fetch: `{listing}`\n"
                   f"  Caused by: error sending request for url ({listing})\n"
                   "  Caused by: client error (Connect)\n  Caused by: invalid peer certificate: UnknownIssuer\n")
        until_python = self.first_start(install).split(python_lines())[0]
        self.assertEqual(timings_blanked(run.text), until_python + refused
                         + tagged("下载安装 Python 3.13失败（国际网络不可达），回退到国内网络重试 ...",
                                  "使用国内网络下载安装 Python 3.13 ...") + refused
                         + failure_report("下载安装 Python 3.13失败（退出码 2），请检查网络后重试").decode())
        self.assertEqual(run.code, 1)
        self.assertEqual(self.app_runs(), [])
        self.assertEqual(world.crl.requests, [])

    def test_e_uv_reads_the_fixed_proxy_itself_and_stays_off_it_where_the_launcher_says_no_proxy(self):
        direct_script = f"http://127.0.0.1:{proxies.SCRIPT_PORT}/proxy.pac"
        uv_hosts = [f"localhost:{GITHUB}", f"{INDEX_ADDRESS}:443"]
        # (case, connection settings, user's variables, tunnels the proxy opened)
        cases = (
            ("the fixed proxy: the launcher and uv through it", fixed_only(), {}, uv_hosts),
            # uv takes NO_PROXY's "*" for host names only: the index, an
            # address, is kept direct by its own entry beside it.
            ("a script answering DIRECT beside it: uv kept direct by NO_PROXY",
             proxies.connection_settings(direct_script, proxies.PROXY), {}, []),
            ("the same with the user's NO_PROXY: uv takes the fixed proxy by itself",
             proxies.connection_settings(direct_script, proxies.PROXY), {"NO_PROXY": "intra.example"}, uv_hosts),
        )
        for name, settings, variables, tunnels in cases:
            with self.subTest(name):
                self.drive.clear()
                self.make_real_world()
                install = self.real_install()
                proxy = hs.ConnectProxy(proxies.CONNECT_PORT, any_loopback=True)
                script = proxies.ScriptServer(proxies.DIRECT_SCRIPT)
                try:
                    with internet_settings(settings):
                        run = self.run_real(install, env=variables)
                finally:
                    script.stop()
                    proxy.stop()
                self.assertEqual(timings_blanked(run.text), self.first_start(install))
                self.assertEqual(run.code, 0)
                self.assertEqual(sorted(set(proxy.tunnels)), sorted(tunnels))

    def test_g_a_full_bundle_under_a_folder_with_a_comma_and_a_space_starts_offline(self):
        install = self.real_install(name="Qinghe, Inc")
        bundle = install.path / "bundle"
        (bundle / "python" / PY_RELEASE).mkdir(parents=True)
        (bundle / "uv-x86_64-pc-windows-msvc.zip").write_bytes(self.uv_archive)
        (bundle / "python" / PY_RELEASE / PY_FILE.replace("%2B", "+")).write_bytes(self.python_archive)
        (bundle / "wheels").mkdir()
        for name in LOCKED:
            (bundle / "wheels" / name).write_bytes((WHEELS / name).read_bytes())
        # No server answers; the downloads list that names the test archive
        # is a file, as a user's may be.
        listing = Path(self.tmp) / "python-downloads.json"
        listing.write_bytes(downloads_json(hashlib.sha256(self.python_archive).hexdigest()))
        log = Path(self.tmp) / "standins.log"
        env = {"KESTROVA_STANDIN_LOG": win(log), "UV_PYTHON_DOWNLOADS_JSON_URL": win(listing)}
        first = install.run(env=env, timeout=900, wine=WINE10)
        venv, _ = self.names(install)
        app_url = "file:///R:/Qinghe,%20Inc/apps/quorrel"  # uv's own form of the folder
        python = f"R:\\kestrova-shared\\python\\{KEY}\\python.exe"
        self.assertEqual(timings_blanked(first.text), tagged(
            "首次运行，使用随附的 uv 0.11.28", "uv 就绪: R:\\kestrova-shared\\uv\\0.11.28\\uv.exe",
            "正在安装 Python 3.13（随附文件）...") + python_lines() + tagged(VENV_BANNER)
            + f"Using CPython 3.13.14 interpreter at: {python}\nCreating virtual environment at: {venv}\n"
            + f"Activate with: & \"{venv}\\Scripts\\activate\"\n"  # PowerShell's form: no PROMPT
            + tagged(f"Python 环境就绪: {venv}", DEPS_BANNER, "使用随附文件安装依赖 ...")
            + sync_lines(venv) + app_lines(venv, app_url) + tagged(DEPS_DONE))
        self.assertEqual(first.code, 0)
        records = [json.loads(line) for line in log.read_text(encoding="utf-8").splitlines() if line.strip()]
        self.assertEqual([r["args"][:2] for r in records if r["args"][:1] == ["-m"]], [["-m", "quorrel_app"]])
        self.assertFalse((install.data_dir / "net.edition").exists())
        second = install.run(env=env, timeout=300, wine=WINE10)
        self.assertEqual((second.text, second.code), ("", 0))


if __name__ == "__main__":
    unittest.main()
