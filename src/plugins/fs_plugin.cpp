#include "plugins/fs_plugin.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>

#include "access/fs_scope.h"
#include "base/atomic_write.h"
#include "base/path_flavour.h"
#include "base/utf8.h"
#include "bridge/decode.h"
#include "plugins/plugin_table.h"

namespace plugins {

namespace {

using bridge::Answer;

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

constexpr const char* kNoScope = "the file-access scope is not registered";

std::string forbidden(const std::string& path) { return "forbidden path: " + path; }

bool admitted(const FsScope& scope, const std::string& path) {
  // A NUL would cut the name short on its way to the system; relative
  // names would depend on the working folder.
  if (path.empty() || path[0] != '/' || path_flavour::has_control_character(path)) return false;
  return scope.is_allowed(path);
}

// The path argument `key`, once the scope admits it.
Result<std::string> scoped_path(const FsScope& scope, const host::Invocation& call, std::string_view key) {
  auto path = bridge::text_arg(call, key);
  if (!path) return err(path.error());
  if (!admitted(scope, *path)) return err(forbidden(*path));
  return path;
}

// What an open descriptor really is, by the kernel's account.
Result<std::string> descriptor_path(int fd) {
  std::string link = "/proc/self/fd/" + std::to_string(fd);
  char buf[PATH_MAX + 1];
  ssize_t n = readlink(link.c_str(), buf, PATH_MAX);
  if (n < 0) return err(base::io_error("cannot tell which file was opened for", link, errno));
  return std::string(buf, static_cast<size_t>(n));
}

// Opens for reading and checks that what was opened still lies in the scope.
Result<Fd> open_checked(const FsScope& scope, const std::string& path, int flags) {
  Fd fd(open(path.c_str(), flags | O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return err(base::io_error("cannot open", path, errno));
  auto real = descriptor_path(fd.get());
  if (!real) return err(real.error());
  if (!scope.is_allowed(*real)) return err(forbidden(path));
  return fd;
}

Result<std::string> read_all(const FsScope& scope, const std::string& path) {
  auto fd = open_checked(scope, path, 0);
  if (!fd) return err(fd.error());
  struct stat st {};
  if (fstat(fd->get(), &st) == 0 && S_ISDIR(st.st_mode)) return err(base::io_error("cannot read", path, EISDIR));
  std::string data;
  char buf[64 * 1024];
  for (;;) {
    ssize_t n = read(fd->get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return err(base::io_error("cannot read", path, errno));
    }
    if (n == 0) return data;
    data.append(buf, static_cast<size_t>(n));
  }
}

// The file a write lands in: the path itself, or the file a symbolic link at
// the path leads to (the link stays a link). That file must be in the scope
// as well.
Result<std::string> write_target(const FsScope& scope, const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return err(base::io_error("cannot resolve", path, errno));
  std::string target(real);
  std::free(real);
  if (!scope.is_allowed(target)) return err(forbidden(path));
  return target;
}

Result<uint8_t> read_byte(const Json& v) {
  if (v.is_number_unsigned()) {
    if (v.get<uint64_t>() > 255) return err(bridge::invalid_value(v, "u8"));
    return static_cast<uint8_t>(v.get<uint64_t>());
  }
  if (v.is_number_integer()) {
    int64_t n = v.get<int64_t>();
    if (n < 0 || n > 255) return err(bridge::invalid_value(v, "u8"));
    return static_cast<uint8_t>(n);
  }
  return err(bridge::invalid_type(v, "u8"));
}

Result<std::vector<uint8_t>> read_bytes(const Json& v) { return bridge::read_list<uint8_t>(v, read_byte); }

Result<uint32_t> read_mode(const Json& v) {
  auto n = bridge::read_u64(v);
  if (!n) return err(n.error());
  if (*n > 07777) return err(bridge::invalid_value(v, "u32 file mode"));
  return static_cast<uint32_t>(*n);
}

struct WriteOptions {
  std::optional<bool> append, create, createNew;
  std::optional<uint32_t> mode;
};

Result<WriteOptions> read_write_options(const Json& v) {
  static const std::vector<bridge::Field<WriteOptions>> fields = {
      bridge::opt_field<WriteOptions, bool>("append", &WriteOptions::append, bridge::read_bool),
      bridge::opt_field<WriteOptions, bool>("create", &WriteOptions::create, bridge::read_bool),
      bridge::opt_field<WriteOptions, bool>("createNew", &WriteOptions::createNew, bridge::read_bool),
      bridge::opt_field<WriteOptions, uint32_t>("mode", &WriteOptions::mode, read_mode),
  };
  return bridge::read_record<WriteOptions>(v, "WriteFileOptions", fields, false);
}

struct TreeOptions {
  std::optional<bool> recursive;
  std::optional<uint32_t> mode;
};

Result<TreeOptions> read_tree_options(const Json& v) {
  static const std::vector<bridge::Field<TreeOptions>> fields = {
      bridge::opt_field<TreeOptions, bool>("recursive", &TreeOptions::recursive, bridge::read_bool),
      bridge::opt_field<TreeOptions, uint32_t>("mode", &TreeOptions::mode, read_mode),
  };
  return bridge::read_record<TreeOptions>(v, "FsOptions", fields, false);
}

Answer write_contents(const FsScope& scope, const std::string& path, std::string_view data,
                      const WriteOptions& options) {
  auto target = write_target(scope, path);
  if (!target) return err(target.error());
  std::string contents;
  if (options.append.value_or(false)) {
    struct stat st {};
    if (stat(target->c_str(), &st) == 0) {
      auto old = read_all(scope, *target);
      if (!old) return err(old.error());
      contents = std::move(*old);
    }
  }
  contents.append(data);
  base::AtomicWriteOptions atomic;
  atomic.create = options.create.value_or(true);
  atomic.create_new = options.createNew.value_or(false);
  if (options.mode) atomic.mode = *options.mode;
  auto r = base::write_file_atomic(
      *target, [&](int fd) { return base::write_all(fd, contents.data(), contents.size()); }, atomic);
  if (!r) return err(r.error());
  return Json(nullptr);
}

std::optional<double> millis(const struct timespec& t) {
  if (t.tv_sec == 0 && t.tv_nsec == 0) return std::nullopt;
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec / 1000000);
}

Json optional_number(std::optional<double> v) { return v ? Json(*v) : Json(nullptr); }

// Every entry a recursive removal would delete must be in the scope: a
// folder admitted only as a direct entry of a granted folder does not bring
// its contents along.
Status<> check_tree(const FsScope& scope, const std::string& root, const std::string& shown) {
  std::error_code ec;
  std::filesystem::recursive_directory_iterator it(root, std::filesystem::directory_options::none, ec), end;
  if (ec) return err(base::io_error("cannot list", shown, ec.value()));
  for (; it != end; it.increment(ec)) {
    if (ec) return err(base::io_error("cannot list", shown, ec.value()));
    if (!scope.is_allowed(it->path().string())) return err(forbidden(shown));
  }
  return ok();
}

// ---- commands ----

Result<std::string> read_file(const FsScope& scope, const host::Invocation& call) {
  auto path = scoped_path(scope, call, "path");
  if (!path) return err(path.error());
  return read_all(scope, *path);
}

Answer write_file(const FsScope& scope, const host::Invocation& call, bool text) {
  auto path = scoped_path(scope, call, "path");
  if (!path) return err(path.error());
  std::string contents;
  if (text) {
    auto data = bridge::text_arg(call, "data");
    if (!data) return err(data.error());
    contents = std::move(*data);
  } else {
    auto data = bridge::arg<std::vector<uint8_t>>(call, "data", read_bytes);
    if (!data) return err(data.error());
    contents.assign(data->begin(), data->end());
  }
  auto options = bridge::opt_arg<WriteOptions>(call, "options", read_write_options);
  if (!options) return err(options.error());
  return write_contents(scope, *path, contents, options->value_or(WriteOptions{}));
}

Answer exists(const FsScope& scope, const host::Invocation& call) {
  auto path = scoped_path(scope, call, "path");
  if (!path) return err(path.error());
  struct stat st {};
  if (stat(path->c_str(), &st) == 0) return Json(true);
  if (errno == ENOENT || errno == ENOTDIR) return Json(false);
  return err(base::io_error("cannot check", *path, errno));
}

Answer make_dir(const FsScope& scope, const host::Invocation& call) {
  auto path = scoped_path(scope, call, "path");
  if (!path) return err(path.error());
  auto options = bridge::opt_arg<TreeOptions>(call, "options", read_tree_options);
  if (!options) return err(options.error());
  TreeOptions o = options->value_or(TreeOptions{});
  mode_t mode = o.mode.value_or(0777);
  if (!o.recursive.value_or(false)) {
    if (mkdir(path->c_str(), mode) != 0) return err(base::io_error("cannot create folder", *path, errno));
    return Json(nullptr);
  }
  std::error_code ec;
  std::filesystem::create_directories(*path, ec);
  if (ec) return err(base::io_error("cannot create folder", *path, ec.value()));
  return Json(nullptr);
}

Answer remove_path(const FsScope& scope, const host::Invocation& call) {
  auto path = scoped_path(scope, call, "path");
  if (!path) return err(path.error());
  auto options = bridge::opt_arg<TreeOptions>(call, "options", read_tree_options);
  if (!options) return err(options.error());
  bool recursive = options->value_or(TreeOptions{}).recursive.value_or(false);
  struct stat st {};
  if (lstat(path->c_str(), &st) != 0) return err(base::io_error("cannot remove", *path, errno));
  if (!S_ISDIR(st.st_mode)) {
    if (unlink(path->c_str()) != 0) return err(base::io_error("cannot remove", *path, errno));
    return Json(nullptr);
  }
  if (!recursive) {
    if (rmdir(path->c_str()) != 0) return err(base::io_error("cannot remove", *path, errno));
    return Json(nullptr);
  }
  if (auto r = check_tree(scope, *path, *path); !r) return err(r.error());
  std::error_code ec;
  std::filesystem::remove_all(*path, ec);
  if (ec) return err(base::io_error("cannot remove", *path, ec.value()));
  return Json(nullptr);
}

Answer rename_path(const FsScope& scope, const host::Invocation& call) {
  auto from = scoped_path(scope, call, "oldPath");
  if (!from) return err(from.error());
  auto to = scoped_path(scope, call, "newPath");
  if (!to) return err(to.error());
  if (rename(from->c_str(), to->c_str()) != 0) return err(base::io_error("cannot rename", *from, errno));
  return Json(nullptr);
}

Answer copy_file(const FsScope& scope, const host::Invocation& call) {
  auto from = scoped_path(scope, call, "fromPath");
  if (!from) return err(from.error());
  auto to = scoped_path(scope, call, "toPath");
  if (!to) return err(to.error());
  auto source = open_checked(scope, *from, 0);
  if (!source) return err(source.error());
  struct stat st {};
  if (fstat(source->get(), &st) != 0) return err(base::io_error("cannot copy", *from, errno));
  if (!S_ISREG(st.st_mode)) return err("cannot copy " + *from + ": not a regular file");
  auto target = write_target(scope, *to);
  if (!target) return err(target.error());
  base::AtomicWriteOptions atomic;
  atomic.mode = st.st_mode & 07777;
  auto r = base::write_file_atomic(
      *target, [&](int fd) { return base::copy_fd(source->get(), fd); }, atomic);
  if (!r) return err(r.error());
  return Json(nullptr);
}

Answer read_dir(const FsScope& scope, const host::Invocation& call) {
  auto path = scoped_path(scope, call, "path");
  if (!path) return err(path.error());
  auto fd = open_checked(scope, *path, O_DIRECTORY);
  if (!fd) return err(fd.error());
  DIR* dir = fdopendir(fd->get());
  if (dir == nullptr) return err(base::io_error("cannot list", *path, errno));
  int dfd = fd->release();
  Json entries = Json::array();
  errno = 0;
  while (struct dirent* e = readdir(dir)) {
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    unsigned char type = e->d_type;
    if (type == DT_UNKNOWN) {
      struct stat st {};
      if (fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
      }
    }
    entries.push_back(Json{{"name", base::lossy_utf8(name)},
                           {"isDirectory", type == DT_DIR},
                           {"isFile", type == DT_REG},
                           {"isSymlink", type == DT_LNK}});
  }
  int read_error = errno;
  closedir(dir);
  if (read_error != 0) return err(base::io_error("cannot list", *path, read_error));
  return entries;
}

Answer stat_path(const FsScope& scope, const host::Invocation& call) {
  auto path = scoped_path(scope, call, "path");
  if (!path) return err(path.error());
  struct stat st {};
  if (stat(path->c_str(), &st) != 0) return err(base::io_error("cannot read the metadata of", *path, errno));
  return Json{{"isFile", S_ISREG(st.st_mode)},
              {"isDirectory", S_ISDIR(st.st_mode)},
              {"isSymlink", false},
              {"size", static_cast<uint64_t>(st.st_size)},
              {"mtime", optional_number(millis(st.st_mtim))},
              {"atime", optional_number(millis(st.st_atim))},
              {"birthtime", nullptr},
              {"readonly", (st.st_mode & 0222) == 0},
              {"dev", static_cast<uint64_t>(st.st_dev)},
              {"ino", static_cast<uint64_t>(st.st_ino)},
              {"mode", static_cast<uint64_t>(st.st_mode)},
              {"nlink", static_cast<uint64_t>(st.st_nlink)},
              {"uid", static_cast<uint64_t>(st.st_uid)},
              {"gid", static_cast<uint64_t>(st.st_gid)}};
}

}  // namespace

host::Plugin make_fs_plugin() {
  using Fn = Answer (*)(const FsScope&, const host::Invocation&);
  auto task = [](std::string name, Fn fn) {
    return bridge::task_command(std::move(name), [fn](host::App& app, host::Invocation& call) {
      const FsScope* scope = app.state<FsScope>();
      if (scope == nullptr) return call.responder->reject(kNoScope);
      bridge::respond(call, fn(*scope, call));
    });
  };
  auto read_task = [](std::string name, bool text) {
    return bridge::task_command(std::move(name), [text](host::App& app, host::Invocation& call) {
      const FsScope* scope = app.state<FsScope>();
      if (scope == nullptr) return call.responder->reject(kNoScope);
      auto data = read_file(*scope, call);
      if (!data) {
        call.responder->reject(data.error());
      } else if (!text) {
        call.responder->resolve_bytes(std::vector<uint8_t>(data->begin(), data->end()));
      } else if (!base::is_valid_utf8(*data)) {
        call.responder->reject("file is not valid UTF-8: " + call.payload.value("path", std::string()));
      } else {
        call.responder->resolve(std::move(*data));
      }
    });
  };
  return make_table_plugin(
      "fs",
      {
          read_task("read_file", false),
          read_task("read_text_file", true),
          task("write_file", [](const FsScope& s, const host::Invocation& c) { return write_file(s, c, false); }),
          task("write_text_file", [](const FsScope& s, const host::Invocation& c) { return write_file(s, c, true); }),
          task("exists", exists),
          task("mkdir", make_dir),
          task("remove", remove_path),
          task("rename", rename_path),
          task("copy_file", copy_file),
          task("read_dir", read_dir),
          task("stat", stat_path),
      });
}

}  // namespace plugins
