#!/usr/bin/env python3
"""Helpers of scripts/update-translations.sh for Qt .ts catalogues.

  translations.py fill <ts> <glossary>   give unfinished messages their text
                                          from the glossary (never overwrites
                                          a translation)
  translations.py missing <ts>           list the messages with a Chinese
                                          source and no finished translation;
                                          exit status 1 when there are any
  translations.py compare <old> <new>    list the messages one catalogue has
                                          and the other lacks; exit status 1
                                          when they differ

A text that tr() counts (its third argument, %n in the text) is a numerus
message: its translation holds one form per plural form of the catalogue's
language (English: one, then more than one), and its glossary entry gives
these forms separated by "|".
"""

import re
import sys
import xml.etree.ElementTree as ET

HAN = re.compile(r"[\u3400-\u9fff]")


def messages(root):
    """Yields (context name, message element) for every message."""
    for context in root.iter("context"):
        name = context.findtext("name", default="")
        for message in context.iter("message"):
            yield name, message


def key(context, message):
    return (context, message.findtext("source", default=""),
            message.findtext("comment", default=""))


def unescape_forms(field):
    """The field's texts, split at each "|" ("\\|" keeps a "|" in the text),
    with "\\n", "\\t" and "\\\\" unescaped."""
    forms = [[]]
    i = 0
    while i < len(field):
        c = field[i]
        if c == "\\" and i + 1 < len(field):
            nxt = field[i + 1]
            forms[-1].append({"n": "\n", "t": "\t", "\\": "\\", "|": "|"}.get(nxt, "\\" + nxt))
            i += 2
        elif c == "|":
            forms.append([])
            i += 1
        else:
            forms[-1].append(c)
            i += 1
    return ["".join(form) for form in forms]


def unescape(field):
    """A field that is one text: a "|" in it is part of the text."""
    return "|".join(unescape_forms(field))


def is_numerus(message):
    return message.get("numerus") == "yes"


def numerus_forms(message):
    translation = message.find("translation")
    return [] if translation is None else translation.findall("numerusform")


def read_glossary(path):
    table = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            fields = line.split("\t")
            if len(fields) not in (3, 4) or not fields[2] or (len(fields) == 4 and not fields[3]):
                sys.exit(f"{path}:{number}: expected context<TAB>source<TAB>English[<TAB>disambiguation]")
            context, source = (unescape(x) for x in fields[:2])
            comment = unescape(fields[3]) if len(fields) == 4 else ""
            if (context, source, comment) in table:
                sys.exit(f"{path}:{number}: second entry for this source, context and disambiguation")
            # Where each entry came from, for the messages about it.
            table[(context, source, comment)] = (unescape_forms(fields[2]), f"{path}:{number}")
    return table


def is_finished(message):
    translation = message.find("translation")
    if translation is None or translation.get("type") in ("unfinished", "vanished", "obsolete"):
        return False
    if is_numerus(message):
        forms = numerus_forms(message)
        return bool(forms) and all(form.text for form in forms)
    return bool(translation.text)


def fill(ts_path, glossary_path):
    glossary = read_glossary(glossary_path)
    tree = ET.parse(ts_path)
    filled = 0
    problems = []
    for context, message in messages(tree.getroot()):
        if is_finished(message):
            continue
        source = message.findtext("source", default="")
        # A disambiguated text takes only an entry with the same
        # disambiguation: it exists because its English differs.
        comment = message.findtext("comment", default="")
        entry = glossary.get((context, source, comment), glossary.get(("*", source, comment)))
        translation = message.find("translation")
        if translation is None:
            translation = ET.SubElement(message, "translation")
        wanted = len(numerus_forms(message)) if is_numerus(message) else 1
        if entry is None:
            if HAN.search(source):
                continue
            # Texts written in English already (placeholders, symbols) stay as
            # they are, in every form.
            english = [source] * wanted
        else:
            english, where = entry
            if len(english) != wanted:
                kind = f"a counted text (%n) needs {wanted} forms separated by '|'" if is_numerus(message) \
                    else "a text that is not counted (no %n) takes one form; write a '|' of the text as '\\|'"
                problems.append(f"{where}: [{context}] {source!r}: {kind}, the entry has {len(english)}")
                continue
        if is_numerus(message):
            for form, text in zip(numerus_forms(message), english):
                form.text = text
        else:
            translation.text = english[0]
        translation.attrib.pop("type", None)
        filled += 1
    tree.write(ts_path, encoding="utf-8", xml_declaration=True)
    print(f"translations: {filled} message(s) filled in {ts_path}")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


def missing(ts_path):
    tree = ET.parse(ts_path)
    absent = [(c, m.findtext("source", default="")) for c, m in messages(tree.getroot())
              if HAN.search(m.findtext("source", default="")) and not is_finished(m)]
    for context, source in absent:
        print(f"no English: [{context}] {source!r}")
    return 1 if absent else 0


def compare(old_path, new_path):
    old = {key(c, m) for c, m in messages(ET.parse(old_path).getroot())}
    new = {key(c, m) for c, m in messages(ET.parse(new_path).getroot())}
    for context, source, _ in sorted(new - old):
        print(f"{old_path}: lacks [{context}] {source!r}")
    for context, source, _ in sorted(old - new):
        print(f"{old_path}: no longer in the sources: [{context}] {source!r}")
    return 0 if old == new else 1


def main(argv):
    if len(argv) == 4 and argv[1] == "fill":
        return fill(argv[2], argv[3])
    if len(argv) == 3 and argv[1] == "missing":
        return missing(argv[2])
    if len(argv) == 4 and argv[1] == "compare":
        return compare(argv[2], argv[3])
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
