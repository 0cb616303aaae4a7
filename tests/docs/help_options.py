#!/usr/bin/env python3
"""Every option a program's --help lists has an entry of its own in each of
its manual pages and in each user's manual, in every language, and no manual
page lists an option the program does not have.

    help_options.py PROGRAM MANUAL...

A MANUAL ending in .md is a user's manual, any other a manual page. An entry
in a manual page is the tag line of a .TP paragraph under its options'
section (.SH OPTIONS, or .SH 选项 in Chinese); an entry in a user's manual is
the first cell of a table row. A mention in running text is no entry. Prints
what is missing and exits 1.
"""

import re
import subprocess
import sys

# A long option (--one-file) or a short one (-q), not part of a longer word
# (kld2kml-cli) and not a number (-0.01).
OPTION = re.compile(r'(?<![\w-])(--?[A-Za-z][\w-]*)')


def help_options(program):
    """The options of the help's option lines: the lines that begin with
    blanks and a dash, each naming its option's spellings before its
    description (`  -o,--output-dir DIR   Folder for ...`)."""
    result = subprocess.run([program, '--help'], capture_output=True, text=True, encoding='utf-8')
    if result.returncode != 0:
        sys.exit(f'{program} --help ended with status {result.returncode}: {result.stderr}')
    options = []
    for line in result.stdout.splitlines():
        if not re.match(r'\s+-', line):
            continue
        for spelling in line.split()[0].split(','):
            if OPTION.fullmatch(spelling) and spelling not in options:
                options.append(spelling)
    return options


def groff_text(line):
    """A line of a manual page as it reads: dashes unescaped, font changes
    and quotes gone."""
    line = line.replace('\\-', '-')
    line = re.sub(r'\\f(\[[^]]*\]|\(..|.)', '', line)
    return line.replace('"', ' ')


# The options' section of a manual page, by its heading in each language.
OPTIONS_SECTIONS = {'OPTIONS', '选项'}


def man_entries(page):
    """The options named by the tag lines of the options' section."""
    entries = set()
    section = None
    tag_next = False
    with open(page, encoding='utf-8') as source:
        for raw in source:
            line = raw.rstrip('\n')
            if line.startswith('.SH'):
                section = groff_text(line[3:]).strip()
                tag_next = False
                continue
            if section not in OPTIONS_SECTIONS:
                continue
            if line.startswith('.TP'):
                tag_next = True
                continue
            if tag_next:
                entries.update(OPTION.findall(groff_text(line)))
                tag_next = False
    return entries


def usage_entries(manual):
    """The options named in the first cells of the Markdown tables."""
    entries = set()
    with open(manual, encoding='utf-8') as source:
        for line in source:
            cells = line.strip().split('|')
            if len(cells) < 3 or cells[0] != '':
                continue
            entries.update(OPTION.findall(cells[1]))
    return entries


def main():
    if len(sys.argv) < 3:
        sys.exit('usage: help_options.py PROGRAM MANUAL...')
    program, manuals = sys.argv[1], sys.argv[2:]
    options = help_options(program)
    if not options:
        sys.exit(f'found no option lines in the output of {program} --help')
    missing = []
    for manual in manuals:
        if manual.endswith('.md'):
            entries = usage_entries(manual)
            where = f'in no table of {manual}'
        else:
            entries = man_entries(manual)
            where = f'no entry under OPTIONS in {manual}'
            for option in sorted(entries - set(options)):
                missing.append(f'{option}: an entry under OPTIONS in {manual}, but not listed by --help')
        for option in options:
            if option not in entries:
                missing.append(f'{option}: listed by --help, but {where}')
    for line in missing:
        print(line)
    if missing:
        return 1
    print(f'{len(options)} options of {program} --help, each in {", ".join(manuals)}')
    return 0


if __name__ == '__main__':
    sys.exit(main())
