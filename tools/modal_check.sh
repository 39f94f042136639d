#!/usr/bin/env bash
# The emergency stop under an open dialog, as the operator meets it: a real X server (Xvfb) with
# a window manager (openbox), the simulator behind the console, the catalogue opened from the
# main window's File menu, and a real click (XTEST, xdotool) on the emergency window's picture.
# Passes when the simulator logs the emergency stop while the catalogue is still open, and a
# click on the main window's menu meanwhile opens nothing (the catalogue keeps it waiting).
#   bash tools/modal_check.sh [build/bin]
# Needs: sudo apt-get install xvfb openbox xdotool. Everything runs in a private home; the link
# to the simulator stays on loopback.
set -euo pipefail
bin="$(realpath "${1:-build/bin}")"
work="$(mktemp -d /tmp/mr-modal.XXXXXX)"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/home/.config"
export XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$HOME/cfg" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

export DISPLAY=":$((60 + $$ % 30))"
Xvfb "$DISPLAY" -screen 0 1280x1024x24 >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)

"$bin/mountrix_sim" --host 127.0.0.1 --port 0 --verbose >"$work/sim.out" 2>"$work/sim.log" &
pids+=($!)
port=""
for _ in $(seq 50); do
  port="$(sed -n 's/.*:\([0-9]*\)$/\1/p' "$work/sim.out" | head -1)"
  [ -n "$port" ] && break
  sleep 0.1
done
printf '[connect]\r\nTCP_Remote_Host = 127.0.0.1\r\nTCP_Remote_Port = %s\r\nTCP_Server = Off\r\n[Window]\r\nAuto_save = No\r\nEmergency_Button = Yes\r\n' \
  "$port" >"$HOME/cfg/mountrix_remote.ini"
"$bin/mountrix_remote" "-i$HOME/cfg/" >"$work/console.log" 2>&1 &
console=$!
pids+=($console)

# The visible window named NAME exactly, or nothing.
window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | tail -1; }
wait_for() {
  for _ in $(seq 100); do [ -n "$(window "$1")" ] && return 0; sleep 0.1; done
  echo "FAIL: no window \"$1\"" >&2
  return 1
}
wait_for "Mountrix Remote"
wait_for "Emergency stop"
for _ in $(seq 100); do grep -q "connected" "$work/sim.log" && break; sleep 0.1; done
sleep 1

# The catalogue, from the main window's File menu (its first entry): a modal dialog.
xdotool windowactivate --sync "$(window "Mountrix Remote")"
xdotool key alt+f
sleep 0.5
xdotool key Return
wait_for "Objects"

# The main window waits: a click on its File menu opens no menu (no new console window).
shown() { (xdotool search --onlyvisible --pid "$console" 2>/dev/null || true) | wc -l; }
before="$(shown)"
xdotool mousemove --window "$(window "Mountrix Remote")" 20 10 click 1
sleep 0.5
after="$(shown)"

# The click on the emergency picture, in the middle of the window.
emergency="$(window "Emergency stop")"
eval "$(xdotool getwindowgeometry --shell "$emergency")"
xdotool mousemove --window "$emergency" $((WIDTH / 2)) $((HEIGHT / 2)) click 1
stopped=no
for _ in $(seq 50); do
  grep -q "emergency stop" "$work/sim.log" && stopped=yes && break
  sleep 0.1
done
open="$([ -n "$(window "Objects")" ] && echo yes || echo no)"
echo "emergency stop reached the simulator: $stopped; catalogue still open: $open;" \
  "console windows before and after the click on the main window's menu: $before, $after"
[ "$stopped" = yes ] && [ "$open" = yes ] && [ "$before" -eq "$after" ]
