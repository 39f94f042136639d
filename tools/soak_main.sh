#!/usr/bin/env bash
# Soak run of the console (not a test): prints
#   1. its resident memory at the start and after SOAK_MINUTES (default 10) of reconnect
#      attempts every 10 ms with no controller listening, and
#   2. its CPU use over SOAK_CPU_SECONDS (default 60) with mountrix_sim connected at 10 position
#      reports per second.
# Everything stays on 127.0.0.1; the console runs on the offscreen platform with a private HOME
# and its own parameter file, and never scans.
#   tools/soak_main.sh [build folder, default build]
set -euo pipefail
build="${1:-build}"
bin="$(cd "$build/bin" && pwd)"
minutes="${SOAK_MINUTES:-10}"
cpu_seconds="${SOAK_CPU_SECONDS:-60}"
work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}
rss_kb() { awk '/^VmRSS/ {print $2}' "/proc/$1/status"; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# A parameter file that points the console at PORT with the planetarium server off.
start_console() {
  local name="$1" port="$2"
  mkdir -p "$work/$name/home" "$work/$name/cfg"
  printf '[connect]\r\nTCP_Remote_Host = 127.0.0.1\r\nTCP_Remote_Port = %s\r\nTCP_Server = Off\r\n[Window]\r\nAuto_save = No\r\n[param]\r\nRun_Priority = 2\r\n' \
    "$port" >"$work/$name/cfg/mountrix_remote.ini"
  HOME="$work/$name/home" XDG_RUNTIME_DIR="$work/$name/home" QT_QPA_PLATFORM=offscreen \
    "$bin/mountrix_remote" "-i$work/$name/cfg/" >"$work/$name/out.txt" 2>&1 &
  console_pid=$!
  pids+=("$console_pid")
}

# 1. No controller: a port nobody listens on.
start_console nolink "$(free_port)"
nolink=$console_pid
sleep 10
rss_start=$(rss_kb "$nolink")
echo "no controller: RSS after 10 s: ${rss_start} kB"
for ((m = 1; m <= minutes; m++)); do
  sleep 60
  echo "no controller: RSS after ${m} min: $(rss_kb "$nolink") kB"
done
rss_end=$(rss_kb "$nolink")
kill "$nolink"

# 2. The simulator connected, 10 reports per second.
port=$(free_port)
"$bin/mountrix_sim" --host 127.0.0.1 --port "$port" --rate 10 >"$work/sim.txt" 2>&1 &
pids+=("$!")
sleep 1
start_console linked "$port"
linked=$console_pid
sleep 5
hz=$(getconf CLK_TCK)
t0=$(cpu_ticks "$linked")
sleep "$cpu_seconds"
t1=$(cpu_ticks "$linked")
cpu=$(awk -v a="$t0" -v b="$t1" -v hz="$hz" -v s="$cpu_seconds" 'BEGIN {printf "%.2f", (b - a) / hz / s * 100}')
echo
echo "RESULT no controller: RSS ${rss_start} kB after 10 s, ${rss_end} kB after ${minutes} min"
echo "RESULT simulator at 10 reports/s: CPU ${cpu} % of one core over ${cpu_seconds} s, RSS $(rss_kb "$linked") kB"
