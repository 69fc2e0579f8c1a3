#!/usr/bin/env python3
"""What the certificate checks add to a first start (stand-ins, loopback):
the same first start (international, uv downloaded, Python, venv,
dependencies) on drive H:, alternately

  - with the checks: the Python mirror's host counts as checked by the uv
    download, the index host (a loopback HTTPS server on 127.0.0.2:443) gets
    one HEAD and its root is the test CA, so uv gets UV_SYSTEM_CERTS=true;
  - without: SSL_CERT_FILE set, so the launcher checks nothing;
  - with an index host that accepts and never answers: the check is given up
    after 3 s.

Each run starts from an empty drive and is timed from spawn to exit.

Usage: KESTROVA_BUILD_DIR=build/test python3 bench/uv_trust_bench.py [runs]
(inside scripts/testing/sandbox.sh, which trusts the test CA)
"""
import socket
import statistics
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
from harness import BUILD_DIR, Drive  # noqa: E402
from scenario import CERT, World, e2e_install, hs  # noqa: E402

ECHO = {"KESTROVA_STANDIN_ECHO": "UV_SYSTEM_CERTS", "KESTROVA_STANDIN_EXIT": "0"}
VARIANTS = {
    "checks": {},
    "no checks (SSL_CERT_FILE)": {"SSL_CERT_FILE": "C:\\company.pem"},
    "silent index host": {},
}


def first_start(drive, world, env):
    drive.clear()
    install = e2e_install(drive)
    result = world.run(install, env={**ECHO, **env})
    if result.code != 0:
        raise SystemExit(f"first start exited {result.code}:\n{result.text}")
    passed = [r["UV_SYSTEM_CERTS"] for r in world.records() if r["program"] == "uv"]
    return result.seconds, passed


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    drive = Drive("h")
    world = World(tempfile.mkdtemp(dir=BUILD_DIR), international=True)
    times = {name: [] for name in VARIANTS}
    seen = {}
    try:
        first_start(drive, world, {})  # Wine's first run of the prefix, not counted
        for _ in range(runs):
            for name, env in VARIANTS.items():
                if name == "silent index host":
                    index = socket.socket()
                    index.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
                    index.bind(("127.0.0.2", 443))
                    index.listen(16)
                else:
                    index = hs.HttpsServer(443, str(CERT), hs.status(404), address="127.0.0.2")
                try:
                    seconds, passed = first_start(drive, world, env)
                finally:
                    if isinstance(index, socket.socket):
                        index.close()
                    else:
                        index.stop()
                times[name].append(seconds)
                seen[name] = passed
    finally:
        world.close()
        drive.clear()
    medians = {name: statistics.median(values) for name, values in times.items()}
    print(f"runs {runs}")
    for name, values in times.items():
        print(f"{name:28} {medians[name]:.2f} s median (min {min(values):.2f}); uv saw UV_SYSTEM_CERTS {seen[name]}")
    base = medians["no checks (SSL_CERT_FILE)"]
    for name in ("checks", "silent index host"):
        extra = medians[name] - base
        print(f"RATIO\tfirst start, {name} / no checks\t{medians[name] / base:.3f}\t"
              f"{medians[name]:.2f} s vs {base:.2f} s ({extra * 1000:+.0f} ms)")


if __name__ == "__main__":
    main()
