"""The desktop's text size (Xft/DPI through XSETTINGS) reaches the page: at
1.5 times the usual 96 dpi the page's text is drawn 1.5 times taller."""

import unittest

from harness import ShellTestCase, report_script

PAGE = """<!doctype html><meta charset=utf-8><title>size</title>
<body style="margin:0"><span id=text style="font:20px/1 sans-serif">Text 글자</span>
<script>addEventListener('load', () => """ + report_script(
    "size", "[document.getElementById('text').getBoundingClientRect().height, innerWidth]") + """);
</script></body>"""


class TextSizeTest(ShellTestCase):
    def test_text_follows_the_desktop_text_size(self):
        self.server.page("/", PAGE)
        heights = {}
        for count, dpi in enumerate((96, 144), start=1):
            self.xsettings(f"Xft/DPI {dpi * 1024}")
            shell = self.start_shell()
            height, width = self.server.report("size", count=count)
            # The window keeps its size, so the page's width in CSS pixels
            # shrinks as it is zoomed: the text's height on screen is its
            # height over that width.
            heights[dpi] = height / width
            shell.cleanup()
        self.assertAlmostEqual(heights[144] / heights[96], 1.5, delta=0.08)


if __name__ == "__main__":
    unittest.main()
