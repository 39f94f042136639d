#!/usr/bin/env python3
"""Benchmark (not a test): time from a click on the emergency window to the stop message on the
wire, under a real X server.

Starts Xvfb (unless DISPLAY is set), a controller stand-in on a free loopback port and the
console with its own parameter file and a private HOME. Each round presses and releases the
left mouse button over the emergency picture through the XTEST extension (libxdo), waits for the
emergency stop on the socket, then reports the emergency state 0 so that the console releases it
again. Prints p50, p99 and the largest of the click-to-wire times.

    python3 tools/bench_emergency.py [build folder, default build] [rounds, default 200]
"""
import ctypes
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def read_exact(conn, n):
    data = b""
    while len(data) < n:
        chunk = conn.recv(n - len(data))
        if not chunk:
            raise RuntimeError("console closed the link")
        data += chunk
    return data


def wait_emergency(conn, value):
    """Reads console messages until the emergency message with VALUE; returns its time."""
    while True:
        msg = read_exact(conn, 20)
        length, kind, code, val = struct.unpack_from("<HHHH", msg)
        if length == 20 and kind == 3 and code == 104 and val == value:
            return time.perf_counter()


def window_centre(name, env):
    out = subprocess.run(["xdotool", "search", "--name", f"^{name}$"], env=env,
                         capture_output=True, text=True).stdout.split()
    if not out:
        return None
    geo = subprocess.run(["xdotool", "getwindowgeometry", "--shell", out[-1]], env=env,
                         capture_output=True, text=True).stdout
    v = dict(line.split("=", 1) for line in geo.split())
    return int(v["X"]) + int(v["WIDTH"]) // 2, int(v["Y"]) + int(v["HEIGHT"]) // 2


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    console = os.path.abspath(os.path.join(build, "bin", "mountrix_remote"))
    work = tempfile.mkdtemp()
    procs = []
    env = dict(os.environ, HOME=work, XDG_RUNTIME_DIR=work, XDG_CONFIG_HOME=work + "/.config",
               XDG_DATA_HOME=work + "/.local/share")
    env.pop("QT_QPA_PLATFORM", None)
    try:
        if not env.get("DISPLAY"):
            display = ":%d" % (90 + os.getpid() % 9)
            procs.append(subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24"],
                                          stderr=subprocess.DEVNULL))
            env["DISPLAY"] = display
            time.sleep(1.0)
        os.environ["DISPLAY"] = env["DISPLAY"]

        port = free_port()
        listener = socket.socket()
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind(("127.0.0.1", port))
        listener.listen(1)
        cfg = os.path.join(work, "cfg")
        os.makedirs(cfg)
        with open(os.path.join(cfg, "mountrix_remote.ini"), "wb") as f:
            f.write(("[connect]\r\nTCP_Remote_Host = 127.0.0.1\r\nTCP_Remote_Port = %d\r\n"
                     "TCP_Server = Off\r\n[Window]\r\nAuto_save = No\r\nEmergency_Button = Yes\r\n"
                     "[param]\r\nRun_Priority = 2\r\n" % port).encode())
        procs.append(subprocess.Popen([console, "-i" + cfg + "/"], env=env,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        listener.settimeout(20)
        conn, _ = listener.accept()
        conn.settimeout(5)
        conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

        centre = None
        for _ in range(100):
            centre = window_centre("Emergency", env)
            if centre:
                break
            time.sleep(0.1)
        if not centre:
            raise RuntimeError("no emergency window")
        time.sleep(0.5)

        xdo = ctypes.CDLL("libxdo.so.3")
        xdo.xdo_new.restype = ctypes.c_void_p
        handle = ctypes.c_void_p(xdo.xdo_new(env["DISPLAY"].encode()))
        xdo.xdo_move_mouse(handle, centre[0], centre[1], 0)
        release_state = struct.pack("<HHHHI", 24, 3, 6, 0, 0) + bytes(12)
        times = []
        for _ in range(rounds):
            start = time.perf_counter()
            xdo.xdo_mouse_down(handle, 0, 1)
            xdo.xdo_mouse_up(handle, 0, 1)
            times.append((wait_emergency(conn, 1) - start) * 1000)
            conn.sendall(release_state)  # the controller reports the release ...
            wait_emergency(conn, 0)  # ... and the console follows with its own release
            time.sleep(0.01)
        times.sort()
        pick = lambda q: times[min(len(times) - 1, int(q * len(times)))]
        print("click to wire over %d clicks: p50 %.2f ms, p99 %.2f ms, max %.2f ms"
              % (len(times), pick(0.50), pick(0.99), times[-1]))
    finally:
        for p in reversed(procs):
            p.terminate()
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
