"""The shell's own pages in the real shell: they carry no page bridge and
reach no command, a foreign address is retried only by hand, a certificate
error has its own page that never retries by itself, and their Korean is drawn
with real glyphs."""

import os
import shutil
import socket
import ssl
import subprocess
import tempfile
import threading
import time
import unittest

import automation_test
from harness import ShellTestCase, BIN, ORIGIN, geometry, never, wait_until

INK = 150  # grey level below which a pixel is text on the pages' off-white ground


class CountingServer:
    """Counts the connections to a loopback port. Plain: each is closed at
    once, unanswered. With a certificate: each gets a TLS handshake."""

    def __init__(self, certificate=None):
        self.count = 0
        self.lock = threading.Lock()
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        self.context = None
        if certificate:
            self.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            self.context.load_cert_chain(*certificate)
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        while True:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            with self.lock:
                self.count += 1
            threading.Thread(target=self._answer, args=(connection,), daemon=True).start()

    def _answer(self, connection):
        try:
            if self.context:
                connection.settimeout(10)
                # The client refuses the certificate, so the handshake fails.
                self.context.wrap_socket(connection, server_side=True).close()
        except (OSError, ssl.SSLError):
            pass
        finally:
            connection.close()

    def connections(self):
        with self.lock:
            return self.count

    def stop(self):
        self.listener.close()


def self_signed_certificate(folder, name):
    """(certificate, key) files for `name`, signed by nobody anyone trusts."""
    cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                    "-keyout", key, "-out", cert, "-subj", f"/CN={name}",
                    "-addext", f"subjectAltName=DNS:{name}"],
                   check=True, capture_output=True)
    return cert, key


class BuiltinPagesTest(ShellTestCase):
    """Driven through WebDriver, the one way into a page that runs no script
    of the shell's."""

    def setUp(self):
        super().setUp()
        self.home = tempfile.mkdtemp(prefix="velmar-e2e-pages-")
        self.addCleanup(shutil.rmtree, self.home, True)
        self.server.page("/", "<!doctype html><title>hosted</title><p>hosted")

    def session(self):
        env = {**os.environ, "DISPLAY": self.display, "HOME": self.home, "LANG": "C.UTF-8",
               "VELMAR_E2E_APP_URL": ORIGIN + "/",
               "XDG_DATA_HOME": os.path.join(self.home, "data"),
               "XDG_CACHE_HOME": os.path.join(self.home, "cache"),
               "DESKHOST_WEBVIEW_AUTOMATION": "true"}
        self.driver = automation_test.WebDriver(env, self.home)
        self.addCleanup(self.driver.stop)
        status, created = self.driver.call("POST", "/session", {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": BIN, "args": []}}}}, timeout=60)
        self.assertEqual(status, 200, created)
        self.s = f"/session/{created['value']['sessionId']}"
        self.driver.call("POST", self.s + "/timeouts", {"script": 5000})
        wait_until(lambda: self.title() == "hosted", what="the hosted page")

    def title(self):
        return self.driver.call("GET", self.s + "/title")[1]["value"]

    def execute(self, script, *args, asynchronous=False):
        kind = "async" if asynchronous else "sync"
        status, answer = self.driver.call("POST", f"{self.s}/execute/{kind}",
                                          {"script": script, "args": list(args)})
        self.assertEqual(status, 200, answer)
        return answer["value"]

    def page_text(self):
        """The shown page's text; empty while a navigation leaves no page to read."""
        status, answer = self.driver.call("POST", f"{self.s}/execute/sync", {
            "script": "return document.body ? document.body.innerText : ''", "args": []})
        return answer["value"] if status == 200 else ""

    def click(self, selector):
        status, found = self.driver.call("POST", self.s + "/element",
                                         {"using": "css selector", "value": selector})
        self.assertEqual(status, 200, f"no {selector} on the page: {self.page_text()!r}")
        element = next(iter(found["value"].values()))
        self.assertEqual(self.driver.call("POST", f"{self.s}/element/{element}/click", {})[0], 200)

    def open_failing(self, url, shows):
        # The navigation command may report the failed load; the page is what counts.
        self.driver.call("POST", self.s + "/url", {"url": url})
        seen = []

        def shown():
            seen.append(self.page_text())
            return shows in seen[-1] and seen[-1]
        try:
            return wait_until(shown, 30, 0.2, f"the built-in page for {url}")
        except AssertionError as error:
            raise AssertionError(f"{error}; the page last read {seen[-1]!r}; the driver "
                                 f"said:\n{self.log()[-3000:]}") from None

    def log(self):
        self.driver.log.flush()
        with open(self.driver.log.name, "rb") as log:
            return log.read().decode("utf-8", "replace")

    def test_the_offline_page_carries_no_bridge_and_reaches_no_command(self):
        refused = CountingServer()
        self.addCleanup(refused.stop)
        self.session()
        self.assertEqual(self.execute("return typeof window.__DESKHOST_INTERNALS__"), "object")
        self.open_failing(f"http://127.0.0.1:{refused.port}/", "Cannot connect")

        seen = self.execute("""return [location.href, String(window.origin),
            typeof window.__DESKHOST_INTERNALS__, typeof window.ipc,
            typeof (window.webkit && window.webkit.messageHandlers &&
                    window.webkit.messageHandlers.ipc)]""")
        self.assertEqual(seen, ["about:blank", "null", "undefined", "undefined", "undefined"])
        # Forged by hand, an invoke over the scheme gets no answer it could read.
        answer = self.execute("""const done = arguments[arguments.length - 1];
            fetch('ipc://localhost/plugin%3Aapp%7Cversion', {method: 'POST', body: '{}',
                  headers: {'Content-Type': 'application/json', 'Deskhost-Callback': '1',
                            'Deskhost-Error': '2', 'Deskhost-Invoke-Key': 'x'}})
              .then(r => r.text().then(t => done('answered ' + r.status + ' ' + t)),
                    e => done('refused'));""", asynchronous=True)
        self.assertEqual(answer, "refused")

    def test_a_foreign_address_is_retried_only_by_hand_and_back_returns_to_the_app(self):
        refused = CountingServer()
        self.addCleanup(refused.stop)
        self.session()
        text = self.open_failing(f"http://127.0.0.1:{refused.port}/", "Cannot connect")
        self.assertIn(f"127.0.0.1:{refused.port}", text)
        tried = refused.connections()
        self.assertGreaterEqual(tried, 1)
        # The hosted address is retried after 1 s, 2 s, 4 s: none of that here.
        never(lambda: refused.connections() - tried, 5.0, 0.1, "connections without a click")

        self.click("#retry")
        wait_until(lambda: refused.connections() > tried, 10, 0.1, "the retry by hand")
        wait_until(lambda: "Cannot connect" in self.page_text(), 20, 0.2,
                   "the offline page again")

        hosted = len(self.server.requests_to("/"))
        self.click("#back")
        wait_until(lambda: self.title() == "hosted", 10, 0.1, "the hosted page")
        self.assertEqual(len(self.server.requests_to("/")), hosted + 1)

    def test_a_certificate_error_has_its_own_page_that_retries_only_by_hand(self):
        folder = tempfile.mkdtemp(prefix="velmar-e2e-tls-")
        self.addCleanup(shutil.rmtree, folder, True)
        tls = CountingServer(self_signed_certificate(folder, "other.invalid"))
        self.addCleanup(tls.stop)
        self.session()
        text = self.open_failing(f"https://127.0.0.1:{tls.port}/", "not secure")
        # Self-signed for another name: both problems in words, and the host.
        self.assertIn("127.0.0.1", text)
        self.assertIn("unknown authority", text)
        self.assertIn("does not belong to this host", text)
        self.assertNotIn("안전한 연결이 아닙니다", text)  # the user's language alone
        self.assertNotIn("Cannot connect", text)
        self.assertEqual(self.execute("return [...document.querySelectorAll('a')].map(a => a.id)"),
                         ["retry", "back"])
        log = self.log()
        self.assertRegex(log, r"127\.0\.0\.1.*unknown-issuer.*bad-identity")

        tried = tls.connections()
        never(lambda: tls.connections() - tried, 5.0, 0.1, "connections without a click")
        self.click("#retry")
        wait_until(lambda: tls.connections() > tried, 10, 0.1, "the retry by hand")
        wait_until(lambda: "not secure" in self.page_text(), 20, 0.2, "the certificate page again")


class HangulTest(ShellTestCase):
    """The offline page's Korean lines, read from a screenshot: each line is cut
    into glyphs at blank columns. Without a Hangul font WebKit draws the
    syllables as nothing or as one and the same box; a real font gives
    syllables of many shapes."""

    def glyph_shapes(self, env, home=None):
        type(self).server.stop()
        try:
            shell = self.start_shell(env={"LANGUAGE": "ko", "LANG": "ko_KR.UTF-8", **env}, home=home)
            window = shell.window_id(self.display)
            lines = wait_until(lambda: self.text_lines(window), 20, 0.2, "the offline page")
        finally:
            type(self).server = type(self.server)()
        shell.kill()
        return lines

    def text_lines(self, window):
        """Per line of text between the icon and the button, the number of
        distinct glyph shapes in it; nothing until both are drawn."""
        _, _, width, height = geometry(self.display, window)
        gray = subprocess.run(["import", "-window", window, "-colorspace", "gray", "-depth", "8",
                               "gray:-"], env={**os.environ, "DISPLAY": self.display},
                              capture_output=True, check=True).stdout
        ink = [[value < INK for value in gray[y * width:(y + 1) * width]] for y in range(height)]
        bands, y = [], 0
        while y < height:
            if not any(ink[y]):
                y += 1
                continue
            top = y
            while y < height and any(ink[y]):
                y += 1
            bands.append(ink[top:y])
        # Above the icon (the first band taller than a line) is the menu bar;
        # the button is the last band.
        icon = next((i for i, rows in enumerate(bands) if len(rows) > 40), None)
        if icon is None or len(bands) - icon < 2 or len(bands[-1]) < 30:
            return None
        return [distinct_shapes(glyphs(rows)) for rows in bands[icon + 1:-1]]

    def test_korean_on_the_offline_page_is_drawn_with_real_glyphs(self):
        # Without a Hangul font the same measure finds no line of varied glyphs.
        # The configuration lies where the web processes' sandbox lets fontconfig
        # read: the user's own fontconfig folder.
        home = tempfile.mkdtemp(prefix="velmar-e2e-home-")
        fonts = os.path.join(home, ".config", "fontconfig")
        os.makedirs(fonts)
        config = os.path.join(fonts, "dejavu-only.conf")
        with open(config, "w") as conf:
            conf.write("<?xml version='1.0'?><!DOCTYPE fontconfig SYSTEM 'fonts.dtd'><fontconfig>"
                       "<dir>/usr/share/fonts/truetype/dejavu</dir>"
                       f"<cachedir>{home}/.cache/fontconfig</cachedir></fontconfig>")
        self.assertLessEqual(max(self.glyph_shapes({"FONTCONFIG_FILE": config}, home), default=0), 2)

        self.assertTrue(subprocess.run(["fc-list", ":lang=ko"], capture_output=True,
                                       text=True).stdout.strip(), "no Hangul font installed")
        lines = self.glyph_shapes({})
        self.assertEqual(len(lines), 2, lines)
        heading, message = lines  # 연결할 수 없습니다 / 인터넷 연결을 확인하세요. …
        self.assertGreaterEqual(heading, 5)
        self.assertGreaterEqual(message, 8)


def longest_run(row):
    best = run = 0
    for dark in row:
        run = run + 1 if dark else 0
        best = max(best, run)
    return best


def glyphs(rows):
    """The ink of each run of non-blank columns, trimmed to its own height."""
    width = len(rows[0])
    columns = [any(row[x] for row in rows) for x in range(width)]
    found, x = [], 0
    while x < width:
        if not columns[x]:
            x += 1
            continue
        left = x
        while x < width and columns[x]:
            x += 1
        cell = [row[left:x] for row in rows]
        cell = [row for row in cell if any(row)]
        if len(cell) * 2 >= len(rows):  # punctuation is no syllable
            found.append(cell)
    return found


def distinct_shapes(cells):
    """Groups cells that look alike: the same size within a pixel and at most
    a fifth of their pixels different (anti-aliasing moves an edge)."""
    shapes = []
    for cell in cells:
        for shape in shapes:
            if abs(len(shape) - len(cell)) <= 1 and abs(len(shape[0]) - len(cell[0])) <= 1:
                rows, cols = min(len(shape), len(cell)), min(len(shape[0]), len(cell[0]))
                differ = sum(shape[y][x] != cell[y][x] for y in range(rows) for x in range(cols))
                if differ <= rows * cols / 5:
                    break
        else:
            shapes.append(cell)
    return len(shapes)


if __name__ == "__main__":
    unittest.main(verbosity=2)
