"""Proxy variables that WinHTTP cannot use (SOCKS, TLS to the proxy): one
warning line with the user info masked and control characters escaped, the
download goes direct, the whole run ends with the application's exit code,
and uv still inherits the variable."""
import unittest

from scenario import PROXY1_BASE, ScenarioTest, e2e_install, tagged

PREFERENCE = "网络偏好: 国内（检测到 HTTP 代理，默认国内（运行期仍可回退））"


def warning(name, shown):
    return f"警告: 无法使用代理 {name}={shown}（仅支持 http:// 代理），已忽略\n"


class UnusableProxyTest(ScenarioTest):
    DRIVE = "i"

    def expected_first_start(self, install, warning_line):
        venv = install.exe_win.rsplit("\\", 1)[0] + "\\.kestrova\\quorrel\\venv"
        return (tagged(PREFERENCE) + warning_line
                + tagged("首次运行（国内网络优先），正在下载 uv 0.11.28 ...", f"  镜像: {PROXY1_BASE}",
                         "uv 就绪: I:\\kestrova-shared\\uv\\0.11.28\\uv.exe",
                         "正在安装 Python 3.13（首次约 1~3 分钟，取决于网络）...", "使用国内网络下载安装 Python 3.13 ...",
                         "创建 Python 环境（venv）...", f"Python 环境就绪: {venv}",
                         "正在安装依赖（首次运行或 app 源码变化）...", "使用国内网络安装依赖 ...", "依赖安装完成"))

    def test_the_value_is_named_masked_and_ignored(self):
        # (variable as set, value, what uv finds under HTTPS_PROXY / ALL_PROXY, warning line, never shown)
        cases = (
            ("ALL_PROXY", "socks5://127.0.0.1:1", "ALL_PROXY",
             warning("ALL_PROXY", "socks5://127.0.0.1:1"), ()),
            ("HTTPS_PROXY", "https://u:secret@127.0.0.1:1", "HTTPS_PROXY",
             warning("HTTPS_PROXY", "https://***@127.0.0.1:1"), (b"secret", b"u:")),
            ("all_proxy", "socks5h://u:p%40ss/secret@127.0.0.1:1", "ALL_PROXY",
             warning("all_proxy", "socks5h://***@127.0.0.1:1"), (b"secret", b"u:")),
            # a token in the user name's place
            ("ALL_PROXY", "socks5://ghp_TOKEN1234@127.0.0.1:1", "ALL_PROXY",
             warning("ALL_PROXY", "socks5://***@127.0.0.1:1"), (b"TOKEN",)),
            # the scheme c1c, or the user c1c with the password "///PWQZsecret"
            ("HTTPS_PROXY", "c1c:///PWQZsecret@127.0.0.1:1", "HTTPS_PROXY",
             warning("HTTPS_PROXY", "***@127.0.0.1:1"), (b"c1c", b"PWQZ", b"secret")),
            # a line feed and an escape character: one line, escaped
            ("HTTPS_PROXY", "socks5://127.0.0.1:1\n[Quorrel] \x1b[31mFAKE", "HTTPS_PROXY",
             warning("HTTPS_PROXY", "socks5://127.0.0.1:1\\x0a[Quorrel] \\x1b[31mFAKE"), (b"\x1b",)),
        )
        for name, value, seen_as, line, secrets in cases:
            with self.subTest(value=value):
                self.drive.clear()
                world = self.make_world(international=False, domestic=False)
                install = e2e_install(self.drive)
                env = {name: value, "KESTROVA_STANDIN_EXIT": "7", "KESTROVA_STANDIN_ECHO": seen_as}
                first = world.run(install, env=env)
                self.assertEqual(first.stderr, self.expected_first_start(install, line).encode("utf-8"))
                self.assertEqual(first.code, 7)
                for secret in secrets:
                    self.assertNotIn(secret, first.stderr)
                # Direct: the first base served the archive itself, no CONNECT.
                self.assertEqual(world.downloads(), 1)
                self.assertEqual(len(world.servers[47444].requests), 1)
                uv_calls = [r for r in world.records() if r["program"] == "uv"]
                self.assertEqual(len(uv_calls), 3)
                for record in uv_calls:
                    self.assertEqual(record[seen_as], value)

                # uv.exe in place: nothing is downloaded, nothing is said.
                again = world.run(install, env=env)
                self.assertEqual((again.code, again.text), (7, tagged(PREFERENCE)))
                self.assertEqual(world.downloads(), 1)


if __name__ == "__main__":
    unittest.main()
