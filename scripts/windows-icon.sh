#!/usr/bin/env bash
# Makes packaging/windows/korvel.ico, the Windows program's icon, from the PNG sizes that the Linux
# build draws (packaging/icons/IconMaker.cpp), so that both programs show the one picture.
# Usage: scripts/windows-icon.sh [BUILD_DIR]   (default: build; needs ImageMagick)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
cmake --build "$build" --target korvel_icons >/dev/null
icons="$build/packaging/icons"
convert "$icons/korvel-16.png" "$icons/korvel-24.png" "$icons/korvel-32.png" "$icons/korvel-48.png" \
  "$icons/korvel-64.png" "$icons/korvel-256.png" packaging/windows/korvel.ico
