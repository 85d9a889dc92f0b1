#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing the program need.
# Idempotent: only missing packages are installed. Works as root and through sudo.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  # libraries
  qt6-base-dev libxkbcommon-dev libudev-dev libsystemd-dev libsimpleini-dev
  # tests
  libgtest-dev libgmock-dev umockdev libumockdev-dev libglib2.0-dev python3-dbusmock dbus-daemon
  xvfb xauth trayer xdotool imagemagick
  # Cyrillic text in the window
  fonts-dejavu-core fonts-liberation2
  # packaging
  dpkg-dev file nsis zip
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}" >&2
if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1; then
  SUDO=(sudo)
else
  echo "setup: missing packages (${missing[*]}) and neither root nor sudo available" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq || true
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
