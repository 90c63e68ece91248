"""Links to other programs in the real shell: the page stays as it was; only a
user's click in the main frame (or a frame of the application) hands an
address to the desktop, mail and phone at once, other programs after a
question, files and system places never."""

import os
import subprocess
import tempfile
import time
import unittest

from harness import ShellTestCase, ORIGIN, PORT, never, painted_script, report_script, wait_until

BLOCK = "display:block;position:fixed;left:0;width:400px;height:100px;background:#ccc"
# The same server under another name: another site's origin.
FOREIGN = f"http://localhost:{PORT}"
QUESTION = "^Open another program$"  # the dialog's title (LANG is not Korean here)
SCHEMES = ("mailto", "x-velmar-test", "smb", "help")


def link(href, top, text):
    return f"<a href='{href}' style='{BLOCK};top:{top}px'>{text}</a>"


class ExternalLinksTest(ShellTestCase):
    def home_with_stub_programs(self):
        """A home whose desktop settings name a stub as the program for each of
        SCHEMES; the stub appends each address it is given to a file, and
        whether it got the web engine's rendering switch to another."""
        home = tempfile.mkdtemp(prefix="velmar-e2e-home-")
        self.launched = os.path.join(home, "launched")
        stub = os.path.join(home, "stub-program")
        with open(stub, "w") as script:
            script.write(f'#!/bin/sh\necho "${{WEBKIT_DISABLE_COMPOSITING_MODE-unset}}" '
                         f'>> "{self.launched}.switch"\necho "$1" >> "{self.launched}"\n')
        os.chmod(stub, 0o755)
        applications = os.path.join(home, ".local", "share", "applications")
        os.makedirs(applications)
        types = "".join(f"x-scheme-handler/{scheme};" for scheme in SCHEMES)
        with open(os.path.join(applications, "velmar-stub.desktop"), "w") as entry:
            entry.write("[Desktop Entry]\nType=Application\nName=Stub Program\n"
                        f"Exec={stub} %u\nMimeType={types}\nNoDisplay=true\n")
        os.makedirs(os.path.join(home, ".config"))
        with open(os.path.join(home, ".config", "mimeapps.list"), "w") as defaults:
            defaults.write("[Default Applications]\n" + "".join(
                f"x-scheme-handler/{scheme}=velmar-stub.desktop\n" for scheme in SCHEMES))
        return home

    def launches(self):
        if not os.path.exists(self.launched):
            return []
        with open(self.launched) as lines:
            return lines.read().split()

    def questions(self):
        """X ids of the shell's confirmation dialogs on screen."""
        result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", QUESTION],
                                env={**os.environ, "DISPLAY": self.display},
                                capture_output=True, text=True)
        return result.stdout.split()

    def open_shell(self, body, painted=True):
        """`painted`: wait until the page is drawn, so clicks find its links (a
        page whose own navigation was cancelled reports nothing more)."""
        ready = f"<script>{painted_script('painted')}</script>" if painted else ""
        self.server.page("/", f"<!doctype html><title>page</title><body style='margin:0'>{body}{ready}")
        # Debug lines: the tests wait for the shell's refusals in its log.
        shell = self.start_shell(home=self.home_with_stub_programs(),
                                 env={"G_MESSAGES_DEBUG": "velmar"})
        window = shell.window_id(self.display)
        wait_until(lambda: self.server.requests_to("/"), what="the page")
        if painted:
            self.server.report("painted")
        return shell, window

    def click(self, window, y, slow=False):
        if not slow:
            self.x("xdotool", "mousemove", "--window", window, "100", str(y), "click", "1")
            return
        # As a person clicks: the press is handled before the button comes up.
        self.x("xdotool", "mousemove", "--window", window, "100", str(y), "mousedown", "1")
        time.sleep(0.1)
        self.x("xdotool", "mouseup", "1")

    def test_mail_opens_on_a_click_only_and_the_page_stays(self):
        links = (
            f"<a id=mail href='mailto:first@example.com' style='{BLOCK};top:0'"
            " onclick=\"location.href='mailto:second@example.com'\">mail</a>"
            + link("zoommtg://example.com/join", 200, "no program"))
        # A script alone must open nothing. The page tells its state on a key
        # press, sent once the shell has decided every navigation of a click:
        # a navigation let through would have replaced the page by then.
        script = ("window.kept = 'state'; location.href = 'mailto:script@example.com';"
                  "document.addEventListener('keydown', () => "
                  + report_script("after", "[window.kept, location.href]") + ");")
        shell, window = self.open_shell(f"{links}<script>{script}</script>", painted=False)
        never(self.launches, 1.0, what="a program opened for a script")
        refusals = lambda: shell.error_output().count("not opening a ")

        # One click with two mailto: navigations (its handler's and the link's,
        # which WebKit makes one): one program, with no question asked.
        self.click(window, 50)
        wait_until(self.launches, 10, 0.1, "the mail program")
        # velmar's own rendering switch is for its web processes only.
        with open(self.launched + ".switch") as switch:
            self.assertEqual(switch.read().split(), ["unset"])
        self.x("xdotool", "key", "--window", window, "x")
        self.assertEqual(self.server.report("after"), ["state", ORIGIN + "/"])
        self.assertEqual(self.questions(), [])
        never(lambda: len(self.launches()) > 1, 0.5, what="a second program for one click")
        self.assertIn(self.launches()[0], ("mailto:first@example.com", "mailto:second@example.com"))

        # A scheme without a program: nothing opens, nothing is asked, the page stays.
        before = refusals()
        self.click(window, 250)
        wait_until(lambda: refusals() > before, what="the address without a program refused")
        self.x("xdotool", "key", "--window", window, "x")
        self.assertEqual(self.server.report("after", count=2), ["state", ORIGIN + "/"])
        self.assertEqual(self.questions(), [])
        self.assertEqual(len(self.launches()), 1)
        self.assertEqual(len(self.server.requests_to("/")), 1)
        self.assertIsNone(shell.process.poll())

    def test_a_frame_of_another_site_opens_nothing(self):
        self.server.page("/redirect", "", status=302, headers={"Location": "x-velmar-test:redirected"})
        frame = (
            "<!doctype html><body style='margin:0'>"
            + link("x-velmar-test:from-frame", 0, "custom")
            + link("mailto:frame@example.com", 100, "mail")
            + link(f"{FOREIGN}/redirect", 200, "redirect")
            + "<div id=top style='" + BLOCK + ";top:300px'"
            " onclick=\"top.location = 'mailto:top@example.com'\">top</div>"
            + "<script>requestAnimationFrame(() => requestAnimationFrame(() => "
            + report_script("frame", "location.origin") + "))</script>")
        self.server.page("/frame", frame)
        shell, window = self.open_shell(
            f"<iframe src='{FOREIGN}/frame' style='position:fixed;left:0;top:0;width:500px;"
            "height:400px;border:0'></iframe>"
            + link("mailto:main@example.com", 450, "main"))
        self.assertEqual(self.server.report("frame"), FOREIGN)
        for y in (50, 150, 250, 350):
            self.click(window, y)
        wait_until(lambda: self.server.requests_to("/redirect"), what="the redirect")
        never(lambda: self.launches() or self.questions(), 1.0,
              what="a program or a question for another site's frame")

        # The same shell does hand over the main frame's own link (the frame that
        # loses the focus to it is heard while the press is handled).
        self.click(window, 500, slow=True)
        wait_until(self.launches, 10, 0.1, "the main frame's mail link")
        self.assertEqual(self.launches(), ["mailto:main@example.com"])
        self.assertIsNone(shell.process.poll())

    def test_another_program_is_asked_for_and_cancel_opens_nothing(self):
        shell, window = self.open_shell(link("x-velmar-test:join?room=1", 0, "custom"))

        self.click(window, 50)
        dialog = wait_until(self.questions, 10, 0.1, "the question")[0]
        self.x("xdotool", "windowfocus", "--sync", dialog, "key", "Escape")
        wait_until(lambda: not self.questions(), 10, 0.1, "the question to go")
        never(self.launches, 0.5, what="a program opened without consent")

        # Return lands on Cancel, the default answer.
        self.click(window, 50)
        dialog = wait_until(self.questions, 10, 0.1, "the question again")[0]
        self.x("xdotool", "windowfocus", "--sync", dialog, "key", "Return")
        wait_until(lambda: not self.questions(), 10, 0.1, "the question to go")
        never(self.launches, 0.5, what="a program opened without consent")

        # Only the Open button opens it, once.
        self.click(window, 50)
        dialog = wait_until(self.questions, 10, 0.1, "the third question")[0]
        self.x("xdotool", "windowfocus", "--sync", dialog, "key", "Tab", "Return")
        wait_until(self.launches, 10, 0.1, "the program")
        self.assertEqual(self.launches(), ["x-velmar-test:join?room=1"])
        self.assertEqual(self.questions(), [])
        self.assertIsNone(shell.process.poll())

    def test_files_and_system_places_are_never_handed_over(self):
        shell, window = self.open_shell(
            link("smb://server/share", 0, "share") + link("help:gnome-terminal", 150, "help")
            + link("mailto:after@example.com", 300, "mail"))
        self.click(window, 50)
        self.click(window, 200)
        never(lambda: self.launches() or self.questions(), 1.0,
              what="a program or a question for a share or a help page")
        # Mail from the same page still goes through: the links above were heard.
        self.click(window, 350)
        wait_until(self.launches, 10, 0.1, "the mail program")
        self.assertEqual(self.launches(), ["mailto:after@example.com"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
