"""The shell's own words in the user's language, read through the
accessibility tree of the real shell: the menu bar under a Korean desktop, an
English one and the C locale, Alt and the English letter opening a Korean
menu, and the question before another program opens."""

import os
import subprocess
import tempfile
import unittest

from harness import WindowManagerTestCase, menu_bar as menus, painted_script, wait_until

KOREAN = {"LANGUAGE": "ko", "LANG": "ko_KR.UTF-8"}
# Menu items as the accessibility tree names them: a mnemonic's underscore is gone.
ENGLISH_MENUS = {
    "velmar": ["About velmar", "---", "Hide velmar", "---", "Quit velmar"],
    "File": ["Close Window"],
    "Edit": ["Undo", "Redo", "---", "Cut", "Copy", "Paste", "Select All"],
    "View": ["Toggle Full Screen"],
    "Window": ["Minimize", "Zoom", "---", "Close Window"],
    "Help": [],
}
KOREAN_MENUS = {
    "velmar": ["velmar 정보", "---", "velmar 가리기", "---", "velmar 종료"],
    "파일(F)": ["창 닫기(L)"],
    "편집(E)": ["실행 취소", "다시 실행", "---", "잘라내기(T)", "복사(C)", "붙여넣기(P)",
              "모두 선택(A)"],
    "보기(V)": ["전체 화면 전환"],
    "창(W)": ["최소화(M)", "확대/축소", "---", "창 닫기(L)"],
    "도움말(H)": [],
}


class LanguagesTest(WindowManagerTestCase):
    def open_shell(self, env, body="", home=None):
        self.server.page("/", f"<!doctype html><title>page</title><body style='margin:0'>{body}"
                              f"<script>{painted_script('painted')}</script>")
        self.server.reports.clear()
        shell = self.start_shell(env={**self.accessibility_bus(), **env}, home=home)
        window = shell.window_id(self.display)
        self.server.report("painted")
        return shell, window

    def menu_bar(self, shell):
        return wait_until(lambda: menus(self.accessible_tree(shell)), 15, 0.2,
                          "the menu bar in the accessibility tree")

    def test_menus_in_the_users_language(self):
        cases = [
            ("Korean desktop", KOREAN, KOREAN_MENUS),
            ("English over a Korean locale", {"LANGUAGE": "en", "LANG": "ko_KR.UTF-8"},
             ENGLISH_MENUS),
            # The C locale reads the source texts, whatever LANGUAGE says.
            ("C locale", {"LANGUAGE": "ko", "LANG": "C"}, ENGLISH_MENUS),
        ]
        for name, env, expected in cases:
            with self.subTest(name):
                shell, _ = self.open_shell(env)
                bar = self.menu_bar(shell)
                self.assertEqual({title: [item for item, _ in items] for title, items in bar.items()},
                                 expected)
                self.assertEqual(list(bar), list(expected))  # in this order
                shell.cleanup()

    def test_alt_and_the_english_letter_open_a_korean_menu(self):
        shell, window = self.open_shell(KOREAN)
        self.menu_bar(shell)
        self.x("xdotool", "mousemove", "--window", window, "200", "200", "click", "1")
        for key, title in [("f", "파일(F)"), ("e", "편집(E)"), ("w", "창(W)")]:
            with self.subTest(title):
                self.x("xdotool", "key", f"alt+{key}")
                wait_until(lambda: all(shown for _, shown in menus(self.accessible_tree(shell))[title]),
                           10, 0.2, f"the {title} menu to open")
                open_ = [t for t, items in menus(self.accessible_tree(shell)).items()
                         if any(shown for _, shown in items)]
                self.assertEqual(open_, [title])
                self.x("xdotool", "key", "Escape")
                wait_until(lambda: not any(shown for _, shown in
                                           menus(self.accessible_tree(shell))[title]),
                           10, 0.2, f"the {title} menu to close")
        # Alt+F, then the item's own letter: Close Window ends the program.
        self.x("xdotool", "key", "alt+f")
        wait_until(lambda: all(shown for _, shown in menus(self.accessible_tree(shell))["파일(F)"]),
                   10, 0.2, "the File menu to open")
        self.x("xdotool", "key", "l")
        self.assertEqual(shell.wait(10), 0)

    def test_the_question_before_another_program_in_korean(self):
        home = tempfile.mkdtemp(prefix="velmar-e2e-home-")
        applications = os.path.join(home, ".local", "share", "applications")
        os.makedirs(applications)
        with open(os.path.join(applications, "velmar-stub.desktop"), "w") as entry:
            entry.write("[Desktop Entry]\nType=Application\nName=Stub Program\nExec=true %u\n"
                        "MimeType=x-scheme-handler/x-velmar-test;\nNoDisplay=true\n")
        os.makedirs(os.path.join(home, ".config"))
        with open(os.path.join(home, ".config", "mimeapps.list"), "w") as defaults:
            defaults.write("[Default Applications]\n"
                           "x-scheme-handler/x-velmar-test=velmar-stub.desktop\n")
        shell, window = self.open_shell(
            KOREAN, "<a href='x-velmar-test:join' style='display:block;height:100px'>join</a>",
            home=home)
        self.x("xdotool", "mousemove", "--window", window, "50", "50", "click", "1")

        def dialog():
            tree = self.accessible_tree(shell) or []
            at = next((i for i, row in enumerate(tree) if row[1] == "alert"), None)
            if at is None:
                return None
            depth = tree[at][0]
            inside = []
            for row in tree[at + 1:]:
                if row[0] <= depth:
                    break
                inside.append(row)
            return tree[at], inside

        # The toolkit names the alert in Korean itself ("물음"); its title is the window's.
        _, inside = wait_until(dialog, 15, 0.2, "the question")
        labels = [name for _, role, name, _ in inside if role == "label"]
        buttons = [name for _, role, name, _ in inside if role == "push button"]
        self.assertIn("이 주소를 Stub Program(으)로 열까요?", labels)
        self.assertIn("x-velmar-test:join", labels)
        self.assertEqual(sorted(buttons), sorted(["취소", "열기"]))
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^다른 프로그램 열기$"],
                               env={**os.environ, "DISPLAY": self.display},
                               capture_output=True, text=True).stdout.split()
        self.assertEqual(len(found), 1)


if __name__ == "__main__":
    unittest.main(verbosity=2)
