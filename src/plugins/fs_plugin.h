#pragma once
// The fs plugin: file access for the page, only on paths within the run-time
// scope. Every path is checked before anything touches it ("forbidden path:
// <path>" otherwise, with the path as the page sent it), and every command
// then acts through descriptors opened from the granted folder that admits
// the path (FsScope::resolve), so a folder swapped for a symbolic link
// between the check and the use leads nowhere. Only regular files are read,
// without waiting on a FIFO and up to kFileReadMaxBytes. Writes replace the
// file through a temporary file made beside it in the resolved folder
// (fsync, rename). The commands run on worker threads, so a large file does
// not hold up the window.
//
//   read_file       {path}                              -> raw bytes
//   read_text_file  {path}                              -> text (the file must be UTF-8)
//   write_file      {path, data: [byte], options?}      -> {change} or null
//   write_text_file {path, data: text, options?}        -> {change} or null
//       options: {append?, create? (default true), createNew?, mode?}
//       change: the written file's change token, as stat answers it (none
//       when the file that stands there now is not the one written)
//   patch_text_file {path, base, keepStart, keepEnd, data, length} -> {change} or null
//       the file, still with change token `base`, keeps its first keepStart
//       and last keepEnd UTF-16 code units around `data`; the result must
//       be `length` code units long, or nothing is written
//   rewrite_text_files {items: [{path, expected, data}]} -> [{kind, reason?}]
//       each file in turn, only while it holds `expected`, is replaced with
//       `data` and read back: kind changed; unchanged (reason missing);
//       conflict (external-modified: nothing written; post-write-diverged:
//       something else stands there after the write); failed (io: nothing
//       written; outcome-unknown). The folders written in are flushed once
//       each, before the answer.
//   exists          {path}                              -> bool
//   mkdir           {path, options?: {recursive?, mode?}} -> null
//   remove          {path, options?: {recursive?}}      -> null
//   rename          {oldPath, newPath}                  -> null
//   copy_file       {fromPath, toPath}                  -> null
//   read_dir        {path} -> [{name, isDirectory, isFile, isSymlink}]
//   stat            {path} -> {isFile, isDirectory, isSymlink, size, mtime,
//                              atime, change, birthtime, readonly, dev, ino,
//                              mode, nlink, uid, gid} (times in ms since 1970
//                              or null; change: a token that any change of
//                              the file changes, null on file systems that
//                              keep whole-second times)
//
// `open` and `write` (file handles) are not offered: the page writes whole
// files with write_file.
#include <cstddef>

#include "access/fs_scope.h"
#include "host/host.h"

namespace plugins {

// The largest file read_file, read_text_file and an appending write read.
inline constexpr size_t kFileReadMaxBytes = kScopedReadMaxBytes;

// The scope is the application's managed FsScope (src/access/fs_scope.h), shared
// with the dialog plugin and the grant commands.
host::Plugin make_fs_plugin();

}  // namespace plugins
