// The native layering, checked on every build: each folder of src/ includes
// only the folders below it, and only the GTK backend includes GTK, WebKit
// or the desktop libraries built on them. A file that needs something from a
// higher folder is in the wrong folder, or the thing it needs is: move code
// down, never relax a rule here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each folder and the folders it may include besides itself, bottom first.
// host/gtk and host/fake are the two backends of host/: nothing but the
// program's entry (app/) picks a backend, and only the native tests use the
// fake one.
const std::map<std::string, std::set<std::string>>& layers() {
  static const std::set<std::string> below_documents = {"base", "host", "access", "bridge"};
  static const std::set<std::string> below_features = {"base", "host", "access", "bridge", "documents", "shell"};
  static const std::map<std::string, std::set<std::string>> table = {
      {"base", {}},
      {"host", {"base"}},
      {"host/gtk", {"base", "host"}},
      {"host/fake", {"base", "host"}},
      {"access", {"base", "host"}},
      {"bridge", {"base", "host"}},
      {"documents", below_documents},
      {"shell", {"base", "host", "access", "bridge", "documents"}},
      {"workspace", below_features},
      {"plugins", below_features},
      {"app", {"base", "host", "host/gtk", "access", "bridge", "documents", "shell", "workspace", "plugins"}},
  };
  return table;
}

// System headers that belong to the GTK backend alone.
bool is_toolkit_header(const std::string& header) {
  static const std::regex toolkit(
      R"(^(gtk|gdk|gdk-pixbuf|webkit|webkit2|jsc|JavaScriptCore|libnotify|libsecret)/|^keybinder\.h$)");
  return std::regex_search(header, toolkit);
}

// The layer of a path below src/: its first folder, or host/<backend>.
std::string layer_of(const std::string& relative) {
  auto slash = relative.find('/');
  if (slash == std::string::npos) return {};
  std::string top = relative.substr(0, slash);
  for (std::string backend : {"host/gtk", "host/fake"})
    if (relative.rfind(backend + "/", 0) == 0) return backend;
  return top;
}

// Every breach of the rules in the tree below `src`, one line each.
std::vector<std::string> layering_breaches(const fs::path& src) {
  static const std::regex include_line(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  std::vector<std::string> out;
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(src))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    const std::string name = fs::relative(file, src).generic_string();
    const std::string layer = layer_of(name);
    auto rule = layers().find(layer);
    if (rule == layers().end()) {
      out.push_back(name + ": not in a folder of the layer table");
      continue;
    }
    std::ifstream in(file);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      std::smatch m;
      if (!std::regex_search(line, m, include_line)) continue;
      const std::string header = m[2];
      const std::string where = name + ":" + std::to_string(number) + ": ";
      if (m[1] == "<") {
        if (is_toolkit_header(header) && layer != "host/gtk")
          out.push_back(where + "<" + header + "> is for src/host/gtk/ alone");
        continue;
      }
      const std::string target = layer_of(header);
      if (target == layer) continue;
      if (layers().count(target) == 0) {
        out.push_back(where + "\"" + header + "\" names no folder of the layer table");
      } else if (rule->second.count(target) == 0) {
        out.push_back(where + layer + "/ may not include " + target + "/ (\"" + header + "\")");
      }
    }
  }
  return out;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

TEST(Layering, EveryFolderIncludesOnlyTheFoldersBelowIt) {
  auto breaches = layering_breaches(fs::path(RAVLO_SOURCE_DIR) / "src");
  EXPECT_TRUE(breaches.empty()) << joined(breaches);
}

TEST(Layering, TheCheckSeesUpwardIncludesToolkitHeadersAndLooseFiles) {
  const fs::path root = fs::temp_directory_path() / ("ravlo-layers-" + std::to_string(::getpid()));
  auto write = [&](const std::string& name, const std::string& text) {
    fs::create_directories((root / name).parent_path());
    std::ofstream(root / name) << text;
  };
  write("base/a.h", "#pragma once\n#include <string>\n#include \"base/b.h\"\n");
  write("base/b.h", "#pragma once\n  #  include \"host/host.h\"\n");
  write("host/host.h", "#pragma once\n#include \"host/gtk/gtk_app.h\"\n");
  write("host/gtk/gtk_app.h", "#pragma once\n#include <gtk/gtk.h>\n#include \"base/a.h\"\n");
  write("shell/x.cpp", "#include <webkit2/webkit2.h>\n#include \"app/y.h\"\n#include \"documents/z.h\"\n");
  write("app/y.h", "#include \"host/gtk/gtk_app.h\"\n#include \"host/fake/fake_app.h\"\n#include \"helpers/h.h\"\n");
  write("loose.cpp", "");
  auto breaches = layering_breaches(root);
  fs::remove_all(root);
  const std::vector<std::string> expected = {
      "app/y.h:2: app/ may not include host/fake/ (\"host/fake/fake_app.h\")",
      "app/y.h:3: \"helpers/h.h\" names no folder of the layer table",
      "base/b.h:2: base/ may not include host/ (\"host/host.h\")",
      "host/host.h:2: host/ may not include host/gtk/ (\"host/gtk/gtk_app.h\")",
      "loose.cpp: not in a folder of the layer table",
      "shell/x.cpp:1: <webkit2/webkit2.h> is for src/host/gtk/ alone",
      "shell/x.cpp:2: shell/ may not include app/ (\"app/y.h\")",
  };
  EXPECT_EQ(breaches, expected) << joined(breaches);
}

}  // namespace
