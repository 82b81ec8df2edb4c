#!/usr/bin/python3
"""Drives Tessly through the accessibility bus (AT-SPI), as a screen reader's
user would.

  atspi_press.py press WINDOW BUTTON   presses the button named BUTTON in the
                                       window titled WINDOW
  atspi_press.py text WINDOW           prints the names of the labels in it

Both wait up to 20 s for the window and the control to appear.
"""
import sys
import time

import pyatspi


def windows():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is None:
            continue
        for w in app:
            if w is not None:
                yield w


def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)


def find(title, match):
    end = time.time() + 20
    while time.time() < end:
        for w in windows():
            if w.name != title:
                continue
            found = [n for n in walk(w) if match(n)]
            if found:
                return found
        time.sleep(0.2)
    return []


def main(argv):
    what, title = argv[1], argv[2]
    if what == "press":
        name = argv[3]
        found = find(title, lambda n: n.getRole() == pyatspi.ROLE_PUSH_BUTTON and n.name == name)
        if not found:
            print(f"no button {name!r} in a window {title!r}", file=sys.stderr)
            return 1
        found[0].queryAction().doAction(0)
        return 0
    if what == "text":
        for n in find(title, lambda n: n.getRole() == pyatspi.ROLE_LABEL):
            print(n.name)
        return 0
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
