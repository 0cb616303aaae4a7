#!/usr/bin/env python3
"""A text the Windows programs ship for Notepad to show right on a Chinese
system: UTF-8 with its byte-order mark (without one, Notepad there reads it in
GBK), Chinese before English where it holds both.

    windows_text.py [--crlf] [--both-languages] FILE...

--crlf: every line ends in CR LF, as the built file's must (the sources
end their lines in LF). --both-languages: it holds Chinese text first and
English text after it. Prints what is wrong and exits 1.
"""

import re
import sys

BYTE_ORDER_MARK = b'\xef\xbb\xbf'
CHINESE = re.compile(r'[\u4e00-\u9fff]')
ENGLISH = re.compile(r'\b(the|and|of)\b')


def problems(path, crlf, both):
    data = open(path, 'rb').read()
    if not data.startswith(BYTE_ORDER_MARK):
        yield 'does not begin with the UTF-8 byte-order mark'
    try:
        text = data[len(BYTE_ORDER_MARK):].decode('utf-8')
    except UnicodeDecodeError as error:
        yield f'is not UTF-8: {error}'
        return
    if crlf:
        lines = text.split('\n')
        bare = [n + 1 for n, line in enumerate(lines[:-1]) if not line.endswith('\r')]
        if bare or lines[-1]:
            yield f'has lines that do not end in CR LF: {bare[:5] or "the last"}'
    if both:
        chinese = CHINESE.search(text)
        english = ENGLISH.search(text)
        if not chinese or not english:
            yield 'does not hold both Chinese and English'
        elif chinese.start() > english.start():
            yield 'has English before Chinese'


def main():
    words = sys.argv[1:]
    crlf = '--crlf' in words
    both = '--both-languages' in words
    files = [word for word in words if not word.startswith('--')]
    if not files:
        sys.exit('usage: windows_text.py [--crlf] [--both-languages] FILE...')
    failed = False
    for path in files:
        for problem in problems(path, crlf, both):
            print(f'{path} {problem}')
            failed = True
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
