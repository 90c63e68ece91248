"""Install rules and the Debian package, made by CPack from the test build's
own tree: the installed files, the package's fields and contents, and the
binary taken out of the package starting under Xvfb. (A build with CMake's
default generator, as packagers run scripts/package.sh, is not repeated here.)"""

import configparser
import glob
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.environ["VELMAR_SOURCE_DIR"]
BUILD = os.environ["VELMAR_BUILD_DIR"]
PACKAGE = os.environ["VELMAR_PACKAGE_DIR"]
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))
from harness import ShellProcess, Xvfb, x  # noqa: E402

APP_ID = "kr.velmar.desktop"
# The address this tree was configured with, compiled into the binary.
APP_URL = os.environ["VELMAR_APP_URL"]
SIZES = [16, 24, 32, 48, 64, 128, 256, 512]
INSTALLED = {
    "bin/velmar",
    f"share/applications/{APP_ID}.desktop",
    f"share/metainfo/{APP_ID}.metainfo.xml",
    f"share/icons/hicolor/scalable/apps/{APP_ID}.svg",
    *(f"share/icons/hicolor/{n}x{n}/apps/{APP_ID}.png" for n in SIZES),
}


def files_under(root):
    return {os.path.relpath(os.path.join(folder, name), root)
            for folder, _, names in os.walk(root) for name in names}


def png_size(path):
    with open(path, "rb") as f:
        header = f.read(24)
    assert header[:8] == b"\x89PNG\r\n\x1a\n", path
    return struct.unpack(">II", header[16:24])


def run(*args, **kwargs):
    return subprocess.run(list(args), check=True, capture_output=True, text=True, **kwargs).stdout


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # The tree is built before the tests run; CPack installs it into its
        # own staging folder and writes the package beside it.
        shutil.rmtree(PACKAGE, ignore_errors=True)
        result = subprocess.run(["cpack", "--config", os.path.join(BUILD, "CPackConfig.cmake"),
                                 "-B", PACKAGE], capture_output=True, text=True, timeout=600)
        if result.returncode != 0:
            raise AssertionError("cpack failed:\n" + result.stdout[-4000:] + result.stderr[-4000:])
        cls.debs = glob.glob(os.path.join(PACKAGE, "velmar-desktop_0.1.0_*.deb"))

    def setUp(self):
        self.temp = tempfile.TemporaryDirectory(prefix="velmar-package-")
        self.addCleanup(self.temp.cleanup)

    def test_install_into_a_prefix(self):
        prefix = os.path.join(self.temp.name, "prefix")
        run("cmake", "--install", BUILD, "--prefix", prefix)
        self.assertEqual(files_under(prefix), INSTALLED)
        self.assertTrue(os.access(os.path.join(prefix, "bin/velmar"), os.X_OK))
        for n in SIZES:
            with self.subTest(size=n):
                self.assertEqual(
                    png_size(os.path.join(prefix, f"share/icons/hicolor/{n}x{n}/apps/{APP_ID}.png")),
                    (n, n))
        # The validators see the files as installed.
        run("desktop-file-validate", os.path.join(prefix, f"share/applications/{APP_ID}.desktop"))
        run("appstreamcli", "validate", "--no-net",
            os.path.join(prefix, f"share/metainfo/{APP_ID}.metainfo.xml"))

    def test_package_fields_and_contents(self):
        self.assertEqual(len(self.debs), 1, self.debs)
        deb = self.debs[0]
        fields = dict(line.split(": ", 1) for line in
                      run("dpkg-deb", "--field", deb, "Package", "Version", "Depends",
                          "Recommends").splitlines())
        self.assertEqual(fields["Package"], "velmar-desktop")
        self.assertEqual(fields["Version"], "0.1.0")
        # Found by dpkg-shlibdeps from the binary's libraries.
        for library in ["libgtk-3-0", "libwebkit2gtk-4.1-0", "libicu72", "libbrotli1"]:
            self.assertRegex(fields["Depends"], rf"(^|, ){library} \(>= ")
        self.assertEqual(fields["Recommends"], "fonts-noto-cjk | fonts-nanum, gstreamer1.0-plugins-good, "
                         "gstreamer1.0-plugins-bad, gstreamer1.0-libav")
        root = os.path.join(self.temp.name, "root")
        run("dpkg-deb", "--extract", deb, root)
        self.assertEqual(files_under(root), {"usr/" + path for path in INSTALLED})

    def test_extracted_binary_starts_with_its_launcher_entry(self):
        root = os.path.join(self.temp.name, "root")
        run("dpkg-deb", "--extract", self.debs[0], root)
        usr = os.path.join(root, "usr")
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(os.path.join(usr, f"share/applications/{APP_ID}.desktop"))
        desktop = entry["Desktop Entry"]
        # What a launcher resolves: the command on PATH and the icon in the theme.
        self.assertTrue(os.access(os.path.join(usr, "bin", desktop["Exec"]), os.X_OK))
        self.assertTrue(os.path.exists(
            os.path.join(usr, f"share/icons/hicolor/256x256/apps/{desktop['Icon']}.png")))
        with open(os.path.join(usr, "bin/velmar"), "rb") as f:
            self.assertIn(APP_URL.encode(), f.read())

        xvfb = Xvfb()
        self.addCleanup(xvfb.stop)
        shell = ShellProcess(xvfb.display, binary=os.path.join(usr, "bin", desktop["Exec"]),
                             env={"PATH": os.path.join(usr, "bin") + ":" + os.environ["PATH"],
                                  "XDG_DATA_DIRS": os.path.join(usr, "share")})
        self.addCleanup(shell.cleanup)
        window = shell.window_id(xvfb.display)
        self.assertEqual(x(xvfb.display, "xprop", "-id", window, "WM_CLASS").split("=", 1)[1].strip(),
                         f'"{desktop["StartupWMClass"]}", "{desktop["StartupWMClass"]}"')
        shell.process.send_signal(signal.SIGTERM)
        self.assertEqual(shell.wait(), 0, shell.error_output())


if __name__ == "__main__":
    unittest.main()
