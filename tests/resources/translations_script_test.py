#!/usr/bin/env python3
"""scripts/translations.py on small catalogues: the glossary fills plain and
counted (%n) messages, says what is wrong with an entry whose forms do not
fit its message, and a counted message with an empty form counts as missing."""

import os
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

HELPER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "translations.py")

# As lupdate writes an English catalogue before it has translations.
CATALOGUE = """<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>MainWindow</name>
    <message numerus="yes">
        <source>%n 首歌曲添加成功 </source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>确认</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
"""


class TranslationsScript(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.ts = os.path.join(self.dir.name, "English.ts")
        self.glossary = os.path.join(self.dir.name, "glossary.tsv")
        with open(self.ts, "w", encoding="utf-8") as f:
            f.write(CATALOGUE)

    def tearDown(self):
        self.dir.cleanup()

    def run_helper(self, *args):
        return subprocess.run([sys.executable, HELPER, *args], capture_output=True, text=True)

    def fill(self, glossary):
        with open(self.glossary, "w", encoding="utf-8") as f:
            f.write(glossary)
        return self.run_helper("fill", self.ts, self.glossary)

    def translations(self):
        """source -> its forms (a plain message: one) and its type."""
        out = {}
        for message in ET.parse(self.ts).getroot().iter("message"):
            translation = message.find("translation")
            forms = [form.text or "" for form in translation.findall("numerusform")]
            if message.get("numerus") != "yes":
                forms = [translation.text or ""]
            out[message.findtext("source")] = (forms, translation.get("type"))
        return out

    def test_counted_and_plain_texts_filled(self):
        result = self.fill("*\t%n 首歌曲添加成功 \t%n song added |%n songs added \n"
                           "*\t确认\tConfirm \\| Go\n")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        got = self.translations()
        self.assertEqual(got["%n 首歌曲添加成功 "], (["%n song added ", "%n songs added "], None))
        # A "|" of a text that is not counted is written "\|".
        self.assertEqual(got["确认"], (["Confirm | Go"], None))
        self.assertEqual(self.run_helper("missing", self.ts).returncode, 0)

    def test_entries_that_do_not_fit_are_named(self):
        result = self.fill("*\t%n 首歌曲添加成功 \t%n songs added\n"
                           "*\t确认\tYes|No\n")
        self.assertEqual(result.returncode, 1)
        self.assertIn("glossary.tsv:1:", result.stdout)
        self.assertIn("needs 2 forms", result.stdout)
        self.assertIn("glossary.tsv:2:", result.stdout)
        self.assertIn("takes one form", result.stdout)
        # Nothing half-filled.
        got = self.translations()
        self.assertEqual(got["%n 首歌曲添加成功 "][1], "unfinished")
        self.assertEqual(got["确认"][1], "unfinished")

    def test_counted_text_with_an_empty_form_is_missing(self):
        with open(self.ts, "w", encoding="utf-8") as f:
            f.write(CATALOGUE.replace('<translation type="unfinished">\n            <numerusform></numerusform>',
                                      '<translation>\n            <numerusform>%n song added </numerusform>'))
        result = self.run_helper("missing", self.ts)
        self.assertEqual(result.returncode, 1)
        self.assertIn("%n 首歌曲添加成功 ", result.stdout)


if __name__ == "__main__":
    unittest.main()
