#pragma once
// Builds the application context on its own thread with an 8 MiB stack,
// as start-up requires, and waits for it.
#include "app/app_config.h"

// Runs build_generated_context on a dedicated thread; a thread that cannot
// be started answers "unable to create thread with 8MiB stack: <reason>".
Result<Result<host::Context>> build_context_on_thread(EmbeddedAssets assets);
