"""The Python host of the README runs as shown: each print() of it prints
what its comment says."""
import os
import re
import subprocess
import sys
import unittest

import kesvo
from tests import support

README = os.path.join(support.ROOT, "README.md")


def readme_host():
    """The code of the README's Python block."""
    with open(README, encoding="utf-8") as f:
        blocks = re.findall(r"^```python\n(.*?)^```$", f.read(), re.S | re.M)
    if len(blocks) != 1:
        raise AssertionError("README.md has %d Python blocks, expected one" % len(blocks))
    return blocks[0]


class ReadmeTest(unittest.TestCase):
    def test_python_host(self):
        code = readme_host()
        expected = [m.group(1) for m in re.finditer(r"^\s*print\(.*\)  # (.*)$", code, re.M)]
        self.assertGreater(len(expected), 0)
        # A fresh interpreter: the snippet's handles start from 1.
        env = dict(os.environ, PYTHONPATH=os.path.dirname(os.path.dirname(os.path.abspath(kesvo.__file__))))
        done = subprocess.run([sys.executable, "-c", code], cwd=support.ROOT, env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, universal_newlines=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout.splitlines(), expected)


if __name__ == "__main__":
    unittest.main()
