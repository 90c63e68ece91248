"""Page content runs confined: every web process of the window in a mount
namespace of its own, blind to the home folder, under a seccomp filter with no
new privileges. Where the sandbox helper cannot run, the shell starts without
it and says why and how to fix it, instead of ending at its first page."""

import os
import shutil
import subprocess
import tempfile
import unittest

from harness import (WEB_PROCESS, ShellTestCase, WindowManagerTestCase, ORIGIN, never,
                     painted_script, report_script, wait_until)


def status_fields(pid):
    with open(f"/proc/{pid}/status") as status:
        return dict(line.split(":\t", 1) for line in status.read().splitlines() if ":\t" in line)


def mount_namespace(pid):
    return os.readlink(f"/proc/{pid}/ns/mnt")


class SandboxTest(ShellTestCase):
    def hosted_page(self):
        self.server.page("/", "<!doctype html><title>hosted</title><script>"
                         + report_script("loaded", "location.href") + "</script>")

    def web_processes(self, shell):
        return wait_until(lambda: shell.descendants(WEB_PROCESS), what="the web process")

    def test_every_web_process_is_confined(self):
        self.hosted_page()
        home = tempfile.mkdtemp(prefix="velmar-e2e-home-")
        # What a page must never read: keys, documents, downloads.
        planted = [os.path.join(home, name) for name in
                   ("secret.txt", ".ssh/id_ed25519", "Documents/letter.txt", "Downloads/report.pdf")]
        for path in planted:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as file:
                file.write("not for pages")
        shell = self.start_shell(home=home)
        self.assertEqual(self.server.report("loaded"), ORIGIN + "/")
        processes = self.web_processes(shell)
        for pid in processes:
            with self.subTest(pid=pid):
                self.assertNotEqual(mount_namespace(pid), mount_namespace(shell.pid))
                # The same paths from inside the process's own root show nothing,
                # the planted folders included.
                for path in planted + [os.path.dirname(path) for path in planted[1:]]:
                    self.assertTrue(os.path.exists(path))
                    self.assertFalse(os.path.exists(f"/proc/{pid}/root{path}"), path)
                fields = status_fields(pid)
                self.assertEqual(fields["Seccomp"].strip(), "2")  # a filter
                self.assertEqual(fields["NoNewPrivs"].strip(), "1")
        self.assertNotIn("without a sandbox", shell.error_output())

    def test_without_a_working_helper_pages_run_unconfined_and_every_start_says_why(self):
        self.hosted_page()
        folder = tempfile.mkdtemp(prefix="velmar-e2e-bwrap-")
        self.addCleanup(shutil.rmtree, folder, True)
        failing = os.path.join(folder, "bwrap")
        with open(failing, "w") as script:
            script.write("#!/bin/sh\necho 'bwrap: No permissions to create a new namespace' >&2\nexit 1\n")
        os.chmod(failing, 0o755)
        # The helper's path is fixed in the web view, so it is replaced where the
        # shell alone sees it: a bind mount in a mount namespace of the shell's own.
        unshare = ["--mount"] if os.geteuid() == 0 else ["--map-root-user", "--mount"]
        in_namespace = ["--propagation", "private", "sh", "-c",
                        'mount --bind "$0" /usr/bin/bwrap && exec "$@"', failing, os.environ["VELMAR_E2E_BIN"]]
        cases = [
            ("failing helper", dict(binary="unshare", args=[*unshare, *in_namespace]),
             ["/usr/bin/bwrap: bwrap: No permissions to create a new namespace",
              "Allow unprivileged user namespaces"]),
            ("turned off", dict(env={"WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS": "1"}),
             ["WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS is set in the environment. Unset it."]),
        ]
        for count, (name, launch, named) in enumerate(cases, 1):
            with self.subTest(name):
                shell = self.start_shell(**launch)
                self.assertEqual(self.server.report("loaded", count=count), ORIGIN + "/",
                                 shell.error_output())
                log = shell.error_output()
                self.assertIn("velmar-WARNING", log)
                self.assertIn("web pages run without a sandbox: ", log)
                for text in named:
                    self.assertIn(text, log)
                for pid in self.web_processes(shell):
                    self.assertEqual(mount_namespace(pid), mount_namespace(shell.pid))
                never(lambda: shell.process.poll() is not None
                      and f"exit {shell.process.returncode}: {shell.error_output()}", 1.0,
                      what="the shell ended")
                shell.kill()

    def test_the_page_reaches_the_accessibility_tree_from_inside(self):
        # The web process reaches the accessibility bus only through the web
        # view's bus proxy; a screen reader still reads the page.
        self.server.page("/", "<!doctype html><title>hosted</title><h1>안녕하세요 heading</h1>"
                         "<button>Send it</button><script>" + painted_script("ready") + "</script>")
        shell = self.start_shell(env=self.accessibility_bus())
        self.server.report("ready")
        self.assertTrue(self.web_processes(shell))

        def page_nodes():
            tree = self.accessible_tree(shell, "--page") or []
            return {(role, name) for _, role, name, _ in tree} >= {
                ("heading", "안녕하세요 heading"), ("push button", "Send it")}
        wait_until(page_nodes, 30, 0.5, "the page's heading and button in the accessibility tree")
        self.assertNotIn("Can't connect to a11y bus", shell.error_output())


class UploadTest(WindowManagerTestCase):
    def test_a_file_chosen_for_upload_reaches_the_page(self):
        # The file chooser runs in the shell's process and the file stays outside
        # the sandbox; the page still reads what the user chose.
        self.server.page("/", "<!doctype html><title>hosted</title><input type=file id=f "
                         "style='position:fixed;left:0;top:0;width:600px;height:300px'><script>"
                         "f.onchange = () => { const reader = new FileReader(); reader.onload = () => "
                         + report_script("read", "[f.files[0].name, reader.result]")
                         + "; reader.readAsText(f.files[0]); };" + painted_script("ready") + "</script>")
        shell = self.start_shell()
        chosen = os.path.join(shell.home, "Documents", "upload.txt")
        os.makedirs(os.path.dirname(chosen))
        with open(chosen, "w", encoding="utf-8") as file:
            file.write("안녕하세요, upload")
        window = shell.window_id(self.display)
        self.server.report("ready")
        self.x("xdotool", "mousemove", "--window", window, "200", "150", "click", "1")

        def dialog():
            found = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid",
                                    str(shell.pid), "--name", "."], capture_output=True, text=True,
                                   env={**os.environ, "DISPLAY": self.display}).stdout.split()
            return [wid for wid in found if wid != window]
        chooser = wait_until(dialog, what="the file chooser")[0]
        self.x("xdotool", "windowactivate", "--sync", chooser)
        self.x("xdotool", "key", "--delay", "100", "ctrl+l")
        self.x("xdotool", "type", "--delay", "20", chosen)

        # The chooser may still be completing the typed name when Return comes,
        # and then takes it for that: pressed again, a second apart, until it closes.
        def chosen_and_closed():
            if chooser not in dialog():
                return True
            self.x("xdotool", "key", "Return")
            return False
        wait_until(chosen_and_closed, 20, 1.0, "the file chooser to close")
        self.assertEqual(self.server.report("read"), ["upload.txt", "안녕하세요, upload"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
