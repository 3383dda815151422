#!/usr/bin/env bash
# Installs what is missing, builds the game and its data, and starts it from build/.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
ensure_packages
# A player's build: a newer compiler's new warning must not stop it.
build_tree build -DZAKURIMO_WERROR=OFF
for needed in build/zakurimo build/data.bin; do
  if [ ! -e "$needed" ]; then
    echo "run.sh: $needed is not there yet (the SDL platform layer or the packaged data has not landed); the build itself succeeded." >&2
    exit 1
  fi
done
cd build
exec ./zakurimo
