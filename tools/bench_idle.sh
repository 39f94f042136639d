#!/usr/bin/env bash
# Benchmark (not a test): CPU use of the idle console against the least a Qt program with a
# 10 ms timer costs. Prints the share of one core over SECONDS_IDLE seconds (default 30) for
#   1. an empty Qt window with one 10 ms timer (bench_empty_window),
#   2. the console connected to mountrix_sim at 10 position reports per second,
#   3. the console with no controller (a connection attempt every 10 ms),
# each with its ratio to the empty window, and the console's system calls per second without a
# controller (strace -c, when installed). Each program runs alone, but its seconds are taken in
# ROUNDS_IDLE slices (default 3) in turn with the others', so a change in the machine's other
# load falls on each alike; the spread of the ratio over the slices is printed with it.
# Everything stays on 127.0.0.1; offscreen platform, private HOME, own parameter file.
#   tools/bench_idle.sh [build folder, default build]
set -euo pipefail
build="${1:-build}"
bin="$(cd "$build/bin" && pwd)"
seconds="${SECONDS_IDLE:-30}"
work="$(mktemp -d)"
started=
sim=
cleanup() {
  stop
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
start_console() { # name port
  mkdir -p "$work/$1/home" "$work/$1/cfg"
  printf '[connect]\r\nTCP_Remote_Host = 127.0.0.1\r\nTCP_Remote_Port = %s\r\nTCP_Server = Off\r\n[Window]\r\nAuto_save = No\r\n[param]\r\nRun_Priority = 2\r\n' \
    "$2" >"$work/$1/cfg/mountrix_remote.ini"
  HOME="$work/$1/home" XDG_RUNTIME_DIR="$work/$1/home" "$bin/mountrix_remote" "-i$work/$1/cfg/" \
    >/dev/null 2>&1 &
  console_pid=$!
}

start() { # program: starts it (with the simulator for the connected console); sets started
  case "$1" in
  empty)
    "$bin/bench_empty_window" >/dev/null 2>&1 &
    started=$!
    ;;
  connected)
    port=$(free_port)
    "$bin/mountrix_sim" --host 127.0.0.1 --port "$port" --rate 10 >/dev/null 2>&1 &
    sim=$!
    sleep 0.5
    start_console connected "$port"
    started=$console_pid
    ;;
  alone)
    start_console alone "$(free_port)"
    started=$console_pid
    ;;
  esac
}
stop() { # the programs that start began
  local p
  for p in $started $sim; do
    kill "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
  started=
  sim=
}

rounds="${ROUNDS_IDLE:-3}"
slice=$(awk -v s="$seconds" -v r="$rounds" 'BEGIN {printf "%.3f", s / r}')
declare -A used slices
for program in empty connected alone; do used[$program]=0; slices[$program]=; done
for ((round = 0; round < rounds; round++)); do
  for program in empty connected alone; do
    start "$program"
    sleep 3 # settling: start-up done, the connected console has its link
    if [ "$program" = connected ] &&
      [ "$(ss -H -tn state established "( dport = :$port )" 2>/dev/null | wc -l)" -eq 0 ]; then
      echo "warning: no connection to the simulator on port $port" >&2
    fi
    t0=$(cpu_ns "$started")
    sleep "$slice"
    d=$(($(cpu_ns "$started") - t0))
    stop
    used[$program]=$((${used[$program]} + d))
    slices[$program]+=" $d"
  done
done

report() { # label program: percent of one core, and the ratio to the empty window with the
  # spread of the ratio over the rounds
  awk -v label="$1" -v d="${used[$2]}" -v e="${used[empty]}" -v s="$seconds" \
    -v mine="${slices[$2]}" -v base="${slices[empty]}" -v own="$2" 'BEGIN {
      printf "%-37s%.2f %%", label, 100 * d / 1e9 / s
      if (own != "empty") {
        n = split(mine, m, " "); split(base, b, " ")
        lo = hi = m[1] / b[1]
        for (i = 2; i <= n; i++) { r = m[i] / b[i]; if (r < lo) lo = r; if (r > hi) hi = r }
        printf "  (%.1fx the empty window; %.1f..%.1f over %d rounds)", d / e, lo, hi, n
      }
      print ""
    }'
}
report "empty Qt window, 10 ms timer:" empty
report "console, simulator at 10 reports/s:" connected
report "console, no controller:" alone

if command -v strace >/dev/null; then
  start alone
  sleep 3
  timeout -s INT 10 strace -c -f -o "$work/calls.txt" -p "$started" >/dev/null 2>&1 || true
  stop
  calls=$(awk '$NF == "total" {print $(NF - 2) + 0; exit}' "$work/calls.txt")
  echo "console, no controller:              $((${calls:-0} / 10)) system calls/s"
fi
