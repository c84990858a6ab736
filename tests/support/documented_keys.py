#!/usr/bin/env python3
"""The keys the README names and those a text lists (the trainer's --help, its manual page) are the
same, so that neither can leave one out, nor name one the other does not.

usage: documented_keys.py README TEXT-FILE [WHAT]
       documented_keys.py README -- COMMAND [ARGUMENT...]   (the command's standard output is the text)

A key is a named key (Tab, Space, Enter, Escape, Home, Up, Down, Left, Right, Page Up, Page Down, ...)
or a combination of modifiers with a named key or a letter (Ctrl+Shift+O), as the README writes them.
Prints both sets and what differs; exits 1 when they differ.
"""

import re
import subprocess
import sys

NAMED = r"(?:Page Up|Page Down|Tab|Space|Enter|Escape|Esc|Home|End|Up|Down|Left|Right|Backspace|Delete|Insert|F(?:1[0-2]|[1-9]))"
KEY = re.compile(r"(?<![\w+])((?:(?:Ctrl|Shift|Alt|Meta)\+)+(?:" + NAMED + r"|[A-Z0-9])|" + NAMED + r")(?![\w+])")


def keys_in(text):
    # A rendered manual page breaks and indents its lines anywhere: "Ctrl+Page" may end one line and
    # "Down" begin the next.
    return set(KEY.findall(re.sub(r"\s+", " ", text)))


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    with open(argv[1], encoding="utf-8") as readme:
        documented = keys_in(readme.read())
    if argv[2] == "--":
        what = " ".join(argv[3:])
        text = subprocess.run(argv[3:], check=True, capture_output=True, text=True, encoding="utf-8").stdout
    else:
        what = argv[3] if len(argv) > 3 else argv[2]
        with open(argv[2], encoding="utf-8") as listed:
            text = listed.read()
    listed = keys_in(text)
    print("README:", ", ".join(sorted(documented)))
    print(what + ":", ", ".join(sorted(listed)))
    failed = False
    if not documented:
        print("FAIL: the README names no key", file=sys.stderr)
        failed = True
    if documented - listed:
        print("FAIL: %s leaves out %s" % (what, ", ".join(sorted(documented - listed))), file=sys.stderr)
        failed = True
    if listed - documented:
        print("FAIL: %s lists %s, which the README does not name" % (what, ", ".join(sorted(listed - documented))),
              file=sys.stderr)
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
