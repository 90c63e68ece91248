"""A real WebDriver client (WebKitWebDriver) drives the shell's own main web
view when DESKHOST_WEBVIEW_AUTOMATION is exactly "true", and cannot otherwise."""

import base64
import shutil
import tempfile
import json
import os
import socket
import struct
import subprocess
import unittest
import urllib.error
import urllib.request
from concurrent.futures import ThreadPoolExecutor

from harness import BIN, ORIGIN, ShellTestCase, free_port, never, report_script, wait_until


def listening(port):
    try:
        socket.create_connection(("127.0.0.1", port), timeout=2).close()
        return True
    except ConnectionRefusedError:
        return False


class WebDriver:
    """The WebDriver HTTP protocol, just what the tests use."""

    def __init__(self, env, home):
        self.port = free_port()
        self.base = f"http://127.0.0.1:{self.port}"
        self.log = open(os.path.join(home, "driver.log"), "w+b")
        self.process = subprocess.Popen(["WebKitWebDriver", f"--port={self.port}"], env=env,
                                        stdout=self.log, stderr=self.log, start_new_session=True)
        wait_until(self._listening, 15, 0.1, "WebKitWebDriver to listen")

    def _listening(self):
        try:
            with socket.create_connection(("127.0.0.1", self.port), timeout=1):
                return True
        except OSError:
            return False

    def call(self, method, path, body=None, timeout=30):
        """(status, decoded body); status None when no answer came in time."""
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as response:
                return response.status, json.loads(response.read() or b"null")
        except urllib.error.HTTPError as error:
            return error.code, json.loads(error.read() or b"null")
        except (TimeoutError, socket.timeout):
            return None, None

    def stop(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, 9)
            self.process.wait(10)
        self.log.close()


class AutomationTest(ShellTestCase):
    def setUp(self):
        super().setUp()
        self.home = tempfile.mkdtemp(prefix="velmar-e2e-driver-")
        self.addCleanup(shutil.rmtree, self.home, True)
        # The driver starts this wrapper as the browser; it records the shell's
        # exit status, which the driver (its parent) would otherwise swallow.
        self.status_file = os.path.join(self.home, "status")
        self.wrapper = os.path.join(self.home, "velmar-wrapper")
        with open(self.wrapper, "w") as wrapper:
            wrapper.write(f'#!/bin/sh\n"{BIN}" "$@"\necho $? > "{self.status_file}"\n')
        os.chmod(self.wrapper, 0o755)

    def driver(self, automation):
        env = {**os.environ, "DISPLAY": self.display, "HOME": self.home,
               "VELMAR_E2E_APP_URL": ORIGIN + "/",
               "XDG_DATA_HOME": os.path.join(self.home, "data"),
               "XDG_CACHE_HOME": os.path.join(self.home, "cache")}
        env.pop("DESKHOST_WEBVIEW_AUTOMATION", None)
        if automation is not None:
            env["DESKHOST_WEBVIEW_AUTOMATION"] = automation
        driver = WebDriver(env, self.home)
        self.addCleanup(driver.stop)
        return driver

    def capabilities(self):
        return {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": self.wrapper, "args": []}}}}

    def shell_pids(self, driver):
        # Only the shells this driver started (its session): other modules run
        # their own shells side by side.
        result = subprocess.run(["pgrep", "-s", str(driver.process.pid), "-f", "-x", BIN],
                                capture_output=True, text=True)
        return [int(pid) for pid in result.stdout.split()]

    def test_a_webdriver_session_drives_the_main_web_view(self):
        self.server.page("/", "<!doctype html><title>hosted</title><p>hosted</p>")
        self.server.page("/driven", "<!doctype html><title>driven</title>"
                         "<button id=go onclick=\"this.textContent='clicked'\">go</button>")
        driver = self.driver("true")
        status, created = driver.call("POST", "/session", self.capabilities(), timeout=60)
        self.assertEqual(status, 200, created)
        session = created["value"]["sessionId"]
        self.assertEqual(created["value"]["capabilities"]["browserName"], "velmar")
        # The application info carries 0.1.0; the driver leaves out a zero micro version.
        self.assertEqual(created["value"]["capabilities"]["browserVersion"], "0.1")
        s = f"/session/{session}"

        # The session starts on the hosted page, in the app's one window.
        self.assertEqual(driver.call("GET", s + "/url")[1]["value"], ORIGIN + "/")
        self.assertEqual(len(driver.call("GET", s + "/window/handles")[1]["value"]), 1)

        self.assertEqual(driver.call("POST", s + "/url", {"url": ORIGIN + "/driven"})[0], 200)
        self.assertEqual(driver.call("GET", s + "/title")[1]["value"], "driven")
        bridge = driver.call("POST", s + "/execute/sync", {
            "script": "return [window.isDeskhost === true, typeof window.__DESKHOST_INTERNALS__.invoke]",
            "args": []})[1]["value"]
        self.assertEqual(bridge, [True, "function"])

        found = driver.call("POST", s + "/element", {"using": "css selector", "value": "#go"})[1]["value"]
        element = next(iter(found.values()))
        self.assertEqual(driver.call("POST", f"{s}/element/{element}/click", {})[0], 200)
        self.assertEqual(driver.call("GET", f"{s}/element/{element}/text")[1]["value"], "clicked")

        png = base64.b64decode(driver.call("GET", s + "/screenshot")[1]["value"])
        self.assertEqual(png[:8], b"\x89PNG\r\n\x1a\n")
        width, height = struct.unpack(">II", png[16:24])
        inner = driver.call("POST", s + "/execute/sync", {
            "script": "return [window.innerWidth, window.innerHeight]", "args": []})[1]["value"]
        self.assertEqual([width, height], inner)

        # Deleting the session closes the window, and the program ends on its own.
        self.assertEqual(driver.call("DELETE", s)[0], 200)
        status = wait_until(lambda: os.path.exists(self.status_file) and open(self.status_file).read(),
                            20, 0.1, "the shell to exit")
        self.assertEqual(status.strip(), "0")

    def test_without_the_variable_no_session_starts(self):
        self.pool = ThreadPoolExecutor(1)
        self.addCleanup(self.pool.shutdown)
        self.server.page("/", "<!doctype html><title>hosted</title>" + "<script>" +
                         report_script("loaded", "1") + "</script>")
        for value in (None, "TRUE", "1"):
            with self.subTest(value=value):
                self.server.reports.clear()
                driver = self.driver(value)
                # The driver holds the request until a session starts or it gives up.
                answer = self.pool.submit(driver.call, "POST", "/session", self.capabilities(),
                                          timeout=60)
                # The program itself is unaffected: it shows the hosted page.
                self.assertEqual(self.server.report("loaded"), 1)
                shells = self.shell_pids(driver)
                self.assertTrue(shells, "the driver started no shell")
                # Where automation is allowed, the session has started by the time the
                # page is shown; give it some seconds more.
                never(lambda: answer.done() and answer.exception() is None
                      and answer.result()[0] == 200 and answer.result(), 3.0,
                      what="a session started")
                driver.stop()
                for pid in shells:
                    try:
                        os.kill(pid, 9)
                    except ProcessLookupError:
                        pass

    def test_no_http_inspector_even_under_automation(self):
        self.server.page("/", "<!doctype html><title>hosted</title><script>" +
                         report_script("loaded", "1") + "</script>")
        for automation in ("true", None):
            with self.subTest(automation=automation):
                self.server.reports.clear()
                port = free_port()
                env = {"WEBKIT_INSPECTOR_HTTP_SERVER": f"127.0.0.1:{port}"}
                if automation:
                    env["DESKHOST_WEBVIEW_AUTOMATION"] = automation
                shell = self.start_shell(env=env)
                self.assertEqual(self.server.report("loaded"), 1)
                never(lambda: listening(port), what="an inspector server listened")
                shell.cleanup()


if __name__ == "__main__":
    unittest.main(verbosity=2)
