"""The user's Windows settings name only a proxy script, as companies and the
"PAC mode" of proxy clients set them: a first start downloads through the
proxy the script names, uv is told about it, and the console reads as a
direct first start. A script that cannot be fetched changes nothing. Beside
a fixed proxy that is on, a script answering DIRECT keeps uv direct too (uv
would read that fixed proxy itself), unless the user set a proxy variable.
Each uv step is told the answer for the one host it reaches: the Python
mirror when installing Python, the index otherwise.

Wine keeps the settings in the user's registry, so these runs use a prefix
of their own: its own registry, the test prefix's C: and one drive letter."""
import contextlib
import http.server
import os
import shutil
import struct
import subprocess
import tempfile
import threading
import unittest
from pathlib import Path

from harness import BUILD_DIR
from scenario import EN_INDEX, GITHUB, ScenarioTest, e2e_install, hs, international_first_start

SCRIPT_PORT = 47464
CONNECT_PORT = 47463
PROXY = f"127.0.0.1:{CONNECT_PORT}"
# The download host and the index hosts (127.0.0.2 / .3) through the proxy.
SCRIPT = ("function FindProxyForURL(url, host) {\n"
          "  if (host == \"localhost\" || host.substring(0, 8) == \"127.0.0.\")\n"
          f"    return \"PROXY {PROXY}; DIRECT\";\n"
          "  return \"DIRECT\";\n"
          "}\n").encode()
DIRECT_SCRIPT = b"function FindProxyForURL(url, host) {\n  return \"DIRECT\";\n}\n"
ECHOED = ("HTTPS_PROXY", "HTTP_PROXY", "NO_PROXY")
# The loopback index is an address, which uv's "*" in NO_PROXY does not cover.
KEPT_DIRECT_INDEX = (None, None, "*," + EN_INDEX.split("/")[2])
SETTINGS_KEY = "Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Internet Settings"
CONNECTIONS_KEY = SETTINGS_KEY + "\\\\Connections"


def connection_settings(script_url, fixed=""):
    """DefaultConnectionSettings naming a script, and the fixed proxy when
    given: direct otherwise, no auto-detection."""
    def text(value):
        data = value.encode()
        return struct.pack("<I", len(data)) + data
    flags = 0x1 | 0x4 | (0x2 if fixed else 0)
    return struct.pack("<III", 0x46, 1, flags) + text(fixed) + text("") + text(script_url)


class PrivatePrefix:
    """A Wine prefix with the test prefix's C:, one drive and Z:, and a
    registry of its own holding the user's connection settings."""

    def __init__(self, where, drive, settings, fixed=""):
        shared = Path(os.environ.get("KESTROVA_WINEPREFIX", BUILD_DIR / "wineprefix"))
        self.path = Path(where) / "prefix"
        self.path.mkdir()
        for name in ("system.reg", "userdef.reg", ".update-timestamp"):
            shutil.copy2(shared / name, self.path / name)
        value = ",".join(f"{b:02x}" for b in settings)
        user = (shared / "user.reg").read_text(encoding="latin-1")
        user += f"\n[{CONNECTIONS_KEY}] 1797491357\n\"DefaultConnectionSettings\"=hex:{value}\n"
        if fixed:
            # Where Windows keeps the fixed proxy for programs that read it
            # themselves, as the launcher and uv do.
            user += f"\n[{SETTINGS_KEY}] 1797491357\n\"ProxyEnable\"=dword:00000001\n\"ProxyServer\"=\"{fixed}\"\n"
        (self.path / "user.reg").write_text(user, encoding="latin-1")
        os.symlink(shared / "drive_c", self.path / "drive_c")
        dos = self.path / "dosdevices"
        dos.mkdir()
        os.symlink("../drive_c", dos / "c:")
        os.symlink(drive.root, dos / f"{drive.letter}:")
        os.symlink("/", dos / "z:")  # the stand-ins and their log

    def close(self):
        env = dict(os.environ, WINEPREFIX=str(self.path))
        subprocess.run(["wineserver", "-k"], env=env, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], env=env, stderr=subprocess.DEVNULL)


class ScriptServer:
    """Plain HTTP on loopback serving the proxy script, or 404."""

    def __init__(self, body):
        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                self.send_response(200 if body else 404)
                self.send_header("Content-Type", "application/x-ns-proxy-autoconfig")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", SCRIPT_PORT), Handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


def script_proxying(prefix):
    """A script sending the hosts that start with `prefix` through the proxy,
    every other host direct."""
    return ("function FindProxyForURL(url, host) {\n"
            f"  if (host.substring(0, {len(prefix)}) == \"{prefix}\")\n"
            f"    return \"PROXY {PROXY}\";\n"
            "  return \"DIRECT\";\n"
            "}\n").encode()


# The download host and the Python mirror are localhost, the indexes 127.0.0.x.
MIRROR_SCRIPT = script_proxying("localhost")
INDEX_SCRIPT = script_proxying("127.0.0.")


class ScriptProxyTest(ScenarioTest):
    DRIVE = "v"

    def first_start(self, install):
        return international_first_start(install, "V").encode()

    @contextlib.contextmanager
    def first_start_with_script(self, script, fixed="", variables=None):
        """A first start on a fresh drive whose Windows settings name `script`
        (and the fixed proxy when given); yields its result, the proxy's
        tunnels and what the stand-ins recorded."""
        self.drive.clear()
        world = self.make_world(international=False, domestic=False)
        prefix = PrivatePrefix(tempfile.mkdtemp(dir=self.tmp), self.drive,
                               connection_settings(f"http://127.0.0.1:{SCRIPT_PORT}/proxy.pac", fixed), fixed)
        proxy = hs.ConnectProxy(CONNECT_PORT)
        scripts = ScriptServer(script)
        try:
            install = e2e_install(self.drive, name="Quorrel")
            env = {"KESTROVA_WINEPREFIX": str(prefix.path), "KESTROVA_NET": "en",
                   "KESTROVA_STANDIN_ECHO": ";".join(ECHOED), **(variables or {})}
            result = world.run(install, env=env)
            self.assertEqual(result.stderr, self.first_start(install))
            self.assertEqual(result.code, 0)
            self.assertEqual(world.downloads(), 1)
            yield proxy.tunnels, world.records()
        finally:
            prefix.close()
            scripts.stop()
            proxy.stop()

    def test_the_script_decides_the_download_and_uv(self):
        # (case, script served, fixed proxy on, variables set, tunnels, what uv sees under ECHOED)
        through = f"http://{PROXY}"
        cases = (
            ("script names the proxy", SCRIPT, "", {}, [f"localhost:{GITHUB}"], (through, through, None)),
            ("a NO_PROXY of the user stays", SCRIPT, "", {"NO_PROXY": "intra.example"}, [f"localhost:{GITHUB}"],
             (through, through, "intra.example")),
            ("script missing: direct, nothing said", b"", "", {}, [], (None, None, None)),
            ("script says DIRECT beside the fixed proxy: uv kept direct", DIRECT_SCRIPT, PROXY, {}, [],
             {"python": (None, None, "*"), "venv": KEPT_DIRECT_INDEX, "pip": KEPT_DIRECT_INDEX}),
            ("the same with the user's NO_PROXY: theirs decides", DIRECT_SCRIPT, PROXY, {"NO_PROXY": "intra.example"},
             [], (None, None, "intra.example")),
        )
        for name, script, fixed, variables, tunnels, seen in cases:
            with self.subTest(name), self.first_start_with_script(script, fixed, variables) as (made, records):
                self.assertEqual(made, tunnels)
                uv_calls = [r for r in records if r["program"] == "uv"]
                self.assertEqual(len(uv_calls), 3)
                for record in uv_calls:
                    expected = seen[record["args"][0]] if isinstance(seen, dict) else seen
                    self.assertEqual(tuple(record[n] for n in ECHOED), expected)

    def test_each_uv_step_gets_the_proxy_of_the_host_it_reaches(self):
        # uv python install reaches only the Python mirror, uv pip only the
        # index; uv venv reaches nothing and goes by the index.
        through, direct = (f"http://{PROXY}", f"http://{PROXY}", None), (None, None, None)
        kept_direct = (None, None, "*")
        cases = (
            ("the mirror through the proxy, the index direct", MIRROR_SCRIPT, "", [f"localhost:{GITHUB}"],
             {"python": through, "venv": direct, "pip": direct}),
            ("the index through the proxy, the mirror direct", INDEX_SCRIPT, "", [],
             {"python": direct, "venv": through, "pip": through}),
            ("the mirror through the proxy beside the fixed one: the index kept direct", MIRROR_SCRIPT, PROXY,
             [f"localhost:{GITHUB}"], {"python": through, "venv": KEPT_DIRECT_INDEX, "pip": KEPT_DIRECT_INDEX}),
            ("the index through the proxy beside the fixed one: the mirror kept direct", INDEX_SCRIPT, PROXY, [],
             {"python": kept_direct, "venv": through, "pip": through}),
        )
        for name, script, fixed, tunnels, seen in cases:
            with self.subTest(name), self.first_start_with_script(script, fixed) as (made, records):
                self.assertEqual(made, tunnels)
                uv_calls = {r["args"][0]: tuple(r[n] for n in ECHOED) for r in records if r["program"] == "uv"}
                self.assertEqual(uv_calls, seen)


if __name__ == "__main__":
    unittest.main()
