#!/usr/bin/python3
"""Reads Tessly through the screen-reader bus (AT-SPI), as a screen reader does.

  atspi_tile.py dump      the tile's list: one line per item, its name, "*"
                          before the focused one; "bad rect" lines for an item
                          lying outside the list
  atspi_tile.py focused   role|name|text of the focused object in the active
                          window ("-" when none)
  atspi_tile.py caret     for the focused object of the active window, as a
                          screen reader reads it at its caret:
                          role|caret|start|end|the line (line feeds as \n)
  atspi_tile.py press N   runs the default action of the tile's item N (from 0)
  atspi_tile.py listen [EVENT...]
                          prints "ready", then for each notice that a name
                          changed or a child came: its kind and the role of its
                          source, one a line, until killed; given the kinds of
                          notice (e.g. "focus:"), those, each with
                          role|name of its source

Exits 2 when the tile's list is not on the bus (yet).
"""
import sys

import pyatspi

TILE_NAME = "倒计时"


def walk(acc, depth=0):
    if acc is None or depth > 30:
        return
    yield acc
    for child in acc:
        yield from walk(child, depth + 1)


def tile_list():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is None:
            continue
        for window in app:
            if window is None or window.name != TILE_NAME:
                continue
            for acc in walk(window):
                if acc.getRole() == pyatspi.ROLE_LIST:
                    return acc
    return None


def inside(inner, outer):
    return (inner.x >= outer.x and inner.y >= outer.y and inner.x + inner.width <= outer.x + outer.width
            and inner.y + inner.height <= outer.y + outer.height)


def main():
    command = sys.argv[1] if len(sys.argv) > 1 else "dump"
    if command == "focused":
        # In the active window only (an inactive one keeps its own focus), the
        # innermost object that has it.
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            for window in app or []:
                if window is None or not window.getState().contains(pyatspi.STATE_ACTIVE):
                    continue
                found = None
                for acc in walk(window):
                    if acc.getState().contains(pyatspi.STATE_FOCUSED):
                        found = acc
                if found is not None:
                    try:
                        text = found.queryText()
                        content = text.getText(0, text.characterCount)
                    except NotImplementedError:
                        content = ""
                    print(found.getRoleName() + "|" + found.name + "|" + content)
                    return 0
        print("-")
        return 0
    if command == "caret":
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            for window in app or []:
                if window is None or not window.getState().contains(pyatspi.STATE_ACTIVE):
                    continue
                for acc in walk(window):
                    if not acc.getState().contains(pyatspi.STATE_FOCUSED) or acc.getRoleName() == "filler":
                        continue
                    try:
                        text = acc.queryText()
                    except NotImplementedError:
                        continue
                    caret = text.caretOffset
                    line, start, end = text.getTextAtOffset(caret, pyatspi.TEXT_BOUNDARY_LINE_START)
                    print("%s|%d|%d|%d|%s" % (acc.getRoleName(), caret, start, end, line.replace("\n", "\\n")))
                    return 0
        print("-")
        return 0
    if command == "listen":
        kinds = sys.argv[2:]

        def heard(event):
            said = event.source.getRoleName()
            if kinds:
                said += "|" + event.source.name
            print(event.type + " " + said, flush=True)

        pyatspi.Registry.registerEventListener(heard, *(kinds or ["object:property-change:accessible-name",
                                                                  "object:children-changed"]))
        print("ready", flush=True)
        pyatspi.Registry.start()
        return 0
    lst = tile_list()
    if lst is None:
        return 2
    if command == "press":
        item = lst.getChildAtIndex(int(sys.argv[2]))
        action = item.queryAction()
        action.doAction(0)
        return 0
    box = lst.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    for item in lst:
        mark = "*" if item.getState().contains(pyatspi.STATE_FOCUSED) else ""
        print(mark + item.getRoleName() + "|" + item.name)
        r = item.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        if r.width <= 0 or r.height <= 0 or not inside(r, box):
            print("bad rect %d,%d %dx%d in %d,%d %dx%d" % (r.x, r.y, r.width, r.height, box.x, box.y, box.width,
                                                          box.height))
    return 0


if __name__ == "__main__":
    sys.exit(main())
