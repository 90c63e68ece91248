"""Spelling as you type: a misspelled word's context menu, read through the
accessibility tree, offers guesses, and choosing one replaces the word, one
step of the field's undo history; a correct word gets none. Korean typed
through a real IBus is checked too, once its last syllable is composed."""

import subprocess
import unittest

from harness import POINTER_REPORTS, ShellTestCase, geometry, never, report_script, wait_until

# Two fields of one 40px monospace line each; the word typed first sits at
# the start of the field.
PAGE = """<!doctype html><meta charset=utf-8><title>spelling</title>
<style>body{margin:0} textarea{display:block;margin:0;border:0;padding:0 8px;
width:600px;height:100px;font:40px/100px monospace}</style>
<textarea id=typo></textarea><textarea id=fine></textarea>
<script>
for (const field of document.querySelectorAll('textarea'))
  field.addEventListener('input', () => """ + report_script("value", "field.id + ':' + field.value") + """);
addEventListener('load', () => """ + report_script("ready", "innerHeight") + """);
""" + POINTER_REPORTS + """</script>"""


# Where each field's line is in the page.
MIDDLE = {"typo": 50, "fine": 150}


class SpellingTest(ShellTestCase):
    def menu_of_first_word(self, shell, window, bar, field):
        """The context menu's items for the first word of `field`, left open."""
        self.click_on(window, (0, bar), 40, MIDDLE[field], field, "3")
        return wait_until(lambda: self.context_menu_items(shell), 10, 0.2, "the context menu")

    def red_pixels(self, window, top):
        """How many pixels of the field at `top` (page pixels) are drawn in
        the red of the spelling underline."""
        left, window_top, _, _ = geometry(self.display, window)
        data = subprocess.run(
            ["import", "-window", "root", "-crop", f"600x100+{left}+{window_top + top}",
             "-depth", "8", "rgb:-"],
            env={"DISPLAY": self.display, "PATH": "/usr/bin:/bin"},
            capture_output=True, check=True, timeout=60).stdout
        return sum(1 for i in range(0, len(data) - 2, 3)
                   if data[i] > 180 and data[i + 1] < 90 and data[i + 2] < 90)

    def close_menu(self, shell):
        self.x("xdotool", "key", "Escape")
        wait_until(lambda: not self.context_menu_items(shell), 10, 0.2, "the menu to close")

    def test_a_misspelled_word_gets_guesses_and_a_correct_one_none(self):
        env = self.accessibility_bus()
        self.server.page("/", PAGE)
        shell = self.start_shell(env=env)
        window = shell.window_id(self.display)
        bar = geometry(self.display, window)[3] - self.server.report("ready")
        wait_until(lambda: self.accessible_tree(shell), 15, 0.2, "the shell's accessible tree")
        reports = 0
        for field, text in [("typo", "wnat it "), ("fine", "want it ")]:
            self.click_on(window, (0, bar), 300, MIDDLE[field], field, focus=True)
            self.x("xdotool", "type", "--delay", "30", text)
            reports += len(text)
            self.assertEqual(self.server.report("value", count=reports), f"{field}:{text}")

        correct = self.menu_of_first_word(shell, window, bar, "fine")
        self.close_menu(shell)
        self.assertIn("Copy", correct)
        self.assertNotIn("want", correct)
        self.assertNotIn("Learn Spelling", correct)

        items = self.menu_of_first_word(shell, window, bar, "typo")
        self.assertIn("want", items)
        self.assertIn("Learn Spelling", items)
        # The guesses come first; the keyboard walks down to the chosen one.
        for _ in range(items.index("want") + 1):
            self.x("xdotool", "key", "Down")
        self.x("xdotool", "key", "Return")
        self.assertEqual(self.server.report("value", count=reports + 1), "typo:want it ")
        # The correction is one step of the field's undo history.
        for count, (key, value) in enumerate(
                [("ctrl+z", "wnat it "), ("ctrl+shift+z", "want it "), ("ctrl+z", "wnat it "),
                 ("ctrl+y", "want it ")], start=reports + 2):
            self.x("xdotool", "key", key)
            self.assertEqual(self.server.report("value", count=count), "typo:" + value, key)
        self.assertIsNone(shell.process.poll())

    def test_korean_typed_through_ibus_is_checked_once_composed(self):
        # A Korean locale is checked with the Korean dictionary alone.
        env = {**self.hangul_input(), **self.accessibility_bus(), "LANG": "ko_KR.UTF-8"}
        self.server.page("/", PAGE)
        shell = self.start_shell(env=env)
        window = shell.window_id(self.display)
        bar = geometry(self.display, window)[3] - self.server.report("ready")
        wait_until(lambda: self.accessible_tree(shell), 15, 0.2, "the shell's accessible tree")

        def typed(field, text):
            values = lambda: [v for v in self.server.reports_named("value") if v == f"{field}:{text}"]
            wait_until(values, 15, 0.05, f"'{text}' in {field}, "
                       f"last {self.server.reports_named('value')[-1:]}")
        # 하눌 (a misspelling of 하늘, "sky") on the Hangul engine's keys; its
        # last syllable stays composed until the space.
        self.click_on(window, (0, bar), 300, MIDDLE["typo"], "typo", focus=True)
        self.x("xdotool", "type", "--delay", "60", "gksnf")
        typed("typo", "하눌")
        never(lambda: self.red_pixels(window, bar), 1.0, what="a word being composed is underlined")
        self.x("xdotool", "type", "--delay", "60", " ")
        typed("typo", "하눌 ")
        wait_until(lambda: self.red_pixels(window, bar), 10, 0.2, "the misspelling's underline")
        self.click_on(window, (0, bar), 300, MIDDLE["fine"], "fine", focus=True)
        self.x("xdotool", "type", "--delay", "60", "gksmf ")
        typed("fine", "하늘 ")
        never(lambda: self.red_pixels(window, bar + 100), 1.0, what="a correct word is underlined")

        correct = self.menu_of_first_word(shell, window, bar, "fine")
        self.close_menu(shell)
        items = self.menu_of_first_word(shell, window, bar, "typo")
        self.assertIn("하늘", items)
        self.assertNotIn("하늘", correct)
        self.assertGreater(len(items), len(correct))
        for _ in range(items.index("하늘") + 1):
            self.x("xdotool", "key", "Down")
        self.x("xdotool", "key", "Return")
        typed("typo", "하늘 ")
        self.assertIsNone(shell.process.poll())


if __name__ == "__main__":
    unittest.main()
