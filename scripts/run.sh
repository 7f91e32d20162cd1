#!/usr/bin/env bash
# Builds everything that is out of date and starts ravloMD with the given
# arguments (Markdown files to open).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh
exec ./build/ravlomd "$@"
