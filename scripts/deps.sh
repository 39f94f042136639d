#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, when any is missing.
set -euo pipefail
# desktop-file-utils and appstream check the installed menu entry and metainfo; dpkg-dev
# (dpkg-shlibdeps) and file let CPack work out the Debian package's library dependencies.
# lintian checks the Debian package. clang and its sanitizer and fuzzer libraries build the
# asan-ubsan and fuzz presets; clang-tidy and clang-format check names and format (./test
# --style). pulseaudio and pulseaudio-utils (parec, pactl) give the sound
# test a private sound server to record what the console plays.
# qt6-translations-l10n gives Qt's own words (key names in menus) in the console's languages.
# iproute2, procps (sysctl) and vde2 (a switch and a delaying wire) build the namespace tests'
# networks: the controller search's, and the link's over delayed, lossy paths (this kernel has
# no netem).
# indi-bin (indiserver, its LX200 drivers and command-line clients) and libindi-dev build the
# INDI telescope driver (libnova-dev: the headers of libindi's telescope base class) and drive
# the console's LX200 server and the driver in the tests;
# qt6-serialport-dev opens a real serial device for LX200 apps on a serial line.
packages=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-multimedia-dev liberfa-dev
          qt6-translations-l10n
          libgtest-dev libgmock-dev libbenchmark-dev
          desktop-file-utils appstream dpkg-dev file lintian
          clang libclang-rt-14-dev clang-tidy clang-format
          pulseaudio pulseaudio-utils
          iproute2 procps vde2
          indi-bin libindi-dev libnova-dev qt6-serialport-dev)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
