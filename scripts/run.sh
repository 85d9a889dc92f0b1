#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it; every argument is passed through.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" >/dev/null
exec "$here/build/frontend/qt/korvel" "$@"
