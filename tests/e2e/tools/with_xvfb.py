"""Runs a command on a private X server and exits with its status:
with_xvfb.py <program> [arguments...]. The server picks a free display itself
(-displayfd), so runs beside other tests, or other checkouts' test runs, never
race for one display number."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from harness import Xvfb  # noqa: E402


def main():
    server = Xvfb()
    try:
        return subprocess.run(sys.argv[1:], env={**os.environ, "DISPLAY": server.display}).returncode
    finally:
        server.stop()


sys.exit(main())
