#pragma once
// The fs plugin: file access for the page, only on paths within the run-time
// scope. Every path is checked before anything touches it ("forbidden path:
// <path>" otherwise, with the path as the page sent it); a file that was
// opened is checked again by what it actually is, so a symbolic link swapped
// in after the check leads nowhere. Writes replace the file through a
// temporary file beside it (fsync, rename). The commands run on worker
// threads, so a large file does not hold up the window.
//
//   read_file       {path}                              -> raw bytes
//   read_text_file  {path}                              -> text (the file must be UTF-8)
//   write_file      {path, data: [byte], options?}      -> null
//   write_text_file {path, data: text, options?}        -> null
//       options: {append?, create? (default true), createNew?, mode?}
//   exists          {path}                              -> bool
//   mkdir           {path, options?: {recursive?, mode?}} -> null
//   remove          {path, options?: {recursive?}}      -> null
//   rename          {oldPath, newPath}                  -> null
//   copy_file       {fromPath, toPath}                  -> null
//   read_dir        {path} -> [{name, isDirectory, isFile, isSymlink}]
//   stat            {path} -> {isFile, isDirectory, isSymlink, size, mtime,
//                              atime, birthtime, readonly, dev, ino, mode,
//                              nlink, uid, gid} (times in ms since 1970 or null)
//
// `open` and `write` (file handles) are not offered: the page writes whole
// files with write_file.
#include "host/host.h"

namespace plugins {

// The scope is the application's managed FsScope (src/access/fs_scope.h), shared
// with the dialog plugin and the grant commands.
host::Plugin make_fs_plugin();

}  // namespace plugins
