"""Spelling as you type: a misspelled word's context menu, read through the
accessibility tree, offers guesses, and choosing one replaces the word; a
correct word gets none."""

import unittest

from harness import ShellTestCase, geometry, report_script, wait_until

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
</script>"""


class SpellingTest(ShellTestCase):
    def menu_of_first_word(self, shell, window, top):
        """The context menu's items for the first word of the field at `top`
        (page pixels), left open."""
        self.x("xdotool", "mousemove", "--window", window, "40", str(top + 50), "click", "3")
        return wait_until(lambda: self.context_menu_items(shell), 10, 0.2, "the context menu")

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
        for field, top, text in [("typo", bar, "wnat it "), ("fine", bar + 100, "want it ")]:
            self.x("xdotool", "mousemove", "--window", window, "300", str(top + 50), "click", "1")
            self.x("xdotool", "type", "--delay", "30", text)
            reports += len(text)
            self.assertEqual(self.server.report("value", count=reports), f"{field}:{text}")

        correct = self.menu_of_first_word(shell, window, bar + 100)
        self.close_menu(shell)
        self.assertIn("Copy", correct)
        self.assertNotIn("want", correct)
        self.assertNotIn("Learn Spelling", correct)

        items = self.menu_of_first_word(shell, window, bar)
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


if __name__ == "__main__":
    unittest.main()
