#!/bin/sh
# Copy and move benchmark: a tree of 2,000 files weighing 1 GiB (20 folders
# of 100 files of 512 KiB), copied and moved by the workspace commands
# beside cp -a and mv on the same trees, within one file system (the disk
# under /tmp) and across two (a tmpfs to the disk). Prints the median of
# several runs of each and the ratios. The tmpfs is mounted for the run
# (as root), or named by RAVLO_BENCH_TMPFS (a folder on a tmpfs outside
# /dev, which the program's path guard refuses).
#
# What the program's figures hold that cp and mv do not: every file it
# writes is flushed to the disk (fsync) before the next, and a move across
# file systems also reads the source and the copy back in full to compare
# them before it removes anything (the verification pass, timed alone
# below) and removes the source entry by entry after checking each one.
#
#   bench/workspace/transfer.sh [build-dir] [runs]
set -eu
BUILD=${1:-/tmp/build-bench}
RUNS=${2:-3}
SRC=$(cd "$(dirname "$0")/../.." && pwd)
. "$(dirname "$0")/common.sh"
BIN=$BUILD/ravlo_workspace_bench
DISK=/tmp/ravlo-bench-xfer
MOUNTED=""

if [ ! -x "$BIN" ]; then
  cmake -S "$SRC" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$BUILD" --target ravlo_workspace_bench -j8 >/dev/null
fi
cleanup() {
  rm -rf "$DISK" "${SHM:-/nonexistent}/src"
  if [ -n "$MOUNTED" ]; then umount "$MOUNTED" && rmdir "$MOUNTED"; fi
}
trap cleanup EXIT
if [ -n "${RAVLO_BENCH_TMPFS:-}" ]; then
  SHM=$RAVLO_BENCH_TMPFS
elif [ "$(id -u)" -eq 0 ]; then
  SHM=/tmp/ravlo-bench-tmpfs
  mkdir -p "$SHM"
  mount -t tmpfs -o size=3g ravlo-bench "$SHM"
  MOUNTED=$SHM
else
  echo "the figures across file systems need a tmpfs: run as root, or set RAVLO_BENCH_TMPFS"; exit 1
fi
[ "$(stat -f -c %T "$SHM")" = tmpfs ] || { echo "$SHM is not on a tmpfs"; exit 1; }
rm -rf "$DISK" "$SHM/src"
mkdir -p "$DISK/src" "$DISK/dst" "$SHM/src"

# The tree, made once on each file system.
make_tree() {
  python3 - "$1" <<'PY'
import os, sys
root = sys.argv[1]
block = os.urandom(512 * 1024)
for a in range(20):
    d = os.path.join(root, f"part{a:02d}")
    os.makedirs(d)
    for b in range(100):
        with open(os.path.join(d, f"file{b:03d}.bin"), "wb") as f:
            f.write(block[b:] + block[:b])
PY
}
make_tree "$DISK/src/tree"
cp -a "$DISK/src/tree" "$SHM/src/tree"


warm() { cat "$DISK"/src/tree/part*/* "$SHM"/src/tree/part*/* >/dev/null 2>&1 || true; }
# $1: a command that makes the measured change; $2: one that undoes it
# (not timed). The median of the runs' wall times.
measure() {
  i=0
  while [ $i -lt "$RUNS" ]; do
    warm
    time_ms "$1"
    sh -c "$2" >/dev/null
    i=$((i + 1))
  done | median
}
# The same for the program, timed in-process by the driver.
ours() {
  i=0
  while [ $i -lt "$RUNS" ]; do
    warm
    "$BIN" $1 | awk '{print $1}'
    sh -c "$2" >/dev/null
    i=$((i + 1))
  done | median
}

copy_disk_ours=$(ours "copy $DISK/src/tree $DISK/dst tree" "rm -rf $DISK/dst/tree")
copy_disk_cp=$(measure "cp -a $DISK/src/tree $DISK/dst/tree" "rm -rf $DISK/dst/tree")
copy_disk_cp_sync=$(measure "cp -a $DISK/src/tree $DISK/dst/tree && sync -f $DISK/dst/tree" "rm -rf $DISK/dst/tree")
move_disk_ours=$(ours "move $DISK/src/tree $DISK/dst tree" "mv $DISK/dst/tree $DISK/src/tree")
move_disk_mv=$(measure "mv $DISK/src/tree $DISK/dst/tree" "mv $DISK/dst/tree $DISK/src/tree")
copy_across_ours=$(ours "copy $SHM/src/tree $DISK/dst tree" "rm -rf $DISK/dst/tree")
copy_across_cp=$(measure "cp -a $SHM/src/tree $DISK/dst/tree" "rm -rf $DISK/dst/tree")
copy_across_cp_sync=$(measure "cp -a $SHM/src/tree $DISK/dst/tree && sync -f $DISK/dst/tree" "rm -rf $DISK/dst/tree")
move_across_ours=$(ours "move $SHM/src/tree $DISK/dst tree" "cp -a $DISK/dst/tree $SHM/src/tree && rm -rf $DISK/dst/tree")
move_across_mv=$(measure "mv $SHM/src/tree $DISK/dst/tree" "cp -a $DISK/dst/tree $SHM/src/tree && rm -rf $DISK/dst/tree")
# The verification pass of a move across, alone: a finished copy compared
# with its source.
cp -a "$SHM/src/tree" "$DISK/dst/tree"
verify=$(i=0; while [ $i -lt "$RUNS" ]; do "$BIN" verify "$SHM/src/tree" "$DISK/dst/tree" | awk '{print $1}'; i=$((i+1)); done | median)

echo "tree: 2000 files, $(du -sh "$DISK/src/tree" | cut -f1), median of $RUNS runs (page cache warm)"
echo "copy, one file system     ravlo ${copy_disk_ours} ms   cp -a ${copy_disk_cp} ms   ratio $(ratio "$copy_disk_ours" "$copy_disk_cp")"
echo "  beside cp -a then sync    cp -a + sync -f ${copy_disk_cp_sync} ms   ratio $(ratio "$copy_disk_ours" "$copy_disk_cp_sync")"
echo "move, one file system     ravlo ${move_disk_ours} ms   mv ${move_disk_mv} ms   ratio $(ratio "$move_disk_ours" "$move_disk_mv")"
echo "copy, tmpfs to disk       ravlo ${copy_across_ours} ms   cp -a ${copy_across_cp} ms   ratio $(ratio "$copy_across_ours" "$copy_across_cp")"
echo "  beside cp -a then sync    cp -a + sync -f ${copy_across_cp_sync} ms   ratio $(ratio "$copy_across_ours" "$copy_across_cp_sync")"
echo "move, tmpfs to disk       ravlo ${move_across_ours} ms   mv ${move_across_mv} ms   ratio $(ratio "$move_across_ours" "$move_across_mv")"
echo "  of which verification   ravlo ${verify} ms (both trees read in full and compared)"
echo "(ravlo flushes every file it writes; cp and mv leave theirs to the kernel;"
echo " the ravlo figures are in-process, cp and mv include process start-up)"
