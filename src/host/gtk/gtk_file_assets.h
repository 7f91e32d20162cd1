#pragma once
// The asset scheme on WebKitGTK: answers a request from the asset scope,
// streaming the file's bytes (a byte range of it when asked) off the main
// thread.
#include <webkit2/webkit2.h>

#include "host/file_assets.h"

namespace host::gtk {

void answer_asset_request(WebKitURISchemeRequest* request, const AssetScope& scope);

}  // namespace host::gtk
