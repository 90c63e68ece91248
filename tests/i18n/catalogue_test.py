"""The shell's translations are complete: the texts marked in the source,
extracted with xgettext as a translator's tools extract them, are the
committed template's, and every language in po/LINGUAS translates each of
them, keeps its placeholders and its menu mnemonic, and compiles with
`msgfmt --check`. A new marked text without a translation fails here."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

SOURCE = os.environ.get("VELMAR_SOURCE_DIR") or os.path.dirname(
    os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
MARKED = re.compile(r"\btr(?:_noop)?\(\s*\"")
PLACEHOLDER = re.compile(r"\{\{\w+\}\}|\{\}")


def po_string(line):
    """The text of one quoted PO string."""
    return bytes(line[line.index('"') + 1:line.rindex('"')], "utf-8").decode("unicode_escape") \
        .encode("latin-1").decode("utf-8")


def entries(path):
    """{msgid: (msgstr, fuzzy)} of the file's current (not obsolete) entries,
    the header left out."""
    found = {}
    with open(path, encoding="utf-8") as f:
        blocks = f.read().split("\n\n")
    for block in blocks:
        texts, field, fuzzy = {"id": "", "str": ""}, None, False
        for line in block.splitlines():
            if line.startswith("#,") and "fuzzy" in line:
                fuzzy = True
            elif line.startswith(("msgid ", "msgstr ")):
                field = "id" if line.startswith("msgid ") else "str"
                texts[field] = po_string(line)
            elif line.startswith('"') and field:
                texts[field] += po_string(line)
        if texts["id"]:
            found[texts["id"]] = (texts["str"], fuzzy)
    return found


def marked_files(root):
    files = set()
    for folder, _, names in os.walk(os.path.join(root, "src")):
        for name in names:
            path = os.path.join(folder, name)
            if name.endswith((".cpp", ".hpp")) and name != "i18n.hpp":
                with open(path, encoding="utf-8") as f:
                    if MARKED.search(f.read()):
                        files.add(os.path.relpath(path, root))
    return files


def listed(path):
    with open(path, encoding="utf-8") as f:
        return [line.strip() for line in f if line.strip() and not line.startswith("#")]


def extract(root, output):
    subprocess.run(["xgettext", "-k", "--keyword=tr", "--keyword=tr_noop", "--from-code=UTF-8",
                    "--language=C++", "--files-from=po/POTFILES", "-o", output],
                   cwd=root, check=True, capture_output=True, text=True)
    return entries(output)


def problems(root):
    """What keeps the catalogues of the tree at `root` from shipping, in words."""
    found = []
    po = os.path.join(root, "po")
    files = marked_files(root)
    in_list = set(listed(os.path.join(po, "POTFILES")))
    found += [f"{name} marks texts but is not in po/POTFILES" for name in sorted(files - in_list)]
    with tempfile.TemporaryDirectory() as temp:
        marked = extract(root, os.path.join(temp, "marked.pot"))
    template = entries(os.path.join(po, "velmar.pot"))
    found += [f"velmar.pot lacks {msgid!r} (build the velmar-update-po target)"
              for msgid in marked if msgid not in template]
    found += [f"velmar.pot still has {msgid!r}, no longer marked" for msgid in template
              if msgid not in marked]
    for language in listed(os.path.join(po, "LINGUAS")):
        path = os.path.join(po, f"{language}.po")
        compiled = subprocess.run(["msgfmt", "--check", "--check-accelerators=&", "-o", os.devnull,
                                   path], capture_output=True, text=True)
        if compiled.returncode != 0:
            found.append(f"{language}.po does not compile: {compiled.stderr.strip()}")
            continue
        translated = entries(path)
        for msgid in marked:
            msgstr, fuzzy = translated.get(msgid, ("", False))
            if not msgstr or fuzzy:
                found.append(f"{language}.po has no {'checked ' if fuzzy else ''}translation "
                             f"of {msgid!r}")
            elif sorted(PLACEHOLDER.findall(msgid)) != sorted(PLACEHOLDER.findall(msgstr)):
                found.append(f"{language}.po: {msgstr!r} does not keep the placeholders of "
                             f"{msgid!r}")
    return found


class CatalogueTest(unittest.TestCase):
    def test_every_marked_text_is_translated_and_every_catalogue_compiles(self):
        self.assertEqual(problems(SOURCE), [])

    def test_korean_menu_titles_keep_the_english_mnemonic(self):
        korean = entries(os.path.join(SOURCE, "po", "ko.po"))
        for title in ["&File", "&Edit", "&View", "&Window", "&Help"]:
            with self.subTest(title):
                self.assertTrue(korean[title][0].endswith(f"(&{title[1]})"), korean[title])


class CheckerTest(unittest.TestCase):
    """The check itself, on a copy of the tree with one fault each."""

    def setUp(self):
        temp = tempfile.TemporaryDirectory(prefix="velmar-po-")
        self.addCleanup(temp.cleanup)
        self.root = temp.name
        shutil.copytree(os.path.join(SOURCE, "src"), os.path.join(self.root, "src"))
        shutil.copytree(os.path.join(SOURCE, "po"), os.path.join(self.root, "po"))

    def edit(self, path, old, new):
        path = os.path.join(self.root, path)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        self.assertIn(old, text)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text.replace(old, new, 1))

    def test_a_new_text_without_translation(self):
        self.edit("src/shell/window/external_links.cpp", 'tr("Cancel")', 'tr("Not now")')
        found = problems(self.root)
        self.assertIn("velmar.pot lacks 'Not now' (build the velmar-update-po target)", found)
        self.assertIn("ko.po has no translation of 'Not now'", found)

    def test_a_marked_file_missing_from_the_list(self):
        with open(os.path.join(self.root, "src", "shell", "download_note.cpp"), "w") as f:
            f.write('const char* note() { return tr("Saved"); }\n')
        found = problems(self.root)
        self.assertIn("src/shell/download_note.cpp marks texts but is not in po/POTFILES", found)

    def test_fuzzy_lost_mnemonic_and_lost_placeholder(self):
        self.edit("po/ko.po", 'msgid "Undo"', '#, fuzzy\nmsgid "Undo"')
        self.edit("po/ko.po", 'msgstr "{} 종료"', 'msgstr "종료"')
        found = problems(self.root)
        self.assertIn("ko.po has no checked translation of 'Undo'", found)
        self.assertIn("ko.po: '종료' does not keep the placeholders of 'Quit {}'", found)
        self.edit("po/ko.po", 'msgstr "파일(&F)"', 'msgstr "파일"')
        self.assertRegex(problems(self.root)[-1], r"^ko\.po does not compile: .*accelerator")

    def test_a_catalogue_that_does_not_compile(self):
        self.edit("po/ko.po", 'msgstr "취소"', 'msgstr "취소')
        self.assertRegex(problems(self.root)[-1], r"^ko\.po does not compile")


if __name__ == "__main__":
    unittest.main()
