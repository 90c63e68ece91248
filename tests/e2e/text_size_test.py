"""The desktop's text size (Xft/DPI through XSETTINGS) reaches the page: at
1.5 times the usual 96 dpi the page's text is drawn 1.5 times taller, also
when the setting changes while the shell runs."""

import unittest

from harness import ShellTestCase, report_script, wait_until

PAGE = """<!doctype html><meta charset=utf-8><title>size</title>
<body style="margin:0"><span id=text style="font:20px/1 sans-serif">Text 글자</span>
<script>addEventListener('load', () => """ + report_script(
    "size", "[document.getElementById('text').getBoundingClientRect().height, innerWidth]") + """);
</script></body>"""

# Reports the text's height over the page's width whenever either changes.
WATCHED = """<!doctype html><meta charset=utf-8><title>size</title>
<body style="margin:0"><span id=text style="font:20px/1 sans-serif">Text 글자</span>
<script>
let last = '';
setInterval(() => {
  const size = [document.getElementById('text').getBoundingClientRect().height, innerWidth];
  if (JSON.stringify(size) === last) return;
  last = JSON.stringify(size);
  """ + report_script("size", "size") + """;
}, 100);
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

    def test_text_follows_a_change_while_running(self):
        self.server.page("/", WATCHED)
        self.xsettings(f"Xft/DPI {96 * 1024}")
        shell = self.start_shell()
        height, width = self.server.report("size")
        ratios = []
        for dpi in (144, 96):
            self.xsettings(f"Xft/DPI {dpi * 1024}")

            def grown():
                sizes = self.server.reports_named("size")
                ratio = (sizes[-1][0] / sizes[-1][1]) / (height / width)
                return abs(ratio - dpi / 96) < 0.08 and ratio
            ratios.append(wait_until(grown, 15, 0.1, f"the page's text at {dpi} dpi, "
                                     f"sizes {self.server.reports_named('size')}"))
        self.assertAlmostEqual(ratios[0], 1.5, delta=0.08)
        self.assertIsNone(shell.process.poll())


if __name__ == "__main__":
    unittest.main()
