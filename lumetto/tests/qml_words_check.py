#!/usr/bin/python3
"""Finds words a user would see that the program's QML writes itself instead of taking them
from the word tables (words/Variables*.qml, read through `wordset`).

It reads the values of the properties that show text (text, title, label, model, ...), on one
line or over the lines of an array, and flags every string literal in them that holds a letter,
once markup, units and the names below are taken out.

usage: qml_words_check.py QML_FOLDER      (exit 1 with one line per literal found)
"""
import os
import re
import sys

# Names, spelt the same in every language.
NAMES = {"Lumetto", "MME", "WASAPI", "ASIO (Dravik)", "English", "한국어", "简体中文", "Français"}
# Units after a number.
UNITS = re.compile(r"\b(ms|s|dB|Hz|px)\b")
SHOWN = re.compile(r"(?:^|[\s{;.,(])(text|title|label|placeholderText|displayText|tip|acceptText|rejectText|"
                   r"model|choices|header|message|suffixStr)\s*[:=](?!=)\s*(.*)$")
LITERAL = re.compile(r'"((?:[^"\\]|\\.)*)"|\'((?:[^\'\\]|\\.)*)\'')
CALLS = re.compile(r"\b(?:show|showMessage|showNotice)\s*\((.*)$")


def value_lines(lines, start, rest):
    """The value of a property: up to a ";" on its line, or over the following lines while a
    bracket stays open."""
    depth = rest.count("[") - rest.count("]")
    if depth <= 0:
        return first_statement(rest)
    value = rest
    i = start
    while depth > 0 and i + 1 < len(lines):
        i += 1
        value += " " + lines[i]
        depth += lines[i].count("[") - lines[i].count("]")
    return value


def first_statement(code):
    """The code up to its first ";" outside a string."""
    quote = None
    for i, c in enumerate(code):
        if quote:
            if c == "\\":
                continue
            if c == quote:
                quote = None
        elif c in "\"'":
            quote = c
        elif c == ";":
            return code[:i]
    return code


def words_in(literal):
    # Colours, identifiers (roles, actions, colour names), paths and one-letter symbols.
    if re.fullmatch(r"#[0-9a-fA-F]{3,8}|[a-z_][a-z0-9_]*|[\w./-]*\.(png|svg|qml|json)|[A-Za-z]", literal):
        return ""
    text = re.sub(r"<[^>]*>", "", literal)
    text = re.sub(r"\\u[0-9a-fA-F]{4}", "", text)
    if text.strip() in NAMES:
        return ""
    text = UNITS.sub("", text)
    return text if re.search(r"[^\W\d_]", text) else ""


def check(path):
    found = []
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    for n, line in enumerate(lines):
        code = re.sub(r"\s//.*$", "", line)
        for pattern in (SHOWN, CALLS):
            match = pattern.search(code)
            if not match:
                continue
            rest = match.group(match.lastindex)
            # Colours of a palette and font settings are no text.
            if pattern is SHOWN and re.search(r"(palette|font)\.\w*$", code[:match.start(1)]):
                continue
            for literal in LITERAL.finditer(value_lines(lines, n, rest)):
                text = literal.group(1) if literal.group(1) is not None else literal.group(2)
                if words_in(text):
                    found.append((n + 1, text))
    return found


def main():
    root = sys.argv[1]
    problems = []
    for folder, _, files in os.walk(root):
        if os.path.basename(folder) == "words":
            continue
        for name in sorted(files):
            if name.endswith(".qml"):
                path = os.path.join(folder, name)
                for line, text in check(path):
                    problems.append(f"{os.path.relpath(path, root)}:{line}: \"{text}\" is not from the word tables")
    print("\n".join(problems) if problems else "every shown word comes from the word tables")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
