/*
 * Takes a self-update from the listing to the replaced program file. read_updater_config fills the
 * endpoint and key into UpdaterOptions, check_for_update turns the server's answer into an
 * UpdateManifest, download_update fetches that package and answers its bytes once they verify, and
 * install_update writes them over the executable. No state is kept between these calls: the caller
 * carries the options, manifest and bytes from one to the next. install_update does no checking of
 * its own, so it must be given what download_update answered. Version comparison is used twice, on
 * the unsigned listing and again on the signed comment.
 */
#include "shell/updater.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "base/atomic_write.h"
#include "base/os_error.h"
#include "shell/updater_http.h"
#include "shell/updater_signature.h"

namespace updates {

namespace {

// A parsed version; an empty `pre` means a full release, which compare_pre ranks above any
// pre-release of the same numbers.
struct Version {
  uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre;
};

// Reads a whole string as an unsigned decimal. Empty text, signs, a leading zero ("01"), trailing
// characters and values beyond 64 bits all answer false, while "0" itself is read.
bool read_number(std::string_view text, uint64_t& out) {
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// Empty pieces are kept, so "1.0." gives "1", "0" and "", and empty text gives one empty piece.
// parse_version relies on this to notice stray dots.
std::vector<std::string> split(std::string_view text, char by) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at = text.find(by); at != std::string_view::npos; at = text.find(by, start)) {
    parts.emplace_back(text.substr(start, at - start));
    start = at + 1;
  }
  parts.emplace_back(text.substr(start));
  return parts;
}

// "x.y.z", an optional "-pre.release" and "+build"; a leading "v" is read.
std::optional<Version> parse_version(std::string_view text) {
  if (!text.empty() && text[0] == 'v') text.remove_prefix(1);
  // Build metadata is cut before the dash is looked for; otherwise the dash in "1.0.0+a-b" would
  // be taken for the start of a pre-release.
  text = text.substr(0, text.find('+'));
  Version v;
  auto dash = text.find('-');
  if (dash != std::string_view::npos) {
    v.pre = split(text.substr(dash + 1), '.');
    // Refuses "1.0.0-" and "1.0.0-rc..1", whose identifier lists hold an empty piece.
    for (const auto& id : v.pre)
      if (id.empty()) return std::nullopt;
    text = text.substr(0, dash);
  }
  auto core = split(text, '.');
  if (core.size() != 3 || !read_number(core[0], v.major) || !read_number(core[1], v.minor) ||
      !read_number(core[2], v.patch))
    return std::nullopt;
  return v;
}

// Pre-release precedence: numeric identifiers by value and below textual
// ones, a longer list above its own prefix.
int compare_pre(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  // A missing list wins here, the reverse of the longer-list rule below: 1.0.6 ranks above
  // 1.0.6-rc.1.
  if (a.empty() || b.empty()) return a.empty() == b.empty() ? 0 : (a.empty() ? 1 : -1);
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    uint64_t x = 0, y = 0;
    // Whether an identifier is numeric is decided by read_number, so "rc.2" sorts below "rc.10" by
    // value, while "01" is compared as text.
    bool nx = read_number(a[i], x), ny = read_number(b[i], y);
    if (nx && ny && x != y) return x < y ? -1 : 1;
    if (nx != ny) return nx ? -1 : 1;
    if (!nx && a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  // All shared identifiers were equal, so length decides: "rc" sorts below "rc.1".
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The search resumes behind the inserted text, so a replacement that contains `from` is not
// expanded again. `from` must not be empty, or the loop would not end.
void replace_all(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// A missing key and a null are treated alike: an error when required, otherwise empty text. A
// value of another type is an error even for an optional field.
Result<std::string> text_field(const Json& manifest, const char* key, bool required) {
  auto it = manifest.find(key);
  if (it == manifest.end() || it->is_null()) {
    if (required) return err(std::string("更新清单缺少字段 ") + key);
    return std::string();
  }
  if (!it->is_string()) return err(std::string("更新清单的字段 ") + key + " 不是文本");
  return it->get<std::string>();
}

// "/opt/x/app" gives "/opt/x", "/app" gives "/", and a bare "app" gives ".", so the result can be
// handed to access() in each case.
std::string folder_of(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A path ending in a slash gives an empty name, which check_signed_release can never match,
// because it refuses an empty signed file name.
std::string name_of(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

Status<> write_package(const std::string& path, const std::vector<uint8_t>& package, base::AtomicWriteOptions options) {
  return base::write_file_atomic(
      path, [&](int fd) { return base::write_all(fd, package.data(), package.size()); }, options);
}

// Puts the verified package into the offer folder under a name of its own;
// nothing there is replaced.
std::string offer_package(const UpdaterOptions& options, const std::vector<uint8_t>& package,
                          const std::string& version) {
  if (options.offer_folder.empty()) return {};
  const std::string stem = options.offer_folder + "/" + name_of(options.executable) + "-" + version;
  base::AtomicWriteOptions fresh;
  fresh.create_new = true;
  fresh.mode = 0755;
  // Tries the plain name, then the suffixes -2 to -20. Any write failure moves on to the next
  // name, not just a name already taken; when all fail, the empty result tells install_update's
  // caller that nothing was offered.
  for (int n = 1; n <= 20; ++n) {
    std::string path = n == 1 ? stem : stem + "-" + std::to_string(n);
    if (write_package(path, package, fresh)) return path;
  }
  return {};
}

// The listing is not signed: any old package, correctly signed, could be
// listed under a higher number. The signed trusted comment names the
// version and the file the release was made as; both must be what the
// listing offers, and the version must be above the running one.
Status<> check_signed_release(const std::string& comment, const UpdateManifest& manifest, const std::string& url_path,
                              const std::string& current_version) {
  auto version = trusted_field(comment, "version");
  if (!version) return err("安装包的签名没有注明版本号，不能确认它是哪个版本");
  // Compared as text, not as versions: a signed "v1.0.6" does not match a listed "1.0.6", although
  // parse_version reads both the same.
  if (*version != manifest.version)
    return err("安装包签名所注的版本 " + *version + " 与更新清单的 " + manifest.version + " 不符");
  // check_for_update has compared the listed number already, but download_update can be called
  // with any manifest, so the signed number is held against the running version here as well.
  if (!is_newer_version(*version, current_version))
    return err("拒绝安装不高于当前版本 " + current_version + " 的安装包：" + *version);
  auto file = trusted_field(comment, "file");
  const std::string listed = name_of(url_path);
  if (!file || file->empty() || *file != listed)
    return err("安装包签名所注的文件名 " + file.value_or("") + " 与下载地址的 " + listed + " 不符");
  return ok();
}

}  // namespace

// Both values are stored only after every check has passed, so a failure leaves `options` as it
// was. Each contains() test must stay ahead of the lookup of the same key, since the Json here is
// const and a lookup cannot add what is missing.
Status<> read_updater_config(const Json& plugin_config, UpdaterOptions& options) {
  if (!plugin_config.is_object() || !plugin_config.contains("updater")) return err("配置文件缺少 updater 插件段");
  const Json& updater = plugin_config["updater"];
  if (!updater.is_object() || !updater.contains("endpoints") || !updater["endpoints"].is_array() ||
      updater["endpoints"].empty() || !updater["endpoints"][0].is_string())
    return err("updater 的 endpoints 列表为空");
  if (!updater.contains("pubkey") || !updater["pubkey"].is_string()) return err("updater 缺少公钥");
  options.endpoint_template = updater["endpoints"][0].get<std::string>();
  options.pubkey = updater["pubkey"].get<std::string>();
  return ok();
}

// Equal versions and unreadable text on either side answer false. A build whose own version does
// not parse is therefore never offered an update.
bool is_newer_version(const std::string& candidate, const std::string& current) {
  auto a = parse_version(candidate), b = parse_version(current);
  if (!a || !b) return false;
  if (a->major != b->major) return a->major > b->major;
  if (a->minor != b->minor) return a->minor > b->minor;
  if (a->patch != b->patch) return a->patch > b->patch;
  return compare_pre(a->pre, b->pre) > 0;
}

// Three outcomes: an error when the check itself failed, an empty optional when there is nothing
// to install, and a manifest whose version is newer and whose package address may be fetched.
Result<std::optional<UpdateManifest>> check_for_update(const UpdaterOptions& options) {
  std::string url = options.endpoint_template;
  replace_all(url, "{{target}}", options.platform.target);
  replace_all(url, "{{arch}}", options.platform.arch);
  replace_all(url, "{{current_version}}", options.current_version);
  auto parts = parse_url(url);
  if (!parts) return err("更新端点不是合法 URL：" + parts.error());
  // Checked after the placeholders are filled in, because only then is the address the one that
  // will be requested.
  if (!is_fetchable(*parts)) return err("更新端点必须使用 https");

  HttpRequest request;
  request.url = url;
  request.headers = {"Accept: application/json"};
  request.timeout = options.check_timeout;
  request.max_body = options.max_manifest_bytes;
  auto response = http_request(request);
  if (!response) return err("检查更新失败：" + response.error());
  if (response->status == 204) return std::optional<UpdateManifest>();
  if (response->status != 200) return err("检查更新失败：HTTP " + std::to_string(response->status));

  // Parsing runs with exceptions switched off; malformed text comes back as a discarded value,
  // which the next line turns into an error.
  Json manifest = Json::parse(response->body.begin(), response->body.end(), nullptr, false);
  if (manifest.is_discarded() || !manifest.is_object()) return err("更新清单不是 JSON 对象");
  UpdateManifest m;
  // Each row pairs a key with the member it fills and whether it must be present, so a new
  // manifest field needs just one more row.
  for (auto [key, into, required] : {std::tuple{"version", &m.version, true}, std::tuple{"url", &m.url, true},
                                     std::tuple{"signature", &m.signature, true}, std::tuple{"notes", &m.notes, false},
                                     std::tuple{"date", &m.date, false}}) {
    auto value = text_field(manifest, key, required);
    if (!value) return err(value.error());
    *into = std::move(*value);
  }
  // Must come before the comparison: is_newer_version answers false for unreadable text, and a
  // broken listing would then look like "up to date".
  if (!parse_version(m.version)) return err("更新清单的版本号不合法：" + m.version);
  if (!is_newer_version(m.version, options.current_version)) return std::optional<UpdateManifest>();
  auto package = parse_url(m.url);
  if (!package || !is_fetchable(*package)) return err("安装包地址必须使用 https");
  return std::optional<UpdateManifest>(std::move(m));
}

Result<std::vector<uint8_t>> download_update(const UpdaterOptions& options, const UpdateManifest& manifest,
                                             const DownloadProgress& progress) {
  // The key is parsed before the transfer, so an unusable key is reported without fetching a
  // package of up to max_package_bytes.
  auto key = parse_public_key(options.pubkey);
  if (!key) return err("内置公钥不合法：" + key.error());
  auto parts = parse_url(manifest.url);
  if (!parts || !is_fetchable(*parts)) return err("安装包地址必须使用 https");

  HttpRequest request;
  request.url = manifest.url;
  request.timeout = options.download_timeout;
  request.max_body = options.max_package_bytes;
  request.on_chunk = progress;
  auto response = http_request(request);
  if (!response) return err("下载更新失败：" + response.error());
  if (response->status != 200) return err("下载更新失败：HTTP " + std::to_string(response->status));
  // Nothing unverified is ever kept, so nothing unverified can be installed.
  auto comment = verify_signature(*key, manifest.signature, response->body);
  if (!comment) return err(comment.error());
  // parts->path leaves out the query, so ".../ravlomd-1.0.6?x=1" is still compared as
  // "ravlomd-1.0.6".
  if (auto signed_for = check_signed_release(*comment, manifest, parts->path, options.current_version); !signed_for)
    return err(signed_for.error());
  // The body is a member of `response`, not a local, so without the move the whole package would
  // be copied.
  return std::move(response->body);
}

Result<Ok, InstallRefusal> install_update(const UpdaterOptions& options, const std::vector<uint8_t>& package,
                                          const std::string& version) {
  const std::string folder = folder_of(options.executable);
  // The folder is tested rather than the program file, because the new file is made beside the old
  // one and renamed over it, which needs write access to the folder.
  if (::access(folder.c_str(), W_OK) != 0) {
    InstallRefusal refusal;
    refusal.kind = InstallRefusal::Kind::NotWritable;
    refusal.folder = folder;
    refusal.message = "程序所在的文件夹 " + folder + " 不可写（" + base::os_error_text(errno) + "），无法就地更新";
    refusal.offered_path = offer_package(options, package, version);
    return err(std::move(refusal));
  }
  // The program file keeps its permission bits; a crash leaves either the
  // old file or the new one, never a mix.
  base::AtomicWriteOptions replace;
  replace.create = false;
  // A failure here keeps the default kind Failed and leaves folder and offered_path empty; the
  // package is offered elsewhere only in the NotWritable case above.
  if (auto written = write_package(options.executable, package, replace); !written) {
    InstallRefusal refusal;
    refusal.message = "安装更新失败：" + written.error();
    return err(std::move(refusal));
  }
  return ok();
}

}  // namespace updates
