"""The layering check names an upward include and a cycle with file and line,
and passes a tree whose includes all run downward."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECK = pathlib.Path(__file__).resolve().parent.parent / "scripts" / "testing" / "check-layers.py"


def run_check(files):
    with tempfile.TemporaryDirectory() as tmp:
        root = pathlib.Path(tmp)
        for name, text in files.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text, encoding="utf-8")
        done = subprocess.run([sys.executable, str(CHECK), str(root)], capture_output=True, text=True)
        return done.returncode, done.stdout


class LayersCheck(unittest.TestCase):
    def test_downward_tree_passes(self):
        code, out = run_check({
            "conventions/a.hpp": "#pragma once\n",
            "platform/b.cpp": '#include "platform/b.hpp"\n#include "conventions/a.hpp"\n',
            "platform/b.hpp": "#pragma once\n",
            "bootstrap/c.cpp": '#include "platform/b.hpp"\n#include "network/d.hpp"\n',
            "network/d.hpp": '#include "storage/e.hpp"\n',
            "storage/e.hpp": "#pragma once\n",
        })
        self.assertEqual((code, out), (0, ""))

    def test_upward_include_and_cycle_are_named(self):
        code, out = run_check({
            "storage/s.cpp": '#include "storage/s.hpp"\n\n#include "bootstrap/x.hpp"\n',
            "storage/s.hpp": "#pragma once\n",
            "bootstrap/x.hpp": "#pragma once\n",
            "network/p.cpp": '#include "network/p.hpp"\n#include "network/q.hpp"\n',
            "network/p.hpp": "#pragma once\n",
            "network/q.cpp": '#include "network/q.hpp"\n#include "network/p.hpp"\n',
            "network/q.hpp": "#pragma once\n",
        })
        self.assertEqual(code, 1)
        self.assertEqual(out.splitlines(), [
            'storage/s.cpp:3: includes "bootstrap/x.hpp": storage may not include bootstrap',
            'include cycle between network/p, network/q: network/p.cpp:2: includes "network/q.hpp"; '
            'network/q.cpp:2: includes "network/p.hpp"',
        ])


if __name__ == "__main__":
    unittest.main()
