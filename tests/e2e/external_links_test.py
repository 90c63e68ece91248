"""Links to other programs in the real shell: the page stays as it was, and
only a user's click hands the address to the desktop's default program."""

import os
import tempfile
import time
import unittest

from harness import ShellTestCase, ORIGIN, report_script, wait_until

BLOCK = "display:block;position:fixed;left:0;width:400px;height:150px;background:#ccc"


class ExternalLinksTest(ShellTestCase):
    def home_with_stub_mail_program(self):
        """A home whose desktop settings name a stub as the mailto: handler; the
        stub appends each address it is given to a file."""
        home = tempfile.mkdtemp(prefix="velmar-e2e-home-")
        self.launched = os.path.join(home, "launched")
        stub = os.path.join(home, "stub-mail")
        with open(stub, "w") as script:
            script.write(f'#!/bin/sh\necho "$1" >> "{self.launched}"\n')
        os.chmod(stub, 0o755)
        applications = os.path.join(home, ".local", "share", "applications")
        os.makedirs(applications)
        with open(os.path.join(applications, "velmar-stub-mail.desktop"), "w") as entry:
            entry.write("[Desktop Entry]\nType=Application\nName=stub mail\n"
                        f"Exec={stub} %u\nMimeType=x-scheme-handler/mailto;\nNoDisplay=true\n")
        os.makedirs(os.path.join(home, ".config"))
        with open(os.path.join(home, ".config", "mimeapps.list"), "w") as defaults:
            defaults.write("[Default Applications]\nx-scheme-handler/mailto=velmar-stub-mail.desktop\n")
        return home

    def launches(self):
        if not os.path.exists(self.launched):
            return []
        with open(self.launched) as lines:
            return lines.read().split()

    def test_links_to_other_programs_keep_the_page(self):
        links = (
            f"<a id=mail href='mailto:first@example.com' style='{BLOCK};top:0'"
            " onclick=\"location.href='mailto:second@example.com'\">mail</a>"
            f"<a id=zoom href='zoommtg://example.com/join' style='{BLOCK};top:200px'>meeting</a>")
        # A script alone, without a user action, must open nothing.
        script = ("window.kept = 'state'; location.href = 'mailto:script@example.com';"
                  "document.addEventListener('click', () => setTimeout(() => "
                  + report_script("after", "[window.kept, location.href]") + ", 800));")
        self.server.page("/", f"<!doctype html><title>page</title><body>{links}<script>{script}</script>")
        shell = self.start_shell(home=self.home_with_stub_mail_program())
        window = shell.window_id(self.display)
        wait_until(lambda: self.server.requests_to("/"), what="the page")
        time.sleep(1.0)
        self.assertEqual(self.launches(), [])

        # One click with two mailto: navigations (its handler's and the link's): one program.
        self.x("xdotool", "mousemove", "--window", window, "100", "50", "click", "1")
        self.assertEqual(self.server.report("after"), ["state", ORIGIN + "/"])
        wait_until(self.launches, 10, 0.1, "the mail program")
        time.sleep(0.5)
        self.assertEqual(len(self.launches()), 1)
        self.assertIn(self.launches()[0], ("mailto:first@example.com", "mailto:second@example.com"))

        # A scheme without a program: nothing opens, the page stays.
        self.x("xdotool", "mousemove", "--window", window, "100", "250", "click", "1")
        self.assertEqual(self.server.report("after", count=2), ["state", ORIGIN + "/"])
        self.assertEqual(len(self.launches()), 1)
        self.assertEqual(len(self.server.requests_to("/")), 1)
        self.assertIsNone(shell.process.poll())


if __name__ == "__main__":
    unittest.main(verbosity=2)
