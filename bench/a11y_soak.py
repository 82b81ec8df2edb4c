#!/usr/bin/python3
"""Memory of Tessly under a screen reader, over add/delete cycles (a11y_soak.sh).

  a11y_soak.py listen         a screen reader's share: hears every notice of
                              objects, focus and windows and asks each source
                              its name, role, state and text, as a reader
                              does; prints "ready" once listening
  a11y_soak.py drive PID N    N cycles driven through the bus alone: "新建日程"
                              pressed, a name typed, "确认"; then the card's
                              action (its editor), "删除". Prints the process's
                              RSS and private dirty memory after a warm-up and
                              at the end, and the growth per cycle.

Every wait has a deadline; a missed one ends the run with a message (status 1).
"""
import sys
import time

import pyatspi

DEADLINE = 20
CYCLE = [0]  # the cycle under way, for the failure message


def fail(message):
    print("FAIL: " + message, file=sys.stderr, flush=True)
    sys.exit(1)


def walk(acc, depth=0):
    if acc is None or depth > 30:
        return
    yield acc
    for child in acc:
        yield from walk(child, depth + 1)


def tessly():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "Tessly":
            return app
    return None


def window(name):
    app = tessly()
    for w in app or []:
        if w is not None and w.name == name and w.getState().contains(pyatspi.STATE_SHOWING):
            return w
    return None


def find(root, role, name):
    for acc in walk(root):
        if acc.getRoleName() == role and acc.name == name:
            return acc
    return None


def shown_windows():
    try:
        return ", ".join(w.name for w in tessly() or [] if w is not None and w.getState().contains(
            pyatspi.STATE_SHOWING))
    except Exception as e:  # the program is not answering
        return "none readable (%s)" % e


def wait_for(what, fn):
    end = time.monotonic() + DEADLINE
    while True:
        try:
            got = fn()
        except Exception:  # an object going away while it is read
            got = None
        if got:
            return got
        if time.monotonic() > end:
            fail("cycle %d: no %s within %d s (windows shown: %s)" % (CYCLE[0], what, DEADLINE, shown_windows()))
        time.sleep(0.01)


def tile_list():
    tile = window("倒计时")
    for acc in walk(tile):
        if acc.getRoleName() == "list":
            return acc
    return None


def press(acc):
    acc.queryAction().doAction(0)


def cycle(n):
    CYCLE[0] = n
    main = wait_for("main window", lambda: window("Tessly"))
    press(wait_for("button 新建日程", lambda: find(main, "push button", "新建日程")))
    editor = wait_for("editor", lambda: window("新建日程"))
    name_field = wait_for("name field", lambda: find(editor, "text", "日程名称"))
    name_field.queryEditableText().setTextContents("soak%d" % n)
    press(wait_for("button 确认", lambda: find(editor, "push button", "确认")))
    wait_for("the new card", lambda: window("新建日程") is None and tile_list() is not None
             and tile_list().childCount == 1)
    press(tile_list().getChildAtIndex(0))
    edit = wait_for("the card's editor", lambda: window("修改日程"))
    press(wait_for("button 删除", lambda: find(edit, "push button", "删除")))
    wait_for("no card", lambda: window("修改日程") is None and tile_list().childCount == 0)


def memory(pid):
    """RSS and private dirty memory of the process, in KiB."""
    rss = dirty = 0
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                rss = int(line.split()[1])
    with open("/proc/%d/smaps_rollup" % pid) as f:
        for line in f:
            if line.startswith("Private_Dirty:"):
                dirty = int(line.split()[1])
    return rss, dirty


def drive(pid, cycles):
    warm = max(1, min(50, cycles // 10))
    for n in range(warm):
        cycle(n)
    rss0, dirty0 = memory(pid)
    t0 = time.monotonic()
    for n in range(warm, warm + cycles):
        cycle(n)
    rss1, dirty1 = memory(pid)
    seconds = time.monotonic() - t0
    print("cycles %d (after %d to warm up), %.1f s" % (cycles, warm, seconds))
    print("RSS           %8.1f MB -> %8.1f MB, %+7.2f KB a cycle" % (rss0 / 1024, rss1 / 1024,
                                                                    (rss1 - rss0) / cycles))
    print("private dirty %8.1f MB -> %8.1f MB, %+7.2f KB a cycle" % (dirty0 / 1024, dirty1 / 1024,
                                                                    (dirty1 - dirty0) / cycles))
    print("budget: within 1 MB over 2,000 cycles (0.5 KB a cycle): RSS %s" %
          ("met" if (rss1 - rss0) * 2000 / cycles <= 1024 else "NOT met"))


def listen():
    def heard(event):
        try:
            source = event.source
            source.name, source.getRoleName(), source.getState()
            if source.parent is not None:
                source.parent.name
            try:
                text = source.queryText()
                text.getText(0, min(text.characterCount, 200))
            except NotImplementedError:
                pass
        except Exception:
            pass  # gone already

    pyatspi.Registry.registerEventListener(heard, "object:", "focus:", "window:")
    print("ready", flush=True)
    pyatspi.Registry.start()


def main():
    if sys.argv[1:2] == ["listen"]:
        listen()
        return 0
    if sys.argv[1:2] == ["drive"] and len(sys.argv) == 4:
        drive(int(sys.argv[2]), int(sys.argv[3]))
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
