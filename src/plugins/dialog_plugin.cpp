/*
 * Turns page calls into native dialogs and answers each call from the dialog's callback, through
 * the call's responder. Open and save share one path: the options are decoded into a Pick, the
 * desktop shows the dialog, names that are not UTF-8 are dropped, what was chosen is added to the
 * FsScope, and only then is it sent to the page. The message dialog decodes its own arguments and
 * answers a boolean. The page script routes the page's alert and confirm through that same message
 * command.
 */
#include "plugins/dialog_plugin.h"

#include <cstdio>

#include "access/fs_scope.h"
#include "base/log.h"
#include "base/utf8.h"
#include "bridge/decode.h"
#include "documents/save_choices.h"
#include "plugins/plugin_table.h"

namespace plugins {

namespace {

// The host object is looked up at each call, not when the script runs, so the script does not need
// it to exist yet; while it is absent, show answers false. A failed invoke is logged and also
// counts as false, so a confirm that could not be shown reads as declined. Callers must await
// confirm, since a promise itself is truthy.
constexpr const char* kPageScript = R"JS((() => {
  const host = () => window.__RAVLO_HOST__;
  const text = (v) => (v === undefined ? "" : String(v));
  const show = (message, buttons) => {
    const h = host();
    if (!h) return Promise.resolve(false);
    return h.invoke("plugin:dialog|message", { message: text(message), kind: "info", buttons }).then(
      (answer) => answer === true,
      (e) => {
        console.error("[dialog] 消息对话框失败:", e);
        return false;
      },
    );
  };
  // A native dialog cannot block the page's script: alert returns at once
  // and confirm answers a promise.
  window.alert = (message) => {
    void show(message, "Ok");
  };
  window.confirm = (message) => show(message, "OkCancel");
})();
)JS";

struct Filter {
  std::string name;
  std::vector<std::string> extensions;
};

// The options as the page sent them, where an empty optional means the key was left out;
// dialog_options puts the defaults in.
struct PickOptions {
  std::optional<std::string> title, defaultPath;
  std::optional<std::vector<Filter>> filters;
  std::optional<bool> directory, multiple, recursive;
};

// The field table is static, built on the first call and reused by later ones. read_pick_options
// runs this reader on each element of `filters`.
Result<Filter> read_filter(const Json& v) {
  static const std::vector<bridge::Field<Filter>> fields = {
      bridge::field<Filter, std::string>("name", &Filter::name, bridge::read_text),
      bridge::field<Filter, std::vector<std::string>>("extensions", &Filter::extensions, bridge::read_text_list),
  };
  return bridge::read_record<Filter>(v, "DialogFilter", fields, true);
}

Result<PickOptions> read_pick_options(const Json& v) {
  static const std::vector<bridge::Field<PickOptions>> fields = {
      bridge::opt_field<PickOptions, std::string>("title", &PickOptions::title, bridge::read_text),
      bridge::opt_field<PickOptions, std::string>("defaultPath", &PickOptions::defaultPath, bridge::read_text),
      bridge::opt_field<PickOptions, std::vector<Filter>>(
          "filters", &PickOptions::filters, [](const Json& j) { return bridge::read_list<Filter>(j, read_filter); }),
      bridge::opt_field<PickOptions, bool>("directory", &PickOptions::directory, bridge::read_bool),
      bridge::opt_field<PickOptions, bool>("multiple", &PickOptions::multiple, bridge::read_bool),
      bridge::opt_field<PickOptions, bool>("recursive", &PickOptions::recursive, bridge::read_bool),
  };
  return bridge::read_record<PickOptions>(v, "DialogOptions", fields, false);
}

// `recursive` stays outside the dialog's own options because it plays no part in showing the
// dialog: it matters afterwards, when widen adds a picked folder.
struct Pick {
  host::FileDialogOptions dialog;
  bool recursive = false;
};

// Missing options count as an empty PickOptions: no title, no filters, and false for directory,
// multiple and recursive. Only open_dialog makes use of `recursive`.
Result<Pick> dialog_options(const host::Invocation& call) {
  auto options = bridge::opt_arg<PickOptions>(call, "options", read_pick_options);
  if (!options) return err(options.error());
  PickOptions o = options->value_or(PickOptions{});
  Pick pick;
  pick.recursive = o.recursive.value_or(false);
  host::FileDialogOptions& d = pick.dialog;
  d.title = o.title.value_or("");
  d.default_path = o.defaultPath;
  for (auto& f : o.filters.value_or(std::vector<Filter>{})) d.filters.push_back({f.name, f.extensions});
  d.directory = o.directory.value_or(false);
  d.multiple = o.multiple.value_or(false);
  d.parent_label = call.window_label;
  return pick;
}

// A picked name that is not UTF-8 cannot travel to the page as text.
std::vector<std::string> usable(std::vector<std::string> paths) {
  // Each bad name is dropped on its own and the order is kept: three picks with one bad name leave
  // two.
  std::vector<std::string> out;
  for (auto& p : paths) {
    if (base::is_valid_utf8(p)) {
      out.push_back(std::move(p));
    } else {
      base::log_line("dialog", "所选路径不是有效的 UTF-8，已忽略");
    }
  }
  return out;
}

// A missing scope or a refusal by it is logged and not reported to the caller, so the page still
// receives the path.
void widen(host::App& app, const std::string& path, bool directory, bool recursive) {
  FsScope* scope_ptr = app.state<FsScope>();
  if (scope_ptr == nullptr) {
    base::log_line("dialog", "文件访问范围未注册，所选路径无法加入");
    return;
  }
  FsScope& scope = *scope_ptr;
  auto r = directory ? scope.allow_directory(path, recursive) : scope.allow_file(path);
  if (!r) base::log_line("dialog", "无法把所选路径加入访问范围: " + r.error());
}

void open_dialog(host::App& app, host::Invocation& call) {
  auto options = dialog_options(call);
  if (!options) {
    call.responder->reject(options.error());
    return;
  }
  // Copied out because `options` ends with this function, while the callback may run after it has
  // returned. `app` is captured by reference and must outlive the dialog.
  bool multiple = options->dialog.multiple, directory = options->dialog.directory, recursive = options->recursive;
  auto responder = call.responder;
  app.desktop().open_dialog(options->dialog,
                            [&app, responder, multiple, directory, recursive](std::vector<std::string> picked) {
                              picked = usable(std::move(picked));
                              // A cancelled dialog and one whose picks were all dropped look the
                              // same to the page: null.
                              if (picked.empty()) {
                                responder->resolve(nullptr);
                                return;
                              }
                              // The scope is widened before the answer, as the page may use a path
                              // the moment it receives it.
                              for (const auto& p : picked) widen(app, p, directory, recursive);
                              // The shape follows the request and not the count: a single pick
                              // with `multiple` is still a list of one.
                              if (multiple) {
                                responder->resolve(Json(picked));
                              } else {
                                responder->resolve(Json(picked.front()));
                              }
                            });
}

void save_dialog(host::App& app, host::Invocation& call) {
  auto options = dialog_options(call);
  if (!options) {
    call.responder->reject(options.error());
    return;
  }
  auto responder = call.responder;
  app.desktop().save_dialog(options->dialog, [&app, responder](std::optional<std::string> picked) {
    // Both a cancel and an unusable name answer null, before the scope or the noted choices are
    // touched.
    if (!picked || !base::is_valid_utf8(*picked)) {
      if (picked) base::log_line("dialog", "所选路径不是有效的 UTF-8，已忽略");
      responder->resolve(nullptr);
      return;
    }
    widen(app, *picked, false, false);
    // Noted before the answer, like the scope; an application that manages no SaveChoices skips
    // this step.
    if (auto* choices = app.state<SaveChoices>()) choices->note(*picked);
    responder->resolve(Json(*picked));
  });
}

// Arguments are decoded one by one and the first bad one rejects the call, so no dialog appears
// for a call that is only partly valid.
void message_dialog(host::App& app, host::Invocation& call) {
  auto message = bridge::text_arg(call, "message");
  if (!message) return call.responder->reject(message.error());
  auto title = bridge::opt_text_arg(call, "title");
  if (!title) return call.responder->reject(title.error());
  // The result indexes `kinds` below, so this list and that array must keep the same order:
  // "error" is index 2 and picks MessageKind::Error. The button names and `button_sets` are tied
  // in the same way.
  auto kind = bridge::opt_arg<size_t>(call, "kind", [](const Json& v) {
    return bridge::read_unit_variant(v, {"info", "warning", "error"});
  });
  if (!kind) return call.responder->reject(kind.error());
  auto buttons = bridge::opt_arg<size_t>(call, "buttons", [](const Json& v) {
    return bridge::read_unit_variant(v, {"Ok", "OkCancel", "YesNo"});
  });
  if (!buttons) return call.responder->reject(buttons.error());
  auto ok_label = bridge::opt_text_arg(call, "okLabel");
  if (!ok_label) return call.responder->reject(ok_label.error());
  auto cancel_label = bridge::opt_text_arg(call, "cancelLabel");
  if (!cancel_label) return call.responder->reject(cancel_label.error());

  host::MessageDialogOptions d;
  d.message = *message;
  d.title = title->value_or("");
  static const host::MessageKind kinds[] = {host::MessageKind::Info, host::MessageKind::Warning,
                                            host::MessageKind::Error};
  static const host::MessageButtons button_sets[] = {host::MessageButtons::Ok, host::MessageButtons::OkCancel,
                                                     host::MessageButtons::YesNo};
  d.kind = kinds[kind->value_or(0)];
  // Explicit buttons win, even over a cancel label. Without them a cancel label implies a cancel
  // button: cancelLabel alone gives OkCancel, okLabel alone gives Ok.
  d.buttons = buttons->has_value()        ? button_sets[**buttons]
              : cancel_label->has_value() ? host::MessageButtons::OkCancel
                                          : host::MessageButtons::Ok;
  d.ok_label = *ok_label;
  d.cancel_label = *cancel_label;
  d.parent_label = call.window_label;
  auto responder = call.responder;
  app.desktop().message_dialog(d, [responder](bool confirmed) { responder->resolve(confirmed); });
}

}  // namespace

// These are handler commands because their answer comes through the responder in a callback, not
// as a return value.
host::Plugin make_dialog_plugin() {
  return make_table_plugin("dialog",
                           {
                               bridge::handler_command("open", open_dialog),
                               bridge::handler_command("save", save_dialog),
                               bridge::handler_command("message", message_dialog),
                           },
                           kPageScript);
}

}  // namespace plugins
