#!/usr/bin/env python3
"""Tells when a window is on screen, for the start-up benchmark.

One long-lived process that listens to the X server's notices of windows
being made, named and mapped, so that a measure costs no process start and
no polling: a new xdotool process every few milliseconds made the poll's own
lag (a fork and an X connection each time, 5-10 ms under load) larger than
the difference being measured, and walking the whole window tree every
millisecond kept the X server busy under the programs being measured.

Protocol, one line each way on standard input and output:
  request  "TITLE PID T0 SECONDS"  (T0: the start, microseconds since the epoch)
  answer   the milliseconds from T0 until a window named TITLE (WM_NAME or
           _NET_WM_NAME, exactly) was viewable (mapped, and every window
           around it too, as xdotool's "search --onlyvisible" sees it), or
           "ERR reason" once SECONDS have passed or the process PID has ended.
"""
import ctypes
import ctypes.util
import os
import select
import sys
import time

xlib = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
Window = ctypes.c_ulong
Atom = ctypes.c_ulong


class XWindowAttributes(ctypes.Structure):
    _fields_ = [
        ("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
        ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
        ("root", Window), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
        ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
        ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
        ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
        ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
        ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p),
    ]


IS_VIEWABLE = 2
xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
xlib.XDefaultRootWindow.restype = Window
xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
xlib.XInternAtom.restype = Atom
xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
xlib.XQueryTree.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
                            ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint)]
xlib.XGetWindowAttributes.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(XWindowAttributes)]
xlib.XGetWindowProperty.argtypes = [
    ctypes.c_void_p, Window, Atom, ctypes.c_long, ctypes.c_long, ctypes.c_int, Atom, ctypes.POINTER(Atom),
    ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
    ctypes.POINTER(ctypes.c_void_p)]
xlib.XFree.argtypes = [ctypes.c_void_p]

# A window may go between the walk and the look at it: its errors are not
# the end of the watch (Xlib's own handler would end the process).
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda display, event: 0)
xlib.XSetErrorHandler(ERROR_HANDLER)

display = xlib.XOpenDisplay(None)
if not display:
    sys.exit("map_watch: cannot open the display")
root = xlib.XDefaultRootWindow(display)
names = [xlib.XInternAtom(display, b"_NET_WM_NAME", 0), xlib.XInternAtom(display, b"WM_NAME", 0)]


def name_of(window, atom):
    kind, size, count, left = Atom(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
    data = ctypes.c_void_p()
    if xlib.XGetWindowProperty(display, window, atom, 0, 256, 0, 0, ctypes.byref(kind), ctypes.byref(size),
                               ctypes.byref(count), ctypes.byref(left), ctypes.byref(data)) != 0:
        return None
    if not data.value:
        return None
    text = ctypes.string_at(data.value, count.value) if size.value == 8 else None
    xlib.XFree(data)
    return text


STRUCTURE_NOTIFY = 1 << 17
SUBSTRUCTURE_NOTIFY = 1 << 19
PROPERTY_CHANGE = 1 << 22
CREATE_NOTIFY, PROPERTY_NOTIFY = 16, 28
xlib.XSelectInput.argtypes = [ctypes.c_void_p, Window, ctypes.c_long]
xlib.XPending.argtypes = [ctypes.c_void_p]
xlib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
xlib.XFlush.argtypes = [ctypes.c_void_p]
xlib.XConnectionNumber.argtypes = [ctypes.c_void_p]
XEvent = ctypes.c_long * 24  # type at the start; the windows of the notices used at longs 4 and 5


def children(window):
    root_out, parent = Window(), Window()
    kids = ctypes.POINTER(Window)()
    count = ctypes.c_uint()
    if not xlib.XQueryTree(display, window, ctypes.byref(root_out), ctypes.byref(parent), ctypes.byref(kids),
                           ctypes.byref(count)):
        return []
    found = [kids[i] for i in range(count.value)]
    if kids:
        xlib.XFree(kids)
    return found


def is_viewable(window):
    attributes = XWindowAttributes()
    return bool(xlib.XGetWindowAttributes(display, window, ctypes.byref(attributes))) and \
        attributes.map_state == IS_VIEWABLE


def named(window, title):
    return any(name_of(window, atom) == title for atom in names)


def alive(pid):
    try:
        os.kill(pid, 0)
    except OSError:
        return False
    return True


xlib.XSelectInput(display, root, SUBSTRUCTURE_NOTIFY)
xlib.XFlush(display)
connection = xlib.XConnectionNumber(display)
event = XEvent()


def listen(window):
    # Asked again for every new window: the server hands out the numbers of
    # windows that went to new ones.
    xlib.XSelectInput(display, window, STRUCTURE_NOTIFY | PROPERTY_CHANGE)


def measure(title, pid, t0, seconds):
    deadline = time.time() + seconds
    # The windows there already, and from now on each new one: a window named
    # and mapped before its notices were asked for is found by the look that
    # follows the asking.
    candidates = set()
    pending = [root]
    while pending:
        window = pending.pop()
        pending.extend(children(window))
        if window != root and named(window, title):
            candidates.add(window)
    while True:
        if any(is_viewable(w) for w in candidates):
            return str(int((time.time() * 1e6 - t0) / 1000))
        if not alive(pid):
            return "ERR the program ended before its window '%s' was on screen" % title.decode()
        left = deadline - time.time()
        if left <= 0:
            return "ERR no visible window '%s' after %g s" % (title.decode(), seconds)
        if not xlib.XPending(display):
            select.select([connection], [], [], min(left, 0.05))
        while xlib.XPending(display):
            xlib.XNextEvent(display, ctypes.byref(event))
            kind = event[0] & 0xFFFFFFFF
            if kind == CREATE_NOTIFY:
                window = event[5] & 0xFFFFFFFFFFFFFFFF
                listen(window)
                if named(window, title):
                    candidates.add(window)
            elif kind == PROPERTY_NOTIFY:
                window = event[4] & 0xFFFFFFFFFFFFFFFF
                if named(window, title):
                    candidates.add(window)


print("ready", flush=True)
for line in sys.stdin:
    title, pid, t0, seconds = line.split()
    print(measure(title.encode(), int(pid), int(t0), float(seconds)), flush=True)
