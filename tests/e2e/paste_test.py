"""Pasting images: an image another program put on the clipboard reaches the
page's paste handler as a File with the same bytes, by the paste key and by
Edit > Paste; a contenteditable gets it once unless the handler cancels the
paste; a frame of another site embedded in the page never gets it. Copy Image
of the context menu puts the page's image on the clipboard for other programs."""

import base64
import os
import subprocess
import tempfile
import unittest

from harness import (PORT, POINTER_REPORTS, ShellTestCase, geometry, never, report_script,
                     wait_until)

FOREIGN = f"http://localhost:{PORT}"  # the same server under another name: another site

# The main page: a contenteditable, a textarea and a frame of another site,
# 100px each. Its paste handler reports what the event carries; the editor
# reports how many images it holds after each change. `#cancel` in the
# address makes the handler cancel every paste; `#busy` keeps the page busy
# for half a second on a modifier's keydown, so that the key after it comes
# while WebKit still waits on the page for the modifier.
PAGE = """<!doctype html><meta charset=utf-8><title>paste</title>
<style>body{margin:0} #editor,textarea,iframe{display:block;box-sizing:border-box;margin:0;
border:0;width:600px;height:100px}</style>
<div id=editor contenteditable></div><textarea id=plain></textarea>
<iframe src="FOREIGN/frame"></iframe>
<img id=picture src="/picture.png" style="display:block;width:200px;height:100px">
<script>
document.addEventListener('paste', async (event) => {
  const data = event.clipboardData;
  const file = data.files[0] || null;
  const item = data.items[0] || null;
  const fromItem = item && item.kind === 'file' ? item.getAsFile() : null;
  if (location.hash === '#cancel') event.preventDefault();
  const bytes = file ? new Uint8Array(await file.arrayBuffer()) : new Uint8Array();
  let binary = '';
  for (const byte of bytes) binary += String.fromCharCode(byte);
  """ + report_script("paste", """{target: event.target.id || event.target.nodeName,
    types: [...data.types], files: data.files.length, type: file && file.type,
    itemType: fromItem && fromItem.type, itemSize: fromItem && fromItem.size,
    bytes: btoa(binary)}""") + """;
});
addEventListener('keydown', (event) => {
  if (location.hash !== '#busy' || !['Shift', 'Control'].includes(event.key)) return;
  for (const end = performance.now() + 500; performance.now() < end;);
});
editor.addEventListener('input', () => """ + report_script(
    "images", "editor.querySelectorAll('img').length") + """);
addEventListener('load', () => """ + report_script("ready", "innerHeight") + """);
""" + POINTER_REPORTS + """</script>"""
PAGE = PAGE.replace("FOREIGN", FOREIGN)
# What each 100px band of the page holds, from the top, as POINTER_REPORTS
# names it; the frame's own page names its editor.
BANDS = ["editor", "plain", "inner", "picture"]

FRAME = """<!doctype html><meta charset=utf-8><body style="margin:0">
<div id=inner contenteditable style="height:100px"></div>
<script>
document.addEventListener('paste', (event) => """ + report_script(
    "frame_paste", "event.clipboardData.files.length") + """);
document.addEventListener('focusin', () => """ + report_script("frame_focus", "1") + """);
""" + POINTER_REPORTS + """</script>"""


class PasteTest(ShellTestCase):
    def setUp(self):
        super().setUp()
        self.folder = tempfile.mkdtemp(prefix="velmar-paste-")
        self.addCleanup(subprocess.run, ["rm", "-rf", self.folder])
        self.images = {}
        for kind, name in [("png", "image.png"), ("jpg", "image.jpg")]:
            path = os.path.join(self.folder, name)
            # Noise does not compress: the bytes tell a re-encoding apart.
            subprocess.run(["convert", "-size", "64x48", "plasma:", "+noise", "Random", "-depth", "8",
                            "-strip", path],
                           check=True, timeout=60)
            with open(path, "rb") as image:
                self.images[kind] = (path, image.read())
        self.server.page("/", PAGE)
        self.server.page("/frame", FRAME)
        self.server.file("/picture.png", self.images["png"][1], {"Content-Type": "image/png"})

    def offer(self, mime, path):
        """Another program owns the clipboard and offers only the file at
        `path` as `mime`."""
        if hasattr(self, "clipboard_owner"):
            self.clipboard_owner.kill()
            self.clipboard_owner.wait(10)
        self.clipboard_owner = subprocess.Popen(
            ["xclip", "-quiet", "-selection", "clipboard", "-t", mime, "-i", path],
            env={**os.environ, "DISPLAY": self.display},
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(self.clipboard_owner.wait, 10)
        self.addCleanup(self.clipboard_owner.kill)
        wait_until(lambda: mime in self.clipboard("TARGETS").decode(errors="replace"),
                   10, 0.1, "the clipboard to offer " + mime)

    def clipboard(self, mime):
        return subprocess.run(["xclip", "-o", "-selection", "clipboard", "-t", mime],
                              env={**os.environ, "DISPLAY": self.display},
                              capture_output=True, timeout=30).stdout

    def open(self, fragment="", env=None):
        self.server.reports.clear()
        self.server.page("/", PAGE)
        shell = self.start_shell(env={"VELMAR_E2E_APP_URL": f"http://127.0.0.1:{PORT}/{fragment}",
                                      **(env or {})})
        self.window = shell.window_id(self.display)
        self.bar = geometry(self.display, self.window)[3] - self.server.report("ready")
        return shell

    def click(self, y, button="1"):
        """Clicks the page `y` pixels down; a field clicked has the focus before
        the next key."""
        band = y // 100
        top = 200 if BANDS[band] == "inner" else 0  # the frame is a page of its own
        self.click_on(self.window, (0, self.bar + top), 100, y - top, BANDS[band], button,
                      focus=button == "1")

    def pasted(self, count=1):
        report = self.server.report("paste", count=count)
        report["bytes"] = base64.b64decode(report["bytes"])
        return report

    def test_a_pasted_image_reaches_the_page_as_a_file(self):
        # (clipboard type, fixture, field's middle in the page, paste by (a key or
        #  the menu), the page's address fragment, images the editor ends up with)
        cases = [
            ("image/png", "png", 50, "ctrl+v", "", 1),
            ("image/png", "png", 50, "menu", "#cancel", 0),
            ("image/jpeg", "jpg", 150, "shift+Insert", "", None),
            ("image/jpeg", "jpg", 50, "menu", "", 1),
            ("image/png", "png", 150, "shift+Insert", "#busy", None),
            ("image/jpeg", "jpg", 50, "ctrl+v", "#busy", 1),
        ]
        for mime, fixture, y, by, fragment, images in cases:
            with self.subTest(mime=mime, by=by, page=fragment):
                shell = self.open(fragment)
                self.offer(mime, self.images[fixture][0])
                self.click(y)
                if by != "menu":
                    self.x("xdotool", "key", by)
                else:
                    self.x("xdotool", "key", "alt+e")
                    self.x("xdotool", "key", "p")
                report = self.pasted()
                self.assertEqual(report["target"], "editor" if y == 50 else "plain")
                self.assertEqual((report["types"], report["files"], report["type"],
                                  report["itemType"]), (["Files"], 1, mime, mime))
                self.assertEqual(report["itemSize"], len(self.images[fixture][1]))
                self.assertEqual(report["bytes"], self.images[fixture][1])
                if images:
                    self.assertEqual(self.server.report("images"), images)
                # The page hears of the paste once, and the image lands once at most.
                never(lambda: len(self.server.reports_named("paste")) > 1
                      or any(n != images for n in self.server.reports_named("images")),
                      1.5, what="a second paste or image")
                if images and by != "menu":
                    # The insertion is one step of the editor's undo history.
                    for count, (key, left) in enumerate(
                            [("ctrl+z", 0), ("ctrl+shift+z", 1), ("ctrl+z", 0), ("ctrl+y", 1)],
                            start=2):
                        self.x("xdotool", "key", key)
                        self.assertEqual(self.server.report("images", count=count), left, key)
                self.assertIsNone(shell.process.poll())
                shell.cleanup()

    def test_an_image_over_the_limit_is_left_to_the_web_view(self):
        path = os.path.join(self.folder, "large.png")
        with open(path, "wb") as large:
            large.write(self.images["png"][1][:16] + os.urandom(16 * 1024 * 1024))
        shell = self.open()
        self.offer("image/png", path)
        self.click(50)
        self.x("xdotool", "key", "ctrl+v")
        report = self.pasted()
        self.assertEqual((report["types"], report["files"]), ([], 0))
        wait_until(lambda: "over the limit of 16777216" in shell.error_output(), 10, 0.1,
                   "the log line")
        shell.cleanup()

    def test_a_frame_of_another_site_does_not_get_the_image(self):
        shell = self.open()
        self.offer("image/png", self.images["png"][0])
        self.click(250)
        self.server.report("frame_focus")
        self.x("xdotool", "key", "ctrl+v")
        self.assertEqual(self.server.report("frame_paste"), 0)
        never(lambda: self.server.reports_named("paste"), 1.0, what="the main page heard a paste")
        # The paste key right after in the main page's editor still brings the image.
        self.click(50)
        self.x("xdotool", "key", "ctrl+v")
        self.assertEqual(self.pasted()["bytes"], self.images["png"][1])
        shell.cleanup()

    def test_copy_image_puts_it_on_the_clipboard(self):
        env = self.accessibility_bus()
        shell = self.open(env=env)
        wait_until(lambda: self.accessible_tree(shell), 15, 0.2, "the shell's accessible tree")
        self.click(350, "3")
        items = wait_until(lambda: self.context_menu_items(shell), 10, 0.2, "the context menu")
        for _ in range(items.index("Copy Image") + 1):
            self.x("xdotool", "key", "Down")
        self.x("xdotool", "key", "Return")
        copied = wait_until(lambda: self.clipboard("image/png"), 10, 0.2, "an image on the clipboard")
        # The web view re-encodes the decoded image: the pixels are the page's.
        pixels = []
        for data in (copied, self.images["png"][1]):
            pixels.append(subprocess.run(["convert", "png:-", "rgb:-"], input=data,
                                         capture_output=True, check=True, timeout=60).stdout)
        self.assertEqual(len(pixels[0]), 64 * 48 * 3)
        self.assertEqual(pixels[0], pixels[1])
        shell.cleanup()


if __name__ == "__main__":
    unittest.main()
