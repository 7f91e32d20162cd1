#!/usr/bin/env bash
# Builds everything (warnings as errors) and runs every test: native tests,
# page tests, and the end-to-end tests against the real program under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh -DRAVLO_WERROR=ON

echo "[test] native"
ctest --test-dir build --output-on-failure -j"$(nproc)"

echo "[test] page"
(cd web && node scripts/check-layers.mjs && npx tsc --noEmit -p . && npx vitest run --reporter=dot)

echo "[test] end-to-end"
xvfb-run -a -s "-screen 0 1400x1000x24" node --test --test-concurrency=1 tests/e2e/*.test.mjs
for runner in tests/e2e/*/run.mjs; do
  [ -f "$runner" ] || continue
  echo "[test] $runner"
  # The page was built above; the runners use that build.
  node "$runner" --no-build
done
echo "[test] all passed"
