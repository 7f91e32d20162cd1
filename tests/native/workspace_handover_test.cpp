// Handing files to the system (reveal, open) and the asset grant with the
// asset scheme that serves only granted files, in byte ranges.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/file_assets.h"
#include "workspace/handover.h"
#include "workspace_entry_util.h"

namespace {

using wstest::EntryApp;
using wstest::TempDir;
using wstest::write_file;

// The body an asset answer streams.
std::string body_of(const host::AssetAnswer& a) {
  // An answer without an open file carries its body as text.
  if (!a.file.valid()) return a.text;
  std::string out(a.length, '\0');
  // `pread` leaves the descriptor's position alone, so reading one answer does not disturb a later
  // read of it. A short read shrinks the result and a failed one gives an empty string.
  ssize_t n = ::pread(a.file.get(), out.data(), out.size(), static_cast<off_t>(a.offset));
  out.resize(n < 0 ? 0 : static_cast<size_t>(n));
  return out;
}

// Names are compared exactly, case included, and the first match wins. A missing header gives an
// empty string, the same as a header with an empty value.
std::string header(const host::AssetAnswer& a, const std::string& name) {
  for (const auto& [k, v] : a.headers)
    if (k == name) return v;
  return {};
}

// Packs the whole path into one URL segment behind a leading slash: "/ws/a b" becomes
// "/%2Fws%2Fa%20b".
std::string asset_url_path(const std::string& path) {
  std::string out = "/";
  // Unsigned, because a plain `char` may be negative for UTF-8 bytes and would then fail the `>=
  // 0x80` test.
  for (unsigned char c : path) {
    if (c == '/') {
      out += "%2F";
    } else if (c >= 0x80 || c == ' ') {
      // Room for the percent sign, two digits and the terminator.
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

TEST(WorkspaceHandover, ExecutableSuffixesAreRefusedWhateverTheirCase) {
  // The suffix is reported in lower case, the path exactly as given. Trailing dots, spaces and
  // no-break spaces do not hide a suffix: "a.EXE. . " is judged as "a.EXE" and gives ".exe". Only
  // the last suffix counts, so "a.js.md" passes, and a name that is nothing but a suffix is still
  // refused.
  struct Case {
    const char* path;
    const char* suffix;  // null: handed over
  } cases[] = {
      {"/x/setup.EXE", ".exe"},   {"/x/report.appref-ms", ".appref-ms"},
      {"/x/.exe", ".exe"},        {"/x/Tool.AppImage", ".appimage"},
      {"/x/start.sh", ".sh"},     {"/x/app.desktop", ".desktop"},
      {"/x/install.run", ".run"}, {"/x/a.JS", ".js"},
      {"/x/run.sh ", ".sh"},      {"/x/x.desktop.", ".desktop"},
      {"/x/a.EXE. . ", ".exe"},   {"/x/tool.sh\u00a0", ".sh"},
      {"/x/a.js.md", nullptr},    {"/x/notes", nullptr},
      {"/x/.", nullptr},          {"/x/movie.mp4", nullptr},
  };
  for (const auto& c : cases) {
    auto refused = workspace::refuse_executable_extension(c.path);
    if (!c.suffix) {
      EXPECT_FALSE(refused) << c.path;
    } else {
      // Stops here on an empty result, which the next line would dereference.
      ASSERT_TRUE(refused) << c.path;
      EXPECT_EQ(*refused, std::string("拒绝把可执行文件交给系统启动: ") + c.path + "（后缀 " + c.suffix + "）");
    }
  }
}

TEST(WorkspaceHandover, RevealAndOpenHandOverOnlyWhatCannotStartAProgram) {
  TempDir dir;
  write_file(dir / "doc.md", "d");
  write_file(dir / "tool", "#!/bin/sh\n");
  ::chmod((dir / "tool").c_str(), 0755);
  write_file(dir / "say \"hi\".md", "q");
  // U+0085 is a control character and U+00A0 is not, so the first name must be refused below and
  // the second handed over.
  write_file(dir / "a\u0085b.md", "c1");
  write_file(dir / "nb\u00a0sp.md", "nbsp");
  EntryApp app;

  // Both commands must give the same refusals in the same order, so the checks run once for each.
  for (const char* command : {"reveal_in_folder", "open_local_path"}) {
    SCOPED_TRACE(command);
    // The suffix is refused before the file is looked for.
    EXPECT_EQ(app.fail(command, {{"path", dir / "missing.bat"}}),
              "拒绝把可执行文件交给系统启动: " + (dir / "missing.bat") + "（后缀 .bat）");
    EXPECT_EQ(app.fail(command, {{"path", dir / "missing.md"}}), "文件不存在: " + (dir / "missing.md"));
    // The name has no suffix; the execute bits alone cause this refusal.
    EXPECT_EQ(app.fail(command, {{"path", dir / "tool"}}),
              "拒绝把可执行文件交给系统启动: " + (dir / "tool") + "（可执行权限）");
    EXPECT_EQ(app.fail(command, {{"path", "relative.md"}}), "拒绝授权非绝对路径: relative.md");
  }
  EXPECT_EQ(app.ok("reveal_in_folder", {{"path", dir / "doc.md"}}), nullptr);
  EXPECT_EQ(app.ok("reveal_in_folder", {{"path", dir.path() + "/"}}), nullptr);  // a folder is revealed too
  // The list holds exactly the two successes, so none of the refused calls reached the desktop.
  // The folder's trailing slash is passed on unchanged.
  EXPECT_EQ(app.desktop().revealed(), (std::vector<std::string>{dir / "doc.md", dir.path() + "/"}));

  EXPECT_EQ(app.ok("open_local_path", {{"path", dir / "doc.md"}}), nullptr);
  EXPECT_EQ(app.ok("open_local_path", {{"path", dir / "nb\u00a0sp.md"}}), nullptr);
  EXPECT_EQ(app.desktop().opened_paths, (std::vector<std::string>{dir / "doc.md", dir / "nb\u00a0sp.md"}));
  EXPECT_EQ(app.fail("open_local_path", {{"path", dir / "say \"hi\".md"}}),
            "路径里含引号，不能原样交给文件管理器: " + (dir / "say \"hi\".md"));
  EXPECT_EQ(app.fail("open_local_path", {{"path", dir / "a\u0085b.md"}}),
            "路径里含控制字符，不能原样交给文件管理器: " + (dir / "a\u0085b.md"));

  // Opening goes by what the file is, not by its name alone.
  write_file(dir / "install", "#!/bin/sh\n");
  write_file(dir / "tool.jar", std::string("PK\x03\x04", 4) + "META-INF/MANIFEST.MF");
  // The length is given because the contents start with a zero byte; without it the string would
  // end there and the file would be empty.
  write_file(dir / "blob", std::string("\0\x01\x02", 3));
  // Here the contents are what is refused: the answer names a script, not the execute permission
  // reported for `tool`.
  EXPECT_EQ(app.fail("open_local_path", {{"path", dir / "install"}}),
            "拒绝把可执行文件交给系统启动: " + (dir / "install") + "（脚本）");
  EXPECT_EQ(app.fail("open_local_path", {{"path", dir / "tool.jar"}}),
            "拒绝把安装包或压缩包交给系统打开: " + (dir / "tool.jar") + "（类型 application/java-archive）");
  EXPECT_EQ(
      app.fail("open_local_path", {{"path", dir / "blob"}}),
      "拒绝把不是文档、图片、音频或视频的文件交给系统打开: " + (dir / "blob") + "（类型 application/octet-stream）");
  // Still the two files opened earlier; no refused path was handed on.
  EXPECT_EQ(app.desktop().opened_paths.size(), 2u);

  // doc.md opened without trouble above, so this failure can only come from the desktop, whose
  // text is wrapped in the command's own message.
  app.desktop().fail_open = "no application";
  EXPECT_EQ(app.fail("open_local_path", {{"path", dir / "doc.md"}}), "启动 系统默认程序 失败: no application");
  app.desktop().fail_reveal = "no file manager";
  EXPECT_EQ(app.fail("reveal_in_folder", {{"path", dir / "doc.md"}}), "文件管理器没能打开这一扇: no file manager");
}

TEST(WorkspaceHandover, TheAssetSchemeServesGrantedFilesOnlyAndInRanges) {
  TempDir dir;
  write_file(dir / "ws/Photo.JPG", "0123456789");
  write_file(dir / "ws/notes.TXT", "t");
  write_file(dir / "ws/clip 片.mp4", std::string(100000, 'v'));
  // A folder with an image suffix gets past the check of the kind and must be stopped by the check
  // for a readable file.
  wstest::make_dirs(dir / "ws/folder.png");
  write_file(dir / "secret.png", "secret");
  EntryApp app;
  Json lease = app.open_workspace({dir / "ws"});
  // Uses `call` and not `ok` or `fail`, so one helper serves both outcomes; a refusal has its text
  // in `value`.
  auto grant = [&](const std::string& path, const Json& with) {
    return app.call("add_asset_file_scope", {{"lease", with}, {"path", path}});
  };

  Json stale = lease;
  stale["generation"] = lease["generation"].get<uint64_t>() + 1;
  EXPECT_EQ(grant(dir / "ws", stale).value, "[staleWorkspace]工作区已切换，当前操作凭据已过期");
  EXPECT_EQ(grant(dir / "ws", lease).value, "[outsideWorkspace]不能对工作区根本身做此操作：" + (dir / "ws"));
  EXPECT_EQ(grant(dir / "secret.png", lease).value, "[outsideWorkspace]路径不在当前工作区内：" + (dir / "secret.png"));
  EXPECT_EQ(grant(dir / "ws/notes.TXT", lease).value, "[unsupportedFile]不支持预览的文件：" + (dir / "ws/notes.TXT"));
  EXPECT_EQ(grant(dir / "ws/folder.png", lease).value, "[invalidPath]素材不是可读取的文件：" + (dir / "ws/folder.png"));

  // Held by reference because `serve` has to see grants that are made after this point.
  const host::AssetScope& scope = app.app().asset_scope();
  auto serve = [&](const std::string& path, std::optional<std::string> range = std::nullopt) {
    return host::serve_file_asset(scope, asset_url_path(path), range);
  };
  // Nothing is served before its grant.
  EXPECT_EQ(serve(dir / "ws/Photo.JPG").status, 403);
  EXPECT_EQ(serve(dir / "secret.png").status, 403);

  ASSERT_TRUE(grant(dir / "ws/Photo.JPG", lease).ok);
  auto whole = serve(dir / "ws/Photo.JPG");
  EXPECT_EQ(whole.status, 200);
  // The type is found although the suffix is in upper case.
  EXPECT_EQ(whole.mime, "image/jpeg");
  EXPECT_EQ(body_of(whole), "0123456789");
  EXPECT_EQ(header(whole, "Accept-Ranges"), "bytes");

  // Both ends are inclusive, so 2-5 is four bytes.
  auto part = serve(dir / "ws/Photo.JPG", "bytes=2-5");
  EXPECT_EQ(part.status, 206);
  EXPECT_EQ(header(part, "Content-Range"), "bytes 2-5/10");
  EXPECT_EQ(header(part, "Content-Length"), "4");
  EXPECT_EQ(body_of(part), "2345");
  // The last three of ten bytes start at offset 7, so this and the open range "7-" must give the
  // same body.
  EXPECT_EQ(body_of(serve(dir / "ws/Photo.JPG", "bytes=-3")), "789");
  EXPECT_EQ(body_of(serve(dir / "ws/Photo.JPG", "bytes=7-")), "789");
  // Offsets run from 0 to 9, so a range starting at 10 has nothing to send; the answer still
  // reports the size.
  auto beyond = serve(dir / "ws/Photo.JPG", "bytes=10-");
  EXPECT_EQ(beyond.status, 416);
  EXPECT_EQ(header(beyond, "Content-Range"), "bytes */10");

  ASSERT_TRUE(grant(dir / "ws/clip 片.mp4", lease).ok);
  // 100000 - 99990 leaves ten bytes. The space and the CJK character in the name also take the
  // path through the percent encoding.
  auto seek = serve(dir / "ws/clip 片.mp4", "bytes=99990-");
  EXPECT_EQ(seek.status, 206);
  EXPECT_EQ(seek.mime, "video/mp4");
  EXPECT_EQ(body_of(seek), std::string(10, 'v'));

  // A file replaced by a save is served as it is now; one replaced by a
  // link to a file elsewhere is not served at all.
  write_file(dir / "ws/new.JPG", "fresh");
  // No new grant follows the rename, so the earlier grant must hold for the path and not for the
  // particular file that was there.
  wstest::fs::rename(dir / "ws/new.JPG", dir / "ws/Photo.JPG");
  auto fresh = serve(dir / "ws/Photo.JPG");
  EXPECT_EQ(body_of(fresh), "fresh");
  // Needed first, since `symlink` fails when the name is already taken.
  wstest::fs::remove(dir / "ws/Photo.JPG");
  ::symlink((dir / "secret.png").c_str(), (dir / "ws/Photo.JPG").c_str());
  auto swapped = serve(dir / "ws/Photo.JPG");
  // 404 sets this apart from the 403 of a path that was not granted.
  EXPECT_EQ(swapped.status, 404);
  EXPECT_EQ(body_of(swapped).find("secret"), std::string::npos);
}

TEST(WorkspaceHandover, ByteRangesFollowTheHeader) {
  using K = host::ByteRange::Kind;
  // `first` and `length` matter only in the Partial rows; the zeros elsewhere are not checked. An
  // end past the file is cut back: 4-100 of 10 bytes gives 6 from offset 4, and a suffix of 40
  // gives all ten, still as Partial. Reversed, multiple, malformed or non-byte ranges count as
  // Whole, as if no range had been asked for. An empty file cannot satisfy even "0-".
  struct Case {
    const char* header;
    uint64_t size;
    K kind;
    uint64_t first, length;
  } cases[] = {
      {"bytes=0-0", 10, K::Partial, 0, 1},      {"bytes=0-", 10, K::Partial, 0, 10},
      {"bytes=4-100", 10, K::Partial, 4, 6},    {"bytes=-4", 10, K::Partial, 6, 4},
      {"bytes=-40", 10, K::Partial, 0, 10},     {"BYTES = 1-2", 10, K::Whole, 0, 0},
      {"Bytes=1-2", 10, K::Partial, 1, 2},      {"bytes=10-", 10, K::Unsatisfiable, 0, 0},
      {"bytes=-0", 10, K::Unsatisfiable, 0, 0}, {"bytes=0-", 0, K::Unsatisfiable, 0, 0},
      {"bytes=5-2", 10, K::Whole, 0, 0},        {"bytes=0-1,4-5", 10, K::Whole, 0, 0},
      {"items=0-1", 10, K::Whole, 0, 0},        {"bytes=x-1", 10, K::Whole, 0, 0},
  };
  for (const auto& c : cases) {
    auto r = host::parse_byte_range(c.header, c.size);
    EXPECT_EQ(r.kind, c.kind) << c.header;
    if (c.kind == K::Partial) {
      EXPECT_EQ(r.first, c.first) << c.header;
      EXPECT_EQ(r.length, c.length) << c.header;
    }
  }
}

}  // namespace
