#!/usr/bin/env bash
# Builds everything (warnings as errors) and runs every test: native tests,
# page tests, and the end-to-end tests against the real program under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh -DRAVLO_WERROR=ON

echo "[test] native"
# The native sources keep the layout of .clang-format.
git ls-files -z -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' | xargs -0 clang-format --dry-run --Werror
ctest --test-dir build --output-on-failure -j"$(nproc)"

echo "[test] page"
# The page's sources keep the layout of web/.prettierrc.json.
(cd web && npx prettier --check --log-level warn "src/**/*.{ts,tsx,css}" "scripts/*.mjs" vite.config.ts)
(cd web && node scripts/check-layers.mjs && node --test scripts/check-layers.test.mjs && npx tsc --noEmit -p . && npx vitest run --reporter=dot)

echo "[test] end-to-end"
# One file at a time, each on a display of its own. The real program under a
# virtual display has timing the tests cannot fully control (pop-ups still
# moving, a hover the toolkit missed): a file that fails is run once more,
# and the run fails when it fails again. Files that passed only the second
# time are listed at the end. A file that has not ended after 15 minutes is
# stopped with everything it started (a program that died under a driver
# can leave a WebDriver call waiting for good) and counts as failed.
failed=()
flaky=()
e2e() { timeout -k 10 900 xvfb-run -a -s "-screen 0 1400x1000x24" node --test --test-concurrency=1 "$1"; }
for file in tests/e2e/*.test.mjs; do
  if e2e "$file"; then continue; fi
  echo "[test] $file failed; running it once more"
  if e2e "$file"; then
    flaky+=("$file")
  else
    failed+=("$file")
  fi
done
[ ${#flaky[@]} -eq 0 ] || echo "[test] passed only when run again: ${flaky[*]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "[test] end-to-end failures: ${failed[*]}"
  exit 1
fi
for runner in tests/e2e/*/run.mjs; do
  [ -f "$runner" ] || continue
  echo "[test] $runner"
  # The page was built above; the runners use that build.
  node "$runner" --no-build
done
echo "[test] all passed"
