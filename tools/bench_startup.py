#!/usr/bin/env python3
"""Start-up time of the console against an empty Qt window, to the window being mapped.

Runs under its own Xvfb display; each program is started N times in a private home that was
already used once (the catalogue copy of a first start is not counted), the two programs in
turn so that the machine's other load falls on both alike. The time from exec to the map of
the program's first window is taken from the X server's own map event (the window names the
process as its own), so nothing polls while the program starts: a helper started every few
milliseconds took a good part of a core from the program it timed, on a machine of two, and
the console's title changes only after the map. Prints the median and the spread, also of a
window with a menu bar, a label and a button: the share of the ratio that any window with text
pays.
Run by hand after a build:
    python3 tools/bench_startup.py [build/bin] [runs]
"""
import ctypes, os, select, shutil, statistics, subprocess, sys, tempfile, time

BIN = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/bin")
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 15

# The controller port is the discard port of loopback: nobody answers, the console keeps trying.
INI = (b"[connect]\r\nTCP_Remote_Host = 127.0.0.1\r\nTCP_Remote_Port = 9\r\n"
       b"TCP_Server = Off\r\n[Window]\r\nAuto_save = No\r\n")

# The empty window is the yardstick; the window with a menu bar, a label and a button shows
# what any window with text costs before its map (fonts, text shaping, the style).
PROGRAMS = ("bench_empty_window", "bench_text_window", "mountrix_remote")

MAP_NOTIFY = 19
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
ANY_PROPERTY_TYPE = 0


class XMapEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong),
                ("window", ctypes.c_ulong), ("override_redirect", ctypes.c_int)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xmap", XMapEvent), ("pad", ctypes.c_long * 24)]


# Errors (a window gone before its owner was read) are ignored: Xlib's own handler would end
# the benchmark.
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)


def load_xlib():
    x = ctypes.CDLL("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x.XPending.argtypes = [ctypes.c_void_p]
    x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
    x.XConnectionNumber.argtypes = [ctypes.c_void_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XGetWindowProperty.argtypes = [
        ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
        ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
        ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
        ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
    x.XFree.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x.XSetErrorHandler(ERROR_HANDLER)
    return x


class MapWatch:
    """The display's map events of top-level windows, and the processes that own them."""

    def __init__(self, display):
        self.x = load_xlib()
        self.dpy = self.x.XOpenDisplay(display.encode())
        if not self.dpy:
            raise OSError(f"cannot open display {display}")
        self.x.XSelectInput(self.dpy, self.x.XDefaultRootWindow(self.dpy),
                            SUBSTRUCTURE_NOTIFY_MASK)
        self.x.XSync(self.dpy, 0)
        self.fd = self.x.XConnectionNumber(self.dpy)
        self.pid_atom = self.x.XInternAtom(self.dpy, b"_NET_WM_PID", 0)

    def owner(self, window):
        """The process id a window gives as its own, or 0."""
        kind, size, count, left = (ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(),
                                   ctypes.c_ulong())
        data = ctypes.c_void_p()
        if self.x.XGetWindowProperty(self.dpy, window, self.pid_atom, 0, 1, 0, ANY_PROPERTY_TYPE,
                                     kind, size, count, left, data) != 0 or not data:
            return 0
        pid = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[0] if count.value else 0
        self.x.XFree(data)
        return pid

    def wait_for(self, process):
        """Waits for the map of the process's first window (not a menu or a tooltip, which
        bypass the window manager); None when the process ended first."""
        event = XEvent()
        while True:
            while self.x.XPending(self.dpy):
                self.x.XNextEvent(self.dpy, ctypes.byref(event))
                if (event.type == MAP_NOTIFY and not event.xmap.override_redirect and
                        self.owner(event.xmap.window) == process.pid):
                    return time.perf_counter()
            if process.poll() is not None:
                return None
            select.select([self.fd], [], [], 0.05)

    def close(self):
        self.x.XCloseDisplay(self.dpy)


def start_once(cmd, env, watch):
    t0 = time.perf_counter()
    p = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    mapped = watch.wait_for(p)
    p.kill()
    p.wait()
    if mapped is None:
        sys.exit(f"{cmd[0]} ended before its window was shown")
    return (mapped - t0) * 1000


def prepare(program, home, display):
    env = dict(os.environ, DISPLAY=display, HOME=home, XDG_RUNTIME_DIR=home,
               XDG_CONFIG_HOME=home + "/.config", XDG_DOCUMENTS_DIR=home + "/Documents")
    os.makedirs(home, mode=0o700, exist_ok=True)
    cmd = [os.path.join(BIN, program)]
    if program == "mountrix_remote":
        os.makedirs(home + "/cfg", exist_ok=True)
        with open(home + "/cfg/mountrix_remote.ini", "wb") as f:
            f.write(INI)
        cmd.append("-i" + home + "/cfg/")
    return cmd, env


def summary(times):
    return f"{statistics.median(times):.1f} ms ({min(times):.1f}..{max(times):.1f})"


def open_watch(display, xvfb):
    """The map watch once the server takes clients."""
    while True:
        try:
            return MapWatch(display)
        except OSError:
            if xvfb.poll() is not None:
                sys.exit("Xvfb did not start")
            time.sleep(0.1)


def measure(home, display, xvfb):
    watch = open_watch(display, xvfb)
    try:
        runs = {}
        for program in PROGRAMS:
            cmd, env = prepare(program, f"{home}/{program}", display)
            start_once(cmd, env, watch)  # first start: copies, caches
            runs[program] = (cmd, env, [])
        for _ in range(RUNS):
            for cmd, env, times in runs.values():
                times.append(start_once(cmd, env, watch))
        return [runs[program][2] for program in PROGRAMS]
    finally:
        watch.close()


def main():
    home = tempfile.mkdtemp(prefix="bench_startup.")
    number = next(n for n in range(90, 200) if not os.path.exists(f"/tmp/.X{n}-lock"))
    display = f":{number}"
    # -noreset: a server that resets when its last client leaves refuses the next one for a moment.
    xvfb = subprocess.Popen(["Xvfb", display, "-noreset", "-screen", "0", "1280x900x24"],
                            stderr=subprocess.DEVNULL)
    try:
        empty, text, console = measure(home, display, xvfb)
        ratio = statistics.median(console) / statistics.median(empty)
        text_ratio = statistics.median(text) / statistics.median(empty)
        print(f"to a mapped window (median of {RUNS}, min..max): empty Qt window {summary(empty)},"
              f" window with text {summary(text)} (ratio {text_ratio:.2f}),"
              f" console {summary(console)}, ratio {ratio:.2f}")
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
