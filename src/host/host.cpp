/*
 * Builds version text, such as "1.2.0-rc.1+5" from pre "rc.1" and build "5", and logs the line for
 * a failed set-up.
 */
#include "host/host.h"

#include "base/log.h"

namespace host {

std::string PackageInfo::Version::text() const {
  std::string s = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre.empty()) s += "-" + pre;
  if (!build.empty()) s += "+" + build;
  return s;
}

void report_setup_failure(const std::string& error) { base::log_untagged_line("Failed to setup app: " + error); }

}  // namespace host
