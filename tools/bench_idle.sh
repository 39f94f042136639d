#!/usr/bin/env bash
# Benchmark (not a test): CPU use of the idle console against the least a Qt program with a
# 10 ms timer costs. Prints the share of one core over SECONDS (default 30) for
#   1. an empty Qt window with one 10 ms timer (bench_empty_window),
#   2. the console connected to mountrix_sim at 10 position reports per second,
#   3. the console with no controller (a connection attempt every 10 ms),
# and the console's system calls per second without a controller (strace -c, when installed).
# Everything stays on 127.0.0.1; offscreen platform, private HOME, own parameter file.
#   tools/bench_idle.sh [build folder, default build]
set -euo pipefail
build="${1:-build}"
bin="$(cd "$build/bin" && pwd)"
seconds="${SECONDS_IDLE:-30}"
work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
export QT_QPA_PLATFORM=offscreen

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}
# CPU time of a process and its threads in nanoseconds, exact (the scheduler's own account;
# /proc/PID/stat counts in ticks of 10 ms, too coarse for a program that is meant to idle).
cpu_ns() {
  local total=0 t
  for t in /proc/"$1"/task/*/schedstat; do
    total=$((total + $(cut -d' ' -f1 "$t")))
  done
  echo "$total"
}
share() { # pid -> percent of one core over $seconds, after a 3 s settling time
  sleep 3
  local t0 t1
  t0=$(cpu_ns "$1")
  sleep "$seconds"
  t1=$(cpu_ns "$1")
  awk -v d=$((t1 - t0)) -v s="$seconds" 'BEGIN {printf "%.2f %%", 100 * d / 1e9 / s}'
}
start_console() { # name port
  mkdir -p "$work/$1/home" "$work/$1/cfg"
  printf '[connect]\r\nTCP_Remote_Host = 127.0.0.1\r\nTCP_Remote_Port = %s\r\nTCP_Server = Off\r\n[Window]\r\nAuto_save = No\r\n[param]\r\nRun_Priority = 2\r\n' \
    "$2" >"$work/$1/cfg/mountrix_remote.ini"
  HOME="$work/$1/home" XDG_RUNTIME_DIR="$work/$1/home" "$bin/mountrix_remote" "-i$work/$1/cfg/" \
    >/dev/null 2>&1 &
  console_pid=$!
  pids+=("$console_pid")
}

"$bin/bench_empty_window" >/dev/null 2>&1 &
pids+=($!)
echo "empty Qt window, 10 ms timer:        $(share $!)"
kill "${pids[-1]}"

port=$(free_port)
"$bin/mountrix_sim" --host 127.0.0.1 --port "$port" --rate 10 >/dev/null 2>&1 &
pids+=($!)
sim=$!
sleep 0.5
start_console connected "$port"
echo "console, simulator at 10 reports/s:  $(share "$console_pid")"
kill "$console_pid" "$sim"

start_console alone "$(free_port)"
echo "console, no controller:              $(share "$console_pid")"
if command -v strace >/dev/null; then
  timeout -s INT 10 strace -c -f -o "$work/calls.txt" -p "$console_pid" >/dev/null 2>&1 || true
  calls=$(awk '$NF == "total" {print $(NF - 2) + 0; exit}' "$work/calls.txt")
  echo "console, no controller:              $((${calls:-0} / 10)) system calls/s"
fi
