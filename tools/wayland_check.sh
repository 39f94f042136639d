#!/usr/bin/env bash
# The console under a Wayland compositor, for the manual check of the README's platform notes:
# a headless Weston (Debian's weston, pixman renderer, nothing on the screen) with the
# simulator behind the console, the emergency window shown at start (transient for the main
# window), and a screenshot of the compositor's output after a few seconds.
#   bash tools/wayland_check.sh [build/bin] [docs/wayland.png]
# Needs: sudo apt-get install weston qt6-wayland. Everything runs in a private runtime folder
# and home; the link to the simulator stays on loopback.
set -euo pipefail
bin="${1:-build/bin}"
out="$(realpath -m "${2:-docs/wayland.png}")"
work="$(mktemp -d /tmp/mr-wayland.XXXXXX)"
export XDG_RUNTIME_DIR="$work/run" HOME="$work/home"
mkdir -p "$XDG_RUNTIME_DIR" "$HOME/cfg"
chmod 700 "$XDG_RUNTIME_DIR"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT

# --debug lets weston-screenshooter take the output.
weston --backend=headless-backend.so --use-pixman --width=1280 --height=800 \
  --socket=mr-wayland --idle-time=0 --debug >"$work/weston.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -S "$XDG_RUNTIME_DIR/mr-wayland" ] && break; sleep 0.1; done
export WAYLAND_DISPLAY=mr-wayland

"$bin/mountrix_sim" --host 127.0.0.1 --port 0 >"$work/sim.log" 2>&1 &
pids+=($!)
port=""
for _ in $(seq 50); do
  port="$(sed -n 's/.*listening on 127.0.0.1:\([0-9]*\).*/\1/p' "$work/sim.log")"
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "the simulator did not start" >&2; exit 1; }

printf '%s\r\n' "[Window]" "Emergency_Button = Yes" "Auto_save = No" \
  "[connect]" "TCP_Remote_Host = 127.0.0.1" "TCP_Remote_Port = $port" "TCP_Server = Off" \
  >"$HOME/cfg/mountrix_remote.ini"
# WAYLAND_DEBUG logs every request to the compositor: set_parent is the transient parent.
WAYLAND_DEBUG=client QT_QPA_PLATFORM=wayland "$bin/mountrix_remote" "-i$HOME/cfg/" \
  >"$work/console.log" 2>"$work/protocol.log" &
pids+=($!)
sleep "${MR_WAYLAND_WAIT:-5}"

(cd "$work" && weston-screenshooter)
mv "$work"/wayland-screenshot-*.png "$out"
echo "screenshot: $out"
echo "windows made transient (xdg_toplevel.set_parent to a window):" \
  "$(grep -c 'xdg_toplevel@[0-9]*\.set_parent(xdg_toplevel@' "$work/protocol.log" || true)"
echo "console output:"; cat "$work/console.log"
