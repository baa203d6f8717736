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


def unescape(field):
    out = []
    i = 0
    while i < len(field):
        c = field[i]
        if c == "\\" and i + 1 < len(field):
            nxt = field[i + 1]
            out.append({"n": "\n", "t": "\t", "\\": "\\"}.get(nxt, "\\" + nxt))
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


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
            context, source, english = (unescape(x) for x in fields[:3])
            comment = unescape(fields[3]) if len(fields) == 4 else ""
            if (context, source, comment) in table:
                sys.exit(f"{path}:{number}: second entry for this source, context and disambiguation")
            table[(context, source, comment)] = english
    return table


def is_finished(message):
    translation = message.find("translation")
    return (translation is not None and translation.get("type") not in ("unfinished", "vanished", "obsolete")
            and bool(translation.text))


def fill(ts_path, glossary_path):
    glossary = read_glossary(glossary_path)
    tree = ET.parse(ts_path)
    filled = 0
    for context, message in messages(tree.getroot()):
        if is_finished(message):
            continue
        source = message.findtext("source", default="")
        # A disambiguated text takes only an entry with the same
        # disambiguation: it exists because its English differs.
        comment = message.findtext("comment", default="")
        english = glossary.get((context, source, comment), glossary.get(("*", source, comment)))
        if english is None and not HAN.search(source):
            # Texts written in English already (placeholders, symbols) stay as
            # they are.
            english = source
        if english is None:
            continue
        translation = message.find("translation")
        if translation is None:
            translation = ET.SubElement(message, "translation")
        translation.text = english
        translation.attrib.pop("type", None)
        filled += 1
    tree.write(ts_path, encoding="utf-8", xml_declaration=True)
    print(f"translations: {filled} message(s) filled in {ts_path}")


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
        fill(argv[2], argv[3])
        return 0
    if len(argv) == 3 and argv[1] == "missing":
        return missing(argv[2])
    if len(argv) == 4 and argv[1] == "compare":
        return compare(argv[2], argv[3])
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
