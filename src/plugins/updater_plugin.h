#pragma once
// The self-update plugin the page's update flow calls, over the updater of
// shell/updater.h, and the resources plugin that releases its handles.
//
//   updater|check {}                -> null | {rid, currentVersion, version, date, body}
//   updater|download {rid}          -> null; progress goes to the calling window as
//                                      "update-download-progress" {rid, event: "Started"
//                                      (contentLength) | "Progress" (chunkLength) | "Finished"}
//   updater|install {rid}           -> null, then the program starts anew; a read-only
//                                      program folder is refused with {kind: "notWritable",
//                                      message, folder, offeredPath}
//   updater|download_and_install {rid}
//   resources|close {rid}           -> null
//
// A handle holds the manifest it was checked with and, once downloaded, the
// package bytes that passed the signature check; nothing else is installed.
#include <string>
#include <vector>

#include "host/host.h"

namespace plugins {

inline constexpr const char* kUpdateDownloadProgressEvent = "update-download-progress";

struct UpdaterPluginOptions {
  // The program file an installation replaces.
  std::string executable;
  // Where the verified package goes when the program's folder is read-only.
  std::string offer_folder;
};

// The updater plugin, then the resources plugin, in that order.
std::vector<host::Plugin> make_updater_plugins(UpdaterPluginOptions options);

}  // namespace plugins
