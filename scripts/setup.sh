#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing the program need.
# Idempotent: only missing packages are installed. Works as root and through sudo.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  # libraries
  qt6-base-dev libxkbcommon-dev libudev-dev libsystemd-dev
  # the metrics listener (prometheus-cpp's pull part, on civetweb)
  prometheus-cpp-dev
  # tests
  libgtest-dev libgmock-dev umockdev libumockdev-dev libglib2.0-dev python3-dbusmock dbus-daemon
  xvfb xauth trayer xdotool imagemagick
  # Cyrillic text in the window; Qt's own dialogs in Russian
  fonts-dejavu-core fonts-liberation2 qt6-translations-l10n
  # packaging: the packages, their manual pages, and the checks of the package test (systemd for
  # systemd-analyze on the units)
  dpkg-dev file help2man man-db lintian appstream desktop-file-utils systemd
  # the Windows installer and its zip
  nsis zip
  # the Windows program: the cross compilers with POSIX threads, and Wine to run its tests
  g++-mingw-w64-i686-posix mingw-w64-tools wine wine64 wine32:i386 locales
)

if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1; then
  SUDO=(sudo)
else
  SUDO=(false)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}" >&2
  if [ "${SUDO[0]:-}" = false ]; then
    echo "setup: missing packages (${missing[*]}) and neither root nor sudo available" >&2
    exit 1
  fi
  # wine32 is an i386 package.
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${SUDO[@]}" dpkg --add-architecture i386
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${SUDO[@]}" apt-get update -qq || true
  "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Wine takes the ANSI code page of Windows from the locale: Windows-1251 under ru_RU.
if ! locale -a 2>/dev/null | grep -qix 'ru_RU.utf8'; then
  echo "setup: making the ru_RU.UTF-8 locale" >&2
  "${SUDO[@]}" localedef -i ru_RU -f UTF-8 ru_RU.UTF-8
fi
