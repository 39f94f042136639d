#!/bin/bash
# The picture of the parameter editor's Connections tab with the LX200 server's rows, taken
# under a private Xvfb with a private home (the console starts with its defaults; its links
# reach loopback only).
#   bash tools/make_lx200_picture.sh [build/bin] [docs/lx200_editor.png]
set -euo pipefail
bin="$(realpath "${1:-build/bin}")"
out="$(realpath -m "${2:-docs/lx200_editor.png}")"
work="$(mktemp -d /tmp/mrXXXX)" # short: the note shows the whole link path
display=":$((90 + RANDOM % 100))"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
sleep 1
mkdir -p "$work/home" "$work/r"
chmod 700 "$work/r"
DISPLAY="$display" HOME="$work/home" XDG_RUNTIME_DIR="$work/r" \
    XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
    QT_QPA_PLATFORM=xcb "$bin/mountrix_remote" >/dev/null 2>&1 &
pids+=($!)
sleep 4
x() { DISPLAY="$display" xdotool "$@"; }
# Setup > Console parameters..., then the Connections tab (no window manager: by position).
x mousemove 135 8 click 1
sleep 0.5
x mousemove 200 29 click 1
sleep 1.5
editor="$(x search --name '^Parameters$' | tail -1)"
x windowsize "$editor" 520 545
sleep 0.5
x mousemove 644 21 click 1
sleep 1
DISPLAY="$display" /usr/bin/import -window "$editor" "$out"
echo "wrote $out"
