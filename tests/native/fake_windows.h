#pragma once
// Test helper: an in-memory application with the window-event hook and one
// window per label, started as the real one is.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/fake/fake_app.h"
#include "shell/window_hooks.h"

inline std::unique_ptr<host::fake::FakeApp> make_app_with_windows(host::Builder b,
                                                                  const std::vector<std::string>& labels) {
  b.on_window_event(on_window_event);
  host::Context ctx;
  for (const auto& label : labels) {
    host::WindowOptions o;
    o.label = label;
    ctx.windows.push_back(o);
  }
  auto app = std::make_unique<host::fake::FakeApp>(std::move(b), ctx);
  EXPECT_TRUE(app->start().ok());
  return app;
}
