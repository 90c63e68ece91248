"""The hosted address given to CMake: checked by the shell's own URL parser at
configure time and compiled in as an escaped string literal."""

import os
import subprocess
import tempfile
import unittest
from concurrent.futures import ThreadPoolExecutor

SOURCE = os.environ["VELMAR_SOURCE_DIR"]


def configure(url, build):
    return subprocess.run(
        ["cmake", "-S", SOURCE, "-B", build, f"-DVELMAR_APP_URL={url}",
         "-DVELMAR_BUILD_TESTS=OFF", "-DVELMAR_BUILD_BENCH=OFF"],
        capture_output=True, text=True, timeout=600)


class AppUrlTest(unittest.TestCase):
    def test_refused_addresses_fail_the_configure_step(self):
        cases = {
            'https://app.velmar.kr/"; abort(); "':
                "not in normalised form, which is https://app.velmar.kr/%22;%20abort();%20%22",
            "HTTPS://App.velmar.kr": "not in normalised form, which is https://app.velmar.kr/",
            "ftp://app.velmar.kr/": "its scheme is ftp, not https or http",
            "app.velmar.kr": "not a valid absolute URL",
        }
        with tempfile.TemporaryDirectory() as builds, ThreadPoolExecutor(4) as pool:
            # Each configure mostly waits on the compiler; running them side by side saves minutes.
            results = list(pool.map(lambda item: configure(item[1], os.path.join(builds, str(item[0]))),
                                    enumerate(cases)))
        for (url, reason), result in zip(cases.items(), results):
            with self.subTest(url=url):
                self.assertNotEqual(result.returncode, 0)
                # CMake wraps long messages; compare the words.
                message = " ".join(result.stderr.split())
                self.assertIn("VELMAR_APP_URL must be an absolute https:// or http:// URL", message)
                self.assertIn(reason, message)

    def test_accepted_addresses_are_compiled_in_exactly(self):
        # The URL Standard leaves a quote in a host alone, so the generated source
        # must escape it; an IPv6 host with a port passes the check as it is.
        urls = ['http://a"b.example/', "https://[::1]:8443/"]
        with tempfile.TemporaryDirectory() as builds, ThreadPoolExecutor(len(urls)) as pool:
            builds_of = [os.path.join(builds, str(n)) for n in range(len(urls))]
            results = list(pool.map(configure, urls, builds_of))
            for url, build, result in zip(urls, builds_of, results):
                with self.subTest(url=url):
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual(self.compiled_in(build), url)

    def compiled_in(self, build):
        """The address as the generated source of a configured `build` gives it."""
        generated = os.path.join(build, "src/generated/velmar_app_config/app_config.cpp")
        probe = os.path.join(build, "probe.cpp")
        with open(probe, "w") as f:
            f.write('#include <cstdio>\n#include "context/app_config.hpp"\n'
                    'int main() { auto u = velmar::hosted_app_url();'
                    ' std::fwrite(u.data(), 1, u.size(), stdout); }\n')
        binary = os.path.join(build, "probe")
        subprocess.run(["c++", "-std=c++20", "-I", os.path.join(SOURCE, "src"), generated,
                        probe, "-o", binary], check=True, timeout=120)
        return subprocess.run([binary], capture_output=True).stdout.decode()


if __name__ == "__main__":
    unittest.main()
