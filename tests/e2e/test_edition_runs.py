"""The network preference line of real launches in an empty install folder.

Later steps cannot succeed here (nothing serves the download ports), so each
run must end with the failure report and exit code 1; only the lines before
the download and the report itself are asserted.
"""
import re
import socket
import unittest
from contextlib import ExitStack

from harness import Drive, InstallDir, REPORT_HINTS

PROBE_PORT = 47480
DOMESTIC = "127.0.0.3"
INTERNATIONAL = "127.0.0.2"
PROBE_HINT = ("[Quorrel] 提示: 网络探测失败（阿里云 / PyPI 均不可达），默认尝试国内网络。\n"
              "若仍无法安装，请设置环境变量 KESTROVA_NET=cn 或 KESTROVA_NET=en 强制指定。\n")


def preference(label, source):
    return f"[Quorrel] 网络偏好: {label}（{source}）\n"


def listening(stack, host):
    """A listener on a loopback probe target for the rest of the test."""
    s = stack.enter_context(socket.socket(socket.AF_INET, socket.SOCK_STREAM))
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind((host, PROBE_PORT))
    s.listen(8)


class EditionRunsTest(unittest.TestCase):
    def setUp(self):
        self.drive = Drive("f")
        self.drive.clear()
        self.install = InstallDir(self.drive, with_app=False)

    def run_expecting(self, head, env=None):
        result = self.install.run(env=env)
        text = result.stderr.decode("utf-8")
        self.assertEqual(result.code, 1, text)
        self.assertTrue(text.startswith(head), text)
        match = re.search(r"\n\n\[Quorrel\] 启动失败: [^\n]+\n" + re.escape(REPORT_HINTS) + r"\Z", text)
        self.assertIsNotNone(match, text)
        return result

    def cache(self):
        path = self.install.data_dir / "net.edition"
        return path.read_bytes() if path.exists() else None

    def test_environment_variable(self):
        self.run_expecting(preference("国际", "环境变量 KESTROVA_NET"), env={"KESTROVA_NET": " EN "})
        self.assertIsNone(self.cache())

    def test_config_file_with_bom_and_crlf(self):
        (self.install.path / "kestrova.config.toml").write_bytes(
            b"\xef\xbb\xbf# Kestrova\r\n[network]\r\nnet = \"en\"  # international\r\n")
        self.run_expecting(preference("国际", "配置文件 kestrova.config.toml"))
        self.assertIsNone(self.cache())

    def test_unrecognised_variable_warns_before_the_config_decides(self):
        (self.install.path / "kestrova.config.toml").write_text("net = cn # \"en\"\n", encoding="utf-8")
        self.run_expecting("警告: 无法识别 KESTROVA_NET=china（可选 auto|cn|en），已忽略\n"
                           + preference("国际", "配置文件 kestrova.config.toml"),
                           env={"KESTROVA_NET": "CHINA"})

    def test_controls_in_echoed_settings_stay_escaped_on_one_line(self):
        (self.install.path / "kestrova.config.toml").write_bytes(b'net = "x\x1b[2K\ry"\nnet = cn\n')
        self.install.data_dir.mkdir(parents=True)
        (self.install.data_dir / "net.edition").write_bytes(b"en\n")
        self.run_expecting("警告: 无法识别 KESTROVA_NET=c\\x0a[quorrel] \\x1b[31mfake（可选 auto|cn|en），已忽略\n"
                           "警告: kestrova.config.toml 中 net 值无法识别: x\\x1b[2k\\x0dy\n"
                           + preference("国际", "自动探测缓存 net.edition"),
                           env={"KESTROVA_NET": "c\n[Quorrel] \x1b[31mFAKE"})

    def test_cache_file(self):
        self.install.data_dir.mkdir(parents=True)
        (self.install.data_dir / "net.edition").write_bytes(b"EN\r\n")
        self.run_expecting(preference("国际", "自动探测缓存 net.edition"))
        self.assertEqual(self.cache(), b"EN\r\n")

    def test_proxy_variable(self):
        self.run_expecting(preference("国内", "检测到 HTTP 代理，默认国内（运行期仍可回退）"),
                           env={"HTTPS_PROXY": f"http://127.0.0.1:{PROBE_PORT}"})
        self.assertIsNone(self.cache())

    def test_probe_with_neither_target_answering(self):
        self.run_expecting(preference("国内", "自动探测（均不可达，默认国内）") + PROBE_HINT)
        self.assertIsNone(self.cache())

    def test_probe_with_both_targets_answering_then_the_cache(self):
        with ExitStack() as stack:
            listening(stack, DOMESTIC)
            listening(stack, INTERNATIONAL)
            self.run_expecting(preference("国内", "自动探测（两网均可达，默认国内）"))
        self.assertEqual(self.cache(), b"cn\n")
        self.run_expecting(preference("国内", "自动探测缓存 net.edition"))

    def test_probe_with_only_the_international_target(self):
        with ExitStack() as stack:
            listening(stack, INTERNATIONAL)
            self.run_expecting(preference("国际", "自动探测（仅国际可达）"))
        self.assertEqual(self.cache(), b"en\n")

    def test_blocked_drive_root_gives_the_private_fallback_hint_first(self):
        (self.drive.root / "kestrova-shared").write_bytes(b"")
        private = self.drive.win(self.install.data_dir / "shared")
        self.run_expecting(f"提示：共享基目录不可用，退回私有目录 {private}\n"
                           + preference("国际", "环境变量 KESTROVA_NET"), env={"KESTROVA_NET": "en"})


    def test_install_path_longer_than_max_path(self):
        deep = InstallDir(self.drive, name="long/" + "/".join(["x" * 60] * 5), with_app=False)
        self.assertGreater(len(deep.exe_win), 300)
        self.install = deep
        self.run_expecting(preference("国际", "环境变量 KESTROVA_NET"), env={"KESTROVA_NET": "en"})
        # The data directory sits beside the executable, the shared base on the drive's root.
        self.assertTrue(deep.data_dir.is_dir())
        self.assertTrue((self.drive.root / "kestrova-shared").is_dir())


if __name__ == "__main__":
    unittest.main()
