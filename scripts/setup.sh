#!/usr/bin/env bash
# Installs the Debian 12 packages that a task needs, in groups: each script asks for its own.
# Usage: scripts/setup.sh [GROUP...]   (build is always installed)
#   build    compilers, CMake, Qt 6 and the libraries: building and running the Linux program
#            (scripts/run.sh)
#   test     the tests' tools: GoogleTest, umockdev, dbusmock, Xvfb, and the package test's
#            lintian and validators (scripts/test.sh, scripts/screenshot.sh)
#   fuzz     clang and its libFuzzer (scripts/fuzz.sh)
#   windows  the cross compilers, Wine (with wine32) and NSIS: the Windows program and its tests
#            (scripts/test.sh windows, scripts/package.sh windows)
#   package  lintian and what CPack reads the programs with (scripts/package.sh)
#   system   debootstrap and systemd-nspawn: the packages on a booted Debian 12
#            (scripts/test-systemd.sh)
# Idempotent: only missing packages are installed. Works as root and through sudo.
set -euo pipefail

declare -A GROUP
GROUP[build]="build-essential cmake ninja-build pkg-config
  qt6-base-dev libxkbcommon-dev libudev-dev libsystemd-dev
  prometheus-cpp-dev
  dpkg-dev help2man
  fonts-dejavu-core fonts-liberation2 qt6-translations-l10n"
# The build's own parts: prometheus-cpp's text format for the metrics module; the
# manual pages (help2man) and the release from the changelog (dpkg-dev); Cyrillic text in the
# window in the font it asks for, and Qt's own dialogs in Russian.
GROUP[test]="libgtest-dev libgmock-dev umockdev libumockdev-dev libglib2.0-dev python3-dbusmock dbus-daemon
  xvfb xauth trayer xdotool imagemagick libxcb1-dev
  file man-db lintian appstream desktop-file-utils systemd locales"
# (the package test: lintian, the manual pages with man, the desktop entry and AppStream metadata,
# systemd-analyze on the units; the benchmarks draw through xcb; the clock's and the probe's
# formats under the ru_RU locale)
GROUP[fuzz]="clang libclang-rt-14-dev"
GROUP[windows]="g++-mingw-w64-i686-posix mingw-w64-tools googletest wine wine64 wine32:i386 locales
  xvfb xauth trayer xdotool imagemagick nsis zip umockdev libumockdev-dev libglib2.0-dev"
# (GoogleTest from its sources, built with the cross compiler; Xvfb with trayer as Wine's display
# and its notification area; NSIS for the installer, which the tests also build; umockdev for the
# test bed whose watchdog the Windows program reaches through Wine's HID stack)
GROUP[package]="file lintian"
GROUP[system]="file debootstrap systemd-container"

groups=(build "$@")
PACKAGES=()
for g in "${groups[@]}"; do
  [ -n "${GROUP[$g]:-}" ] || { echo "setup: no group $g (build test fuzz windows package system)" >&2; exit 2; }
  # shellcheck disable=SC2206
  PACKAGES+=(${GROUP[$g]})
done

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
  if [[ " ${missing[*]} " == *:i386* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${SUDO[@]}" dpkg --add-architecture i386
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${SUDO[@]}" apt-get update -qq || true
  "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Wine takes the ANSI code page of Windows from the locale: Windows-1251 under ru_RU; the Linux
# tests format dates and numbers under it.
if [[ " ${groups[*]} " == *" windows "* || " ${groups[*]} " == *" test "* ]] && ! locale -a 2>/dev/null | grep -qix 'ru_RU.utf8'; then
  echo "setup: making the ru_RU.UTF-8 locale" >&2
  "${SUDO[@]}" localedef -i ru_RU -f UTF-8 ru_RU.UTF-8
fi
