#!/bin/sh
# Workspace benchmark: generates a tree of 20,000 Markdown files (about
# 200 MB) under /tmp, then times a tree scan beside find stopped at the same
# node count, and literal, regular-expression and case-folded searches
# beside ripgrep with the same options (20 hits per file at most, Markdown
# files only, the scan's skipped folders left out). Prints the median of
# several runs of each, the ratios beside their targets and the hit counts,
# then the page's figures in the real program (bench/workspace/page.mjs) and
# its replace across files (bench/workspace/replace.mjs).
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
# Without ripgrep the searches are timed alone (apt-get install ripgrep).
HAVE_RG=1
command -v rg >/dev/null || { HAVE_RG=0; echo "ripgrep (rg) not found: the search comparisons are skipped"; }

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
# What the last run answered: hits (or nodes) and whether it was cut short.
answer() { "$BIN" "$@" | awk '{print $2, $3}'; }
per_ms() { awk -v n="$1" -v t="$2" 'BEGIN { if (t <= 0) t = 1; printf "%.1f", n / t }'; }
# Target ratios, and the ratios measured before this round of work.
line() { printf '%-22s ravlo %7s ms   %-4s %7s ms   ratio %5s   target <= %s (was %s)\n' "$@"; }

# Warm the page cache once so every tool reads from memory.
cat "$TREE"/part*/sec*/*.md >/dev/null

# The scan stops at its node limit, so find is stopped after as many nodes
# (head ends it); both are also given as nodes per millisecond.
SKIP="-not \( -iname .git -o -iname node_modules -o -iname dist -o -iname target \)"
scan_ours=$(ours scan "$TREE")
scan_nodes=$(answer scan "$TREE" | awk '{print $1}')
scan_find=$(runs "find '$TREE' -mindepth 1 -maxdepth 24 \( -type d -o -type f \( -iname '*.md' -o -iname '*.png' \) \) $SKIP -printf '%p %s %T@\n' | head -n $scan_nodes")

echo "tree: $TREE ($(find "$TREE" -name '*.md' | wc -l) Markdown files, $(du -sh "$TREE" | cut -f1)), median of $RUNS runs"
echo "scan (stops at $scan_nodes nodes)  ravlo ${scan_ours} ms ($(per_ms "$scan_nodes" "$scan_ours") nodes/ms)   find, same count ${scan_find} ms ($(per_ms "$scan_nodes" "$scan_find") nodes/ms)   ratio $(ratio "$scan_ours" "$scan_find")"

if [ "$HAVE_RG" = 1 ]; then
  RG="rg -m 20 -g '*.md' -g '*.markdown' --max-depth 25 -n"
  search() {  # label, target, was, rg options, query, our options...
    label=$1 target=$2 was=$3 rg_opts=$4 query=$5
    shift 5
    t_ours=$(ours search "$TREE" "$query" "$@")
    t_rg=$(runs "$RG $rg_opts '$query' '$TREE'")
    line "$label" "$t_ours" rg "$t_rg" "$(ratio "$t_ours" "$t_rg")" "$target" "$was"
    h_ours=$(answer search "$TREE" "$query" "$@")
    h_rg=$(sh -c "$RG $rg_opts '$query' '$TREE'" | wc -l)
    echo "                       hits: ravlo ${h_ours}, rg ${h_rg}"
  }
  search "literal search" 1.5 2.96 -F needle42
  search "regex search" 1.5 3.05 "" 'needle[0-9]+ h' regex
  search "case-folded literal" 1.5 3.29 "-F -i" NEEDLE42 nocase
  echo "(ravlo times are in-process; find and rg include process start-up)"
fi

# The page's figures in the real program: open to tree shown, keystroke to
# first results (needs the program built by scripts/build.sh and Xvfb).
if [ -x "$SRC/build/ravlomd" ] && command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1400x1000x24" node "$SRC/bench/workspace/page.mjs" "$RUNS" "$TREE"
  # Replace across 272 files from the search panel, beside plain writes of the same bytes.
  xvfb-run -a -s "-screen 0 1400x1000x24" node "$SRC/bench/workspace/replace.mjs" "$RUNS"
fi
