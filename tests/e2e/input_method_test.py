"""Korean input through a real IBus daemon and its Hangul engine: a syllable
still being composed stays in the field where it was typed when a click, Tab
or a window focus change moves the focus, and typing in inputs, textareas and
editable elements loses or doubles nothing."""

import unittest

from harness import ShellTestCase, report_script, wait_until

# Fields stacked with room to spare, so a click lands inside whatever the menu
# bar's height is; each is named by its id.
PAGE = """<!doctype html><meta charset=utf-8><title>fields</title>
<style>body{margin:0} .f{position:absolute;left:20px;width:300px;height:50px;font-size:20px}</style>
<button id=clear class=f style="top:20px" onclick="clear_fields()">clear</button>
<input id=a class=f style="top:100px">
<input id=b class=f style="top:180px">
<textarea id=c class=f style="top:260px"></textarea>
<div id=d class=f contenteditable style="top:340px;border:1px solid"></div>
<script>
let seq = 0, hover = '';
function report() {
  const state = {seq: ++seq, active: document.activeElement.id, hover: hover, a: a.value,
                 b: b.value, c: c.value, d: d.textContent};
  %s;
}
function clear_fields() { a.value = b.value = c.value = d.textContent = ''; report(); }
for (const type of ['input', 'focusin', 'compositionend']) document.addEventListener(type, report);
document.addEventListener('mouseover', e => { hover = e.target.id; report(); });
report();
</script>""" % report_script("state", "state")

# Centre of each element in page pixels; the menu bar adds to the y.
CENTRES = {"clear": 45, "a": 125, "b": 205, "c": 285, "d": 365}


class InputMethodTest(ShellTestCase):
    def setUp(self):
        super().setUp()
        self.server.page("/", PAGE)
        self.shell_env = self.hangul_input()

    def open_shell(self):
        shell = self.start_shell(env=self.shell_env)
        self.window = shell.window_id(self.display)
        self.state_where(lambda s: True, "the page")
        return shell

    def state(self):
        states = self.server.reports_named("state")
        return max(states, key=lambda s: s["seq"]) if states else None

    def state_where(self, predicate, what):
        try:
            return wait_until(lambda: (s := self.state()) and predicate(s) and s, 15, 0.05, what)
        except AssertionError as error:
            raise AssertionError(f"{error}; the page last showed {self.state()}") from None

    def click(self, name):
        # The page must have seen the pointer arrive: WebKit places a press
        # that follows a jump at once where the pointer was before.
        self.x("xdotool", "mousemove", "--window", self.window, "150", str(CENTRES[name] + 40))
        self.state_where(lambda s: s["hover"] == name, f"the pointer over {name}")
        self.x("xdotool", "click", "1")

    def type(self, keys):
        self.x("xdotool", "type", "--delay", "60", keys)

    def compose_in(self, name, keys, composed):
        self.click(name)
        self.state_where(lambda s: s["active"] == name, f"{name} to take the focus")
        self.type(keys)
        self.state_where(lambda s: s[name] == composed, f"'{composed}' composed in {name}")

    def clear(self):
        self.click("clear")
        self.state_where(lambda s: s["active"] == "clear" and not any(s[f] for f in "abcd"),
                         "the fields to be cleared")

    def test_a_click_or_tab_leaves_the_syllable_in_its_field(self):
        self.open_shell()
        moves = {"click": lambda: self.click("b"), "tab": lambda: self.x("xdotool", "key", "Tab")}
        for name, move in moves.items():
            for attempt in range(5):
                with self.subTest(name, attempt=attempt):
                    self.clear()
                    self.compose_in("a", "gks", "한")
                    move()
                    self.state_where(lambda s: s["active"] == "b", "b to take the focus")
                    # "1" passes the engine unchanged: once it shows, the syllable has landed.
                    self.type("1")
                    state = self.state_where(lambda s: s["a"].endswith("1") or s["b"].endswith("1"),
                                             "the typed 1")
                    self.assertEqual((state["a"], state["b"]), ("한", "1"))

    def test_losing_the_window_focus_leaves_the_syllable_once(self):
        self.open_shell()
        root = self.x("xwininfo", "-root").split("Window id: ")[1].split()[0]
        # The first attempt starts with the focus following the pointer, the
        # others with the focus set, as a window manager sets it.
        for attempt in range(4):
            with self.subTest(attempt=attempt):
                self.clear()
                self.compose_in("a", "gks", "한")
                self.x("xdotool", "windowfocus", root)
                self.x("xdotool", "windowfocus", self.window)
                self.type("1")
                state = self.state_where(lambda s: s["a"].endswith("1"), "the typed 1 in a")
                self.assertEqual((state["a"], state["b"]), ("한1", ""))

    def test_typing_in_each_kind_of_field_loses_and_doubles_nothing(self):
        self.open_shell()
        for name in "acd":
            with self.subTest(name):
                self.clear()
                self.compose_in(name, "gksrmf", "한글")
                self.type("1")
                self.state_where(lambda s: s[name] == "한글1", f"'한글1' in {name}")
        with self.subTest("click from a textarea to an editable element"):
            self.clear()
            self.compose_in("c", "gks", "한")
            self.compose_in("d", "rmf", "글")
            self.click("b")
            self.type("1")
            state = self.state_where(lambda s: s["b"] == "1", "the typed 1 in b")
            self.assertEqual((state["c"], state["d"], state["a"]), ("한", "글", ""))


if __name__ == "__main__":
    unittest.main(verbosity=2)
