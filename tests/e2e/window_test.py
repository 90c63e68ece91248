"""The main window and its web view in the real shell: geometry, title, user
agent, new windows, downloads, file drops, side buttons, crashes, data."""

import glob
import select
import os
import re
import signal
import subprocess
import tempfile
import unittest

from harness import (WEB_PROCESS, ORIGIN, ShellTestCase, geometry, never, painted_script,
                     report_script, wait_until)

# The compiled-in user agent naming this machine, as `uname -m` names it.
USER_AGENT = (f"Mozilla/5.0 (X11; Linux {os.uname().machine}) AppleWebKit/605.1.15 "
              "(KHTML, like Gecko) Version/26.0 Safari/605.1.15")

# How web applications choose their shortcuts: Command when the user agent
# names a Mac, else Control. Ctrl+F ("find") is no menu accelerator here.
SNIFFING_PAGE = """<!doctype html><meta charset=utf-8><title>keys</title>
<body style="margin:0;height:100vh"><script>
const post = (name, value) => fetch('/report/' + name, {method: 'POST', body: JSON.stringify(value)});
const modifier = /Mac/.test(navigator.userAgent) ? 'metaKey' : 'ctrlKey';
document.addEventListener('keydown', e => {
  if (e[modifier] && e.key === 'f') { e.preventDefault(); post('find', modifier); }
});
post('agent', [navigator.userAgent, modifier]);
</script></body>"""

PNG_1x1 = bytes.fromhex(
    "89504e470d0a1a0a0000000d4948445200000001000000010806000000"
    "1f15c4890000000d49444154789c6360f8cfc0f01f0005000201a5f0e2"
    "4a0000000049454e44ae426082")


def page(body, script=""):
    return f"<!doctype html><meta charset=utf-8><title>page</title><body>{body}<script>{script}</script></body>"


class WindowTest(ShellTestCase):
    def test_geometry_minimum_size_and_fixed_title(self):
        self.server.page("/", page("", "document.title = 'changed by the page';"
                                   + report_script("titled", "document.title")))
        shell = self.start_shell()
        window = shell.window_id(self.display)
        self.assertEqual(self.server.report("titled"), "changed by the page")
        # Centred on the 1600 x 1000 screen at 1280 x 820.
        self.assertEqual(geometry(self.display, window), (160, 90, 1280, 820))
        self.assertEqual(self.x("xdotool", "getwindowname", window).strip(), "velmar")
        hints = self.x("xprop", "-id", window, "WM_NORMAL_HINTS")
        self.assertIn("minimum size: 900 by 600", hints)
        # A resize below the minimum is undone by the window itself.
        self.x("xdotool", "windowsize", window, "400", "200")
        wait_until(lambda: geometry(self.display, window)[2:] == (900, 600), 10,
                   what="the minimum size to be restored")

    def test_icon_at_every_size_and_window_class(self):
        self.server.page("/", page("icon"))
        shell = self.start_shell()
        window = shell.window_id(self.display)
        width, height, corner, dark = self.x(os.environ["VELMAR_E2E_XTOOL"], "icon", window).split()
        self.assertEqual((width, height), ("512", "512"))
        self.assertEqual(corner, "fbfaf4")  # the off-white background
        self.assertGreater(int(dark), 2000)  # the mark itself

        # Taskbars read _NET_WM_ICON, which cannot hold the 512-pixel icon.
        icons = [line.split() for line in
                 self.x(os.environ["VELMAR_E2E_XTOOL"], "net-icons", window).splitlines()]
        self.assertEqual([int(icon[0]) for icon in icons], [16, 24, 32, 48, 64, 128, 256])
        for width, height, corner, dark in icons:
            with self.subTest(size=width):
                self.assertEqual(width, height)
                self.assertEqual(corner, "fffbfaf4")  # opaque off-white
                # The mark covers about 7 % of the artwork at every size.
                self.assertGreater(int(dark), 0.04 * int(width) ** 2)

        # Docks pair the window with the launcher entry kr.velmar.desktop.desktop.
        self.assertEqual(self.x("xprop", "-id", window, "WM_CLASS").split("=", 1)[1].strip(),
                         '"kr.velmar.desktop", "kr.velmar.desktop"')

    def test_user_agent_on_every_request(self):
        self.server.page("/", page("<img src='/pixel.png'>",
                                   "fetch('/fetched').then(() => " + report_script("done", "1") + ")"))
        self.server.file("/pixel.png", PNG_1x1, {"Content-Type": "image/png"})
        self.server.page("/fetched", "ok", headers={"Content-Type": "text/plain"})
        self.start_shell()
        self.server.report("done")
        wait_until(lambda: self.server.requests_to("/pixel.png"), what="the image request")
        for path in ("/", "/fetched", "/pixel.png"):
            with self.subTest(path):
                agents = {r[2].get("User-Agent") for r in self.server.requests_to(path)}
                self.assertEqual(agents, {USER_AGENT})

    def test_pages_see_the_platform_and_bind_control(self):
        self.server.page("/", SNIFFING_PAGE)
        shell = self.start_shell()
        window = shell.window_id(self.display)
        self.assertEqual(self.server.report("agent"), [USER_AGENT, "ctrlKey"])
        self.assertEqual({r[2].get("User-Agent") for r in self.server.requests_to("/")},
                         {USER_AGENT})
        self.x("xdotool", "mousemove", "--window", window, "400", "300", "click", "1")
        self.x("xdotool", "key", "ctrl+f")
        self.assertEqual(self.server.report("find"), "ctrlKey")

    def test_new_window_requests_open_nothing(self):
        self.server.page("/", page(
            "<a id=link href='/popup-link' target=_blank style='display:block;position:fixed;"
            "left:0;top:0;width:400px;height:300px;background:#ccc'>open</a>",
            "document.addEventListener('mouseup', () => {"
            " const w = window.open('/popup-script');"
            + report_script("opened", "w === null") + "});" + painted_script("ready")))
        shell = self.start_shell()
        window = shell.window_id(self.display)
        self.server.report("ready")
        # A real click gives both the link and window.open a user gesture.
        self.x("xdotool", "mousemove", "--window", window, "100", "100", "click", "1")
        self.assertEqual(self.server.report("opened"), True)
        never(lambda: self.server.requests_to("/popup-link") + self.server.requests_to("/popup-script"),
              what="a new window loaded")
        windows = self.x("xdotool", "search", "--onlyvisible", "--pid", str(shell.pid)).split()
        self.assertEqual(len(windows), 1)
        self.assertIsNone(shell.process.poll())

    def test_frames_cannot_print_around_the_grant(self):
        # The main frame's print() is the bridge's (refused by the empty grant);
        # a frame's own print, or a fresh frame's native print borrowed by the
        # page, must not open the dialog either.
        self.server.page("/frame", page("", "print();" + report_script("framed", "1")))
        foreign = ORIGIN.replace("127.0.0.1", "localhost")
        self.server.page("/", page(
            f"<iframe src='{foreign}/frame'></iframe>",
            "const borrowed = document.body.appendChild(document.createElement('iframe'));"
            "borrowed.contentWindow.print();" + report_script("borrowed", "1")))
        shell = self.start_shell(env={"G_MESSAGES_DEBUG": "velmar"})
        shell.window_id(self.display)
        self.server.report("borrowed")
        self.server.report("framed")
        dialogs = lambda: subprocess.run(
            ["xdotool", "search", "--all", "--onlyvisible", "--pid", str(shell.pid), "--name",
             "^Print$"], env={**os.environ, "DISPLAY": self.display},
            capture_output=True, text=True).stdout.split()
        never(dialogs, within=2, what="a print dialog")
        wait_until(lambda: shell.error_output().count("Print request of a page declined") >= 2,
                   what="both print requests declined in the log")

    def test_downloads_are_numbered_and_stay_in_the_downloads_folder(self):
        files = {
            "/files/report.pdf": ("report.pdf", b"%PDF-1.4 velmar\n"),
            "/files/archive.tar.gz": ("archive.tar.gz", b"\x1f\x8b velmar"),
            "/files/evil": ("../../evil.txt", b"evil"),
        }
        for path, (name, body) in files.items():
            self.server.file(path, body, {"Content-Type": "application/octet-stream",
                                          "Content-Disposition": f'attachment; filename="{name}"'})
        links = "".join(f"<a download href='{path}'>x</a>" for path in files)
        # One click at a time: a new download navigation replaces one still
        # starting, so each waits until the ones before have their files.
        for count in range(1, 2 * len(files)):
            self.server.handler(f"/started/{count}", lambda handler, count=count: handler._send(
                200 if len([n for n in os.listdir(shell.downloads)
                            if not n.endswith(".wkdownload")]) >= count else 404,
                {"Content-Type": "text/plain"}, b""))
        self.server.page("/", page(links, """(async () => {
          const all = [...document.links, ...document.links];
          for (const [n, a] of all.entries()) {
            if (n > 0) while (!(await fetch('/started/' + n)).ok) await new Promise((r) => setTimeout(r, 50));
            a.click();
          }
        })();"""))
        shell = self.start_shell()
        expected = {"report.pdf", "report (1).pdf", "archive.tar.gz", "archive (1).tar.gz",
                    "evil.txt", "evil (1).txt"}

        def settled():
            names = set(os.listdir(shell.downloads))
            return names if names >= expected and not any(n.endswith(".wkdownload") for n in names) else None

        names = wait_until(settled, 20, 0.2, "the downloads")
        self.assertEqual(names, expected)
        with open(os.path.join(shell.downloads, "report (1).pdf"), "rb") as saved:
            self.assertEqual(saved.read(), b"%PDF-1.4 velmar\n")
        outside = glob.glob(os.path.join(shell.home, "**", "evil*"), recursive=True)
        self.assertEqual(sorted(os.path.dirname(p) for p in outside), [shell.downloads] * 2)

    def test_dropped_file_never_reaches_the_page(self):
        events = ["dragenter", "dragover", "drop"]
        listen = "".join(
            f"document.addEventListener('{e}', () => {report_script(e, '1')});" for e in events)
        self.server.page("/", page("drop here", listen + report_script("ready", "location.href")))
        dropped = tempfile.NamedTemporaryFile(suffix=".txt", delete=False)
        dropped.write(b"dropped")
        dropped.close()
        self.addCleanup(os.unlink, dropped.name)
        shell = self.start_shell()
        window = shell.window_id(self.display)
        self.server.report("ready")
        source = self.drag_in(window, dropped.name)
        # The drop did happen, and the shell accepted it as a copy.
        ready, _, _ = select.select([source.stdout], [], [], 10)
        self.assertTrue(ready, "the drag source saw no outcome")
        self.assertEqual(source.stdout.readline().strip(), "ended copy")
        never(lambda: {e: r for e in events if (r := self.server.reports_named(e))},
              what="the page saw the file drag")
        # The web view did not open the file: the page is still the hosted one.
        self.assertEqual(self.server.reports_named("ready"), [ORIGIN + "/"])
        self.assertIsNone(shell.process.poll())

    def test_side_buttons_move_through_history_unless_the_page_cancels_mouseup(self):
        link = "<a href='{}' style='display:block;width:600px;height:400px'>next</a>"
        cancel = ("document.addEventListener('mouseup', e => { if (e.button !== 3) return;"
                  " e.preventDefault();"
                  + report_script("cancelled", "[e.button, e.buttons, e.clientX, e.x, e.pageY, e.screenX]")
                  + "});")
        # pageshow also fires when going back restores a page from the cache.
        shown = lambda name: f"addEventListener('pageshow', () => {report_script('at', repr(name))});"
        self.server.page("/second", page("second", shown("second")))
        self.server.page("/sticky", page("sticky", cancel + shown("sticky")))
        for target, cancels in (("/second", False), ("/sticky", True)):
            with self.subTest(target):
                self.server.reports.clear()
                self.server.page("/", page(link.format(target), shown("first")))
                shell = self.start_shell()
                window = shell.window_id(self.display)
                self.assertEqual(self.server.report("at"), "first")
                self.x("xdotool", "mousemove", "--window", window, "100", "100", "click", "1")
                self.assertEqual(self.server.report("at", count=2), target[1:])
                self.x("xdotool", "mousemove", "--window", window, "300", "200", "click", "8")
                if cancels:
                    button, buttons, client_x, x_member, page_y, screen_x = self.server.report("cancelled")
                    self.assertEqual((button, buttons), (3, 0))
                    self.assertEqual(client_x, x_member)
                    self.assertEqual(screen_x, client_x + geometry(self.display, window)[0])
                    never(lambda: self.server.reports_named("at")[2:], what="the history moved")
                else:
                    self.assertEqual(self.server.report("at", count=3), "first")
                    self.x("xdotool", "click", "9")  # and forward again
                    self.assertEqual(self.server.report("at", count=4), "second")
                shell.cleanup()

    def test_side_button_events_carry_the_click_count(self):
        # Both presses and releases of a double click reach the page, counted.
        record = ("const seen = [];"
                  "for (const type of ['mousedown', 'mouseup']) document.addEventListener(type, e => {"
                  " if (e.button !== 3) return; e.preventDefault(); seen.push([e.type, e.detail]);"
                  " if (seen.length === 4) " + report_script("clicks", "seen") + "; });")
        self.server.page("/", page("", record + report_script("ready", "1")))
        shell = self.start_shell()
        window = shell.window_id(self.display)
        self.server.report("ready")
        self.x("xdotool", "mousemove", "--window", window, "300", "200",
               "click", "--repeat", "2", "--delay", "80", "8")
        self.assertEqual(self.server.report("clicks"),
                         [["mousedown", 1], ["mouseup", 1], ["mousedown", 2], ["mouseup", 2]])

    def test_killed_web_process_reloads_the_page(self):
        # Reported once drawn: a frame is acknowledged by the shell's process after
        # it has heard of the commit, so the shell knows which page was shown.
        self.server.page("/current", page("current", "requestAnimationFrame(() => "
                                          "requestAnimationFrame(() => "
                                          + report_script("loaded", "location.pathname") + "))"))
        self.server.page("/", page("", "location.href = '/current';"))
        shell = self.start_shell()
        self.assertEqual(self.server.report("loaded"), "/current")
        processes = wait_until(lambda: shell.descendants(WEB_PROCESS), what="the web process")
        for pid in processes:
            os.kill(pid, signal.SIGKILL)
        self.assertEqual(self.server.report("loaded", count=2), "/current")
        self.assertEqual(len(self.server.requests_to("/")), 1)
        self.assertIsNone(shell.process.poll())
        # A warning: shown without G_MESSAGES_DEBUG.
        self.assertRegex(shell.error_output(), r"velmar-WARNING \*\*: [0-9:.]+: " + re.escape(
            "Content process of window `main` ended; reloading " + ORIGIN + "/current"))

    def test_cookies_and_local_storage_survive_a_restart(self):
        self.server.page("/", page("", "if (!localStorage.getItem('kept')) localStorage.setItem('kept', 'yes');"
                                   + report_script("state", "[document.cookie, localStorage.getItem('kept')]")),
                         headers={"Set-Cookie": "session=abc; Max-Age=3600; Path=/"})
        first = self.start_shell()
        self.assertEqual(self.server.report("state")[1], "yes")
        wait_until(lambda: glob.glob(os.path.join(first.home, ".local/share/kr.velmar.desktop/**/cookies.sqlite"),
                                     recursive=True), what="the cookie store")
        first.process.send_signal(signal.SIGTERM)
        self.assertEqual(first.wait(), 0)
        # Same home, new process: the server sets no cookie this time.
        self.server.page("/", page("", report_script("state", "[document.cookie, localStorage.getItem('kept')]")))
        self.start_shell(home=first.home)
        self.assertEqual(self.server.report("state", count=2), ["session=abc", "yes"])
        self.assertEqual(self.server.requests_to("/")[-1][2].get("Cookie"), "session=abc")

    def test_the_page_follows_the_system_theme(self):
        self.system_theme("Adwaita")
        query = "matchMedia('(prefers-color-scheme: dark)')"
        self.server.page("/", page("", f"{report_script('dark', query + '.matches')};"
                                   f"{query}.addEventListener('change', e => {report_script('dark', 'e.matches')});"))
        self.start_shell()
        self.assertEqual(self.server.report("dark"), False)
        self.system_theme("Adwaita-dark")
        self.assertEqual(self.server.report("dark", count=2), True)


if __name__ == "__main__":
    unittest.main(verbosity=2)
