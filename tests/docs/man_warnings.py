#!/usr/bin/env python3
"""Each manual page renders in man's 80 columns without a warning of man or
groff on standard error: a line of Chinese that groff cannot break (it breaks
only at blanks) is one such warning, a request it does not know another.

    man_warnings.py PAGE...
"""

import os
import subprocess
import sys


def main():
    if len(sys.argv) < 2:
        sys.exit('usage: man_warnings.py PAGE...')
    environment = dict(os.environ, MANWIDTH='80', LANG='C.UTF-8', LC_ALL='C.UTF-8', MAN_KEEP_FORMATTING='')
    failed = 0
    for page in sys.argv[1:]:
        result = subprocess.run(['man', '--warnings', '-l', page], capture_output=True, text=True,
                                encoding='utf-8', env=environment)
        if result.returncode != 0 or result.stderr or not result.stdout.strip():
            print(f'{page}: status {result.returncode}\n{result.stderr}')
            failed += 1
    if failed:
        return 1
    print(f'{len(sys.argv) - 1} manual pages, none with a warning')
    return 0


if __name__ == '__main__':
    sys.exit(main())
