#!/bin/sh
# Workspace benchmark: generates a tree of 20,000 Markdown files (about
# 200 MB) under /tmp, then times a tree scan beside find and a literal and a
# regular-expression search beside ripgrep with the same options (20 hits
# per file at most, Markdown files only, the scan's skipped folders left
# out). Prints the median of several runs of each and the ratios, then the
# page's figures in the real program (bench/workspace/page.mjs).
#
#   bench/workspace/run.sh [build-dir] [runs]
#
# RAVLO_BENCH_TREE names another place for the tree (runs that must not
# share the default one with others on the machine).
set -eu
BUILD=${1:-/tmp/build-bench}
RUNS=${2:-7}
SRC=$(cd "$(dirname "$0")/../.." && pwd)
. "$(dirname "$0")/common.sh"
TREE=${RAVLO_BENCH_TREE:-/tmp/ravlo-bench-tree}
BIN=$BUILD/ravlo_workspace_bench

if [ ! -x "$BIN" ]; then
  cmake -S "$SRC" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$BUILD" --target ravlo_workspace_bench -j8 >/dev/null
fi
command -v rg >/dev/null || { echo "ripgrep (rg) is needed: apt-get install ripgrep"; exit 1; }

if [ ! -f "$TREE/.complete" ]; then
  rm -rf "$TREE"
  python3 - "$TREE" <<'PY'
import os, random, sys
root = sys.argv[1]
random.seed(7)
words = ("alpha beta gamma delta notes markdown editor window folder search tree "
         "line table image 中文 段落 标题 emoji 😀 quick brown fox jumps over lazy dog").split()
line_pool = [" ".join(random.choice(words) for _ in range(random.randint(6, 14))) for _ in range(4000)]
n = 0
for a in range(20):
    for b in range(10):
        d = os.path.join(root, f"part{a:02d}", f"sec{b:02d}")
        os.makedirs(d, exist_ok=True)
        for c in range(100):
            lines = []
            size = 0
            while size < 10_000:
                l = random.choice(line_pool)
                lines.append(l)
                size += len(l.encode()) + 1
            if n % 997 == 0:
                lines[len(lines) // 2] += " needle42 here"
            with open(os.path.join(d, f"note{c:03d}.md"), "w") as f:
                f.write("\n".join(lines) + "\n")
            n += 1
open(os.path.join(root, ".complete"), "w").close()
print(f"generated {n} files")
PY
fi

runs() { i=0; while [ $i -lt "$RUNS" ]; do time_ms "$1"; i=$((i+1)); done | median; }
ours() { i=0; while [ $i -lt "$RUNS" ]; do "$BIN" "$@" | awk '{print $1}'; i=$((i+1)); done | median; }

# Warm the page cache once so every tool reads from memory.
cat "$TREE"/part*/sec*/*.md >/dev/null

SKIP="-not \( -iname .git -o -iname node_modules -o -iname dist -o -iname target \)"
scan_ours=$(ours scan "$TREE")
scan_find=$(runs "find '$TREE' -maxdepth 24 \( -type d -o -type f \( -iname '*.md' -o -iname '*.png' \) \) $SKIP -printf '%p %s %T@\n'")
lit_ours=$(ours search "$TREE" needle42)
lit_rg=$(runs "rg -F -m 20 -g '*.md' -g '*.markdown' --max-depth 25 -n needle42 '$TREE'")
re_ours=$(ours search "$TREE" 'needle[0-9]+ h' regex)
re_rg=$(runs "rg -m 20 -g '*.md' -g '*.markdown' --max-depth 25 -n 'needle[0-9]+ h' '$TREE'")
ci_ours=$(ours search "$TREE" NEEDLE42 nocase)
ci_rg=$(runs "rg -F -i -m 20 -g '*.md' -g '*.markdown' --max-depth 25 -n NEEDLE42 '$TREE'")

echo "tree: $TREE ($(find "$TREE" -name '*.md' | wc -l) Markdown files, $(du -sh "$TREE" | cut -f1)), median of $RUNS runs"
echo "scan (node-limited)   ravlo ${scan_ours} ms   find ${scan_find} ms   ratio $(ratio "$scan_ours" "$scan_find")"
echo "literal search        ravlo ${lit_ours} ms   rg ${lit_rg} ms   ratio $(ratio "$lit_ours" "$lit_rg")"
echo "regex search          ravlo ${re_ours} ms   rg ${re_rg} ms   ratio $(ratio "$re_ours" "$re_rg")"
echo "case-folded literal   ravlo ${ci_ours} ms   rg ${ci_rg} ms   ratio $(ratio "$ci_ours" "$ci_rg")"
echo "(ravlo times are in-process; find and rg include process start-up)"

# The page's figures in the real program: open to tree shown, keystroke to
# first results (needs the program built by scripts/build.sh and Xvfb).
if [ -x "$SRC/build/ravlomd" ] && command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1400x1000x24" node "$SRC/bench/workspace/page.mjs" "$RUNS" "$TREE"
fi
