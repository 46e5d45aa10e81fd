#!/usr/bin/env python3
"""A desktop panel for the window-manager test: a dock window along the top or bottom edge
of the screen that reserves its strip (_NET_WM_STRUT and _NET_WM_STRUT_PARTIAL), as a task
bar does, so that the manager's work area (_NET_WORKAREA) leaves it out. It talks to the X
server through the client library itself (ctypes), so it needs nothing beyond Python.
Runs until killed.

Usage: strut_dock.py top|bottom HEIGHT
"""
import ctypes
import ctypes.util
import sys
import time

PROP_MODE_REPLACE = 0
XA_ATOM = 4
XA_CARDINAL = 6
US_POSITION, US_SIZE, P_POSITION, P_SIZE = 1, 2, 4, 8


class SizeHints(ctypes.Structure):
    _fields_ = [("flags", ctypes.c_long), ("x", ctypes.c_int), ("y", ctypes.c_int),
                ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("min_width", ctypes.c_int), ("min_height", ctypes.c_int),
                ("max_width", ctypes.c_int), ("max_height", ctypes.c_int),
                ("width_inc", ctypes.c_int), ("height_inc", ctypes.c_int),
                ("min_aspect_x", ctypes.c_int), ("min_aspect_y", ctypes.c_int),
                ("max_aspect_x", ctypes.c_int), ("max_aspect_y", ctypes.c_int),
                ("base_width", ctypes.c_int), ("base_height", ctypes.c_int),
                ("win_gravity", ctypes.c_int)]


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("top", "bottom"):
        sys.exit(__doc__)
    edge, height = sys.argv[1], int(sys.argv[2])
    x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultScreen.argtypes = [ctypes.c_void_p]
    x.XRootWindow.restype = ctypes.c_ulong
    x.XRootWindow.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x.XCreateSimpleWindow.restype = ctypes.c_ulong
    x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                      ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                  ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
    x.XSetWMNormalHints.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(SizeHints)]
    x.XStoreName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_char_p]
    x.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x.XFlush.argtypes = [ctypes.c_void_p]

    display = x.XOpenDisplay(None)
    if not display:
        sys.exit("strut_dock: cannot open the display")
    screen = x.XDefaultScreen(display)
    width, screen_height = x.XDisplayWidth(display, screen), x.XDisplayHeight(display, screen)
    top = 0 if edge == "top" else screen_height - height
    window = x.XCreateSimpleWindow(display, x.XRootWindow(display, screen), 0, top, width, height, 0, 0, 0x3060A0)

    def atom(name):
        return x.XInternAtom(display, name.encode(), 0)

    def cardinals(prop, kind, values):
        data = (ctypes.c_long * len(values))(*values)  # format 32 travels as C longs
        x.XChangeProperty(display, window, atom(prop), kind, 32, PROP_MODE_REPLACE, data, len(values))

    cardinals("_NET_WM_WINDOW_TYPE", XA_ATOM, [atom("_NET_WM_WINDOW_TYPE_DOCK")])
    # left, right, top, bottom; then each strip's start and end along its edge
    strut = [0, 0, height, 0] if edge == "top" else [0, 0, 0, height]
    cardinals("_NET_WM_STRUT", XA_CARDINAL, strut)
    span = [0, width - 1]
    cardinals("_NET_WM_STRUT_PARTIAL", XA_CARDINAL,
              strut + [0, 0, 0, 0] + (span + [0, 0] if edge == "top" else [0, 0] + span))
    hints = SizeHints(flags=US_POSITION | US_SIZE | P_POSITION | P_SIZE, x=0, y=top, width=width, height=height)
    x.XSetWMNormalHints(display, window, ctypes.byref(hints))
    x.XStoreName(display, window, b"strut-dock")
    x.XMapWindow(display, window)
    x.XFlush(display)
    while True:
        time.sleep(3600)


if __name__ == "__main__":
    main()
