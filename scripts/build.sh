#!/usr/bin/env bash
# Builds the page into dist-desktop and the native program into build/.
# Extra arguments go to CMake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh

# The page: rebuilt when any of its sources is newer than the last build.
if [ ! -f dist-desktop/index.html ] || [ -n "$(find web/index.html web/src web/public web/vite.config.ts web/scripts/ui-styles.mjs web/package-lock.json -newer dist-desktop/index.html -print -quit 2>/dev/null)" ]; then
  echo "[build] page"
  (cd web && npx vite build --logLevel error)
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build build -j"$(nproc)"
