#pragma once
// Update events the page reports to the update server. The report address
// is derived from the configured updater endpoint (same scheme, host and
// port, fixed path), and a report is sent only when it is a small object of
// known fields going to that very origin, so the command cannot carry
// anything else anywhere else.
#include <chrono>
#include <string>

#include "base/json.h"
#include "base/result.h"
#include "bridge/dispatcher.h"
#include "host/host.h"

// What the derivation fills into the endpoint template: the platform words
// of the build.
struct UpdatePlatform {
  std::string target;  // "{{target}}", e.g. "linux"
  std::string arch;    // "{{arch}}", e.g. "x86_64"
};

// Managed state: where this build's updates come from (the endpoint itself
// is in the built-in configuration) and how long a report may take.
struct UpdateSource {
  UpdatePlatform platform;
  std::chrono::milliseconds report_timeout{10000};
};

inline constexpr size_t kTelemetryBodyLimit = 8192;

// The first updater endpoint with the platform filled in.
Result<std::string> updater_endpoint_from_config(const Json& plugin_config, const UpdatePlatform& platform);
// "<scheme>://<host>[:<port>]/api/telemetry/update".
Result<std::string> update_telemetry_endpoint(const Json& plugin_config, const UpdatePlatform& platform);
// Validates the report and posts it; none when the server accepted it.
Status<> report_update_event(const Json& plugin_config, const UpdatePlatform& platform, const std::string& endpoint,
                             const Json& body, std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Commands: update_telemetry_endpoint (no arguments), report_update_event
// {endpoint, body} (runs as a task).
bridge::Answer cmd_update_telemetry_endpoint(host::App& app, const host::Invocation& inv);
bridge::Answer cmd_report_update_event(host::App& app, const host::Invocation& inv);
