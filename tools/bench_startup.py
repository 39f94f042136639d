#!/usr/bin/env python3
"""Start-up time of the console against an empty Qt window, to the window being mapped.

Runs under its own Xvfb display; each program is started N times in a private home that was
already used once (the catalogue copy of a first start is not counted), and the median time
from exec to a visible window is reported. Run by hand after a build:
    python3 tools/bench_startup.py [build/bin] [runs]
"""
import os, shutil, statistics, subprocess, sys, tempfile, time

BIN = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/bin")
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 15

# The controller port is the discard port of loopback: nobody answers, the console keeps trying.
INI = (b"[connect]\r\nTCP_Remote_Host = 127.0.0.1\r\nTCP_Remote_Port = 9\r\n"
       b"TCP_Server = Off\r\n[Window]\r\nAuto_save = No\r\n")


def start_once(cmd, title, env):
    t0 = time.perf_counter()
    p = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    while subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title], env=env,
                         stdout=subprocess.DEVNULL).returncode != 0:
        if p.poll() is not None:
            sys.exit(f"{cmd[0]} ended before its window was shown")
        time.sleep(0.002)
    ms = (time.perf_counter() - t0) * 1000
    p.kill()
    p.wait()
    return ms


def median_start(program, title, home, display):
    env = dict(os.environ, DISPLAY=display, HOME=home, XDG_RUNTIME_DIR=home,
               XDG_CONFIG_HOME=home + "/.config", XDG_DOCUMENTS_DIR=home + "/Documents")
    os.makedirs(home, mode=0o700, exist_ok=True)
    cmd = [os.path.join(BIN, program)]
    if program == "mountrix_remote":
        os.makedirs(home + "/cfg", exist_ok=True)
        with open(home + "/cfg/mountrix_remote.ini", "wb") as f:
            f.write(INI)
        cmd.append("-i" + home + "/cfg/")
    start_once(cmd, title, env)  # first start: copies, caches
    return statistics.median(start_once(cmd, title, env) for _ in range(RUNS))


def main():
    home = tempfile.mkdtemp(prefix="bench_startup.")
    number = next(n for n in range(90, 200) if not os.path.exists(f"/tmp/.X{n}-lock"))
    display = f":{number}"
    # -noreset: a server that resets when its last client leaves refuses the next one for a moment.
    xvfb = subprocess.Popen(["Xvfb", display, "-noreset", "-screen", "0", "1280x900x24"],
                            stderr=subprocess.DEVNULL)
    try:
        # Ready once a client can connect.
        while subprocess.run(["xdotool", "getmouselocation"], env=dict(os.environ, DISPLAY=display),
                             capture_output=True).returncode != 0:
            if xvfb.poll() is not None:
                sys.exit("Xvfb did not start")
            time.sleep(0.1)
        empty = median_start("bench_empty_window", "Empty window", home + "/empty", display)
        console = median_start("mountrix_remote", "Mountrix Remote", home + "/console",
                               display)
        print(f"to a mapped window (median of {RUNS}): empty Qt window {empty:.1f} ms, "
              f"console {console:.1f} ms, ratio {console / empty:.2f}")
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
