/*
 * Coordinates quitting across editor windows: one window owns a session, and each round asks the
 * others by event and gathers their replies before answering the parked call. prepare starts a
 * settle round, whose targets become the session's kept list; execute then sends the choice to
 * those still alive. Replies, destroyed windows and reloaded pages all pass through answer_for,
 * while expire covers the deadline; both end in finish. Session and round sit behind separate
 * mutexes, so each method leaves one locked scope before entering the next, and the round's id
 * ties a timer to the round that started it.
 */
#include "shell/quit_flow.h"

#include <algorithm>

#include "base/lock.h"
#include "base/log.h"
#include "bridge/decode.h"
#include "bridge/events.h"
#include "host/runtime.h"
#include "shell/window_router.h"

namespace {

using Assigns = std::map<std::string, std::vector<std::string>>;

// Keeps the order of the list: replies known at the start come first, then the others as they
// arrived, not sorted by label.
Json replies_json(const std::vector<QuitReply>& replies) {
  Json out = Json::array();
  for (const auto& r : replies) out.push_back(r.to_json());
  return out;
}

constexpr const char* kNoQuitRounds = "退出协调未注册";

// {label: [document id]}.
Result<Assigns> read_assigns(const Json& v) {
  // One value that is not a text list fails the whole map, so execute never runs with part of the
  // assignments.
  if (!v.is_object()) return err(bridge::invalid_type(v, "a map"));
  Assigns out;
  for (auto it = v.begin(); it != v.end(); ++it) {
    auto ids = bridge::read_text_list(it.value());
    if (!ids) return err(ids.error());
    out[it.key()] = std::move(ids.value());
  }
  return out;
}

bool contains(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

// Writes every key for both kinds of round; a settle reply therefore carries empty failedIds and
// keptIds and changed = false.
Json QuitReply::to_json() const {
  Json j = Json::object();
  j["label"] = label;
  j["gone"] = gone;
  j["ok"] = ok;
  j["draftIds"] = draft_ids;
  j["openIds"] = open_ids;
  j["failedIds"] = failed_ids;
  j["keptIds"] = kept_ids;
  j["changed"] = changed;
  return j;
}

QuitReply QuitReply::gone_window(const std::string& label) {
  QuitReply r;
  r.label = label;
  r.gone = true;
  return r;
}

// Leaves gone and ok both false, which is how the asking page tells a silent window from a
// destroyed one (gone = true).
QuitReply QuitReply::no_answer(const std::string& label) {
  QuitReply r;
  r.label = label;
  return r;
}

std::vector<std::string> editor_window_labels(host::App& app, const std::string& except) {
  auto labels = find_editor_window_except(app, except);
  std::sort(labels.begin(), labels.end());
  return labels;
}

// The owner may prepare again, which runs a fresh settle round within its session; another window
// is refused while the session lasts.
void QuitRounds::prepare(host::App& app, const std::string& caller, std::shared_ptr<host::Responder> answer) {
  {
    auto lock = base::lock_or_none(session_mu_);
    if (lock && session_ && session_->owner != caller) {
      answer->reject(kQuitInProgress);
      return;
    }
  }
  auto targets = editor_window_labels(app, caller);
  if (targets.empty()) {
    // Having no targets does not bypass an open round: the call is still refused until that round
    // closes.
    if (round_open()) {
      answer->reject(kQuitInProgress);
      return;
    }
    // Nobody to ask; the kept targets stay as they were.
    if (auto lock = base::lock_or_none(session_mu_); lock && !session_) session_ = Session{caller, {}, {}};
    answer->resolve(Json::array());
    return;
  }
  // The round must exist before the events go out, or a quick acknowledgement would find nothing
  // waiting and be dropped. The session is created only after the round opened, so a refused call
  // leaves none behind.
  if (!open_round(app, RoundKind::Settle, caller, targets, {}, std::move(answer))) return;
  if (auto lock = base::lock_or_none(session_mu_); lock && !session_) session_ = Session{caller, {}, {}};
  // A window that misses the event is answered for at the deadline.
  for (const auto& label : targets) bridge::events::emit_app_quit_settle(app, label);
}

// Works from the kept list of the last settle round, not from the windows open now. Without a
// session that list is empty and the answer is an empty array.
void QuitRounds::execute(host::App& app, const std::string& caller, const std::string& choice, const Assigns& assigns,
                         std::shared_ptr<host::Responder> answer) {
  std::vector<std::string> kept, departed;
  {
    auto lock = base::lock_or_none(session_mu_);
    if (lock && session_) {
      if (session_->owner != caller) {
        // Another window's session: nothing of it changes, nothing is sent.
        answer->reject(kQuitInProgress);
        return;
      }
      // Copied so that the session lock is released before round_open takes the other one.
      kept = session_->kept;
      departed = session_->departed;
    }
  }
  if (round_open()) {
    answer->reject(kQuitInProgress);
    return;
  }
  // Targets that left after their settle round cannot answer: they are
  // answered as gone at once, so the round never waits for them.
  std::vector<QuitReply> known;
  // Example: kept {a, b, c}, departed {d}, and b no longer exists. Then live is {a, c} and known
  // holds gone replies for d and b; the round waits for a and c only.
  std::vector<std::string> live;
  for (const auto& label : departed) known.push_back(QuitReply::gone_window(label));
  for (const auto& label : kept) {
    if (app.window(label) != nullptr) {
      live.push_back(label);
    } else if (!contains(departed, label)) {
      known.push_back(QuitReply::gone_window(label));
    }
  }
  // A round with nobody to wait for would only close at its deadline, so the known replies are
  // returned directly.
  if (live.empty()) {
    answer->resolve(replies_json(known));
    return;
  }
  if (!open_round(app, RoundKind::Execute, caller, live, std::move(known), std::move(answer))) return;
  for (const auto& label : live) {
    // A live window without an entry still gets the event, with an empty list, because the round
    // waits for its reply. Entries for labels that are not live are ignored.
    auto it = assigns.find(label);
    bridge::events::emit_app_quit_execute(app, label, choice,
                                          it == assigns.end() ? std::vector<std::string>{} : it->second);
  }
}

void QuitRounds::acknowledge(host::App& app, RoundKind kind, QuitReply reply) {
  answer_for(app, kind, std::move(reply), false);
}

// Ignored when another window owns the session; without any session the abort event is still sent.
// An open round is not closed here: it ends by its replies or deadline, and finish then finds no
// session to store targets in.
void QuitRounds::abort(host::App& app, const std::string& caller, const std::vector<std::string>& resolved) {
  {
    auto lock = base::lock_or_none(session_mu_);
    if (lock && session_) {
      if (session_->owner != caller) return;
      session_.reset();
    }
  }
  bridge::events::emit_app_quit_abort(app, editor_window_labels(app, {}), resolved);
}

void QuitRounds::window_gone(host::App& app, const std::string& label) {
  if (owner_lost(app, label)) return;
  // Must come before the move below. If this is the last reply of a settle round, finish sets kept
  // to all targets and clears departed; the label is then found in kept and moved. In the other
  // order the departure would be wiped out.
  answer_for(app, RoundKind::Settle, QuitReply::gone_window(label), true);
  auto lock = base::lock_or_none(session_mu_);
  if (!lock || !session_) return;
  auto& kept = session_->kept;
  auto it = std::find(kept.begin(), kept.end(), label);
  if (it == kept.end()) return;
  kept.erase(it);
  session_->departed.push_back(label);
}

// The window still exists, so it stays in the kept list and a later execute round asks it again.
void QuitRounds::page_reloaded(host::App& app, const std::string& label) {
  if (owner_lost(app, label)) return;
  answer_for(app, RoundKind::Settle, QuitReply::no_answer(label), true);
}

std::optional<std::string> QuitRounds::session_owner() {
  auto lock = base::lock_or_none(session_mu_);
  if (!lock || !session_) return std::nullopt;
  return session_->owner;
}

std::vector<std::string> QuitRounds::kept_targets() {
  auto lock = base::lock_or_none(session_mu_);
  if (!lock || !session_) return {};
  return session_->kept;
}

// Only a snapshot; open_round checks again under the lock it uses to install the round.
bool QuitRounds::round_open() {
  auto lock = base::lock_or_none(round_mu_);
  return lock && round_.has_value();
}

bool QuitRounds::open_round(host::App& app, RoundKind kind, const std::string& owner, std::vector<std::string> targets,
                            std::vector<QuitReply> known, std::shared_ptr<host::Responder> answer) {
  uint64_t id = 0;
  {
    auto lock = base::lock_or_none(round_mu_);
    if (!lock || round_) {
      answer->reject(kQuitInProgress);
      return false;
    }
    Round round;
    round.id = id = next_round_++;
    round.kind = kind;
    round.owner = owner;
    // Copied before targets is moved from on the next line; swapping the two would leave nobody to
    // wait for.
    round.waiting = {targets.begin(), targets.end()};
    round.targets = std::move(targets);
    round.replies = std::move(known);
    round.answer = std::move(answer);
    round_ = std::move(round);
  }
  // The timer only posts to the main thread, where expire runs. Both callbacks hold this and app
  // by reference, so both objects must outlive a pending timer.
  uint64_t timer = app.runtime().after(kind == RoundKind::Settle ? settle_deadline_ : execute_deadline_,
                                       [this, &app, id] { app.run_on_main([this, &app, id] { expire(app, id); }); });
  // The round may have closed before its timer id is stored. The id check then avoids marking a
  // newer round, and the leftover timer does nothing when expire compares ids.
  auto lock = base::lock_or_none(round_mu_);
  if (lock && round_ && round_->id == id) round_->timer = timer;
  return true;
}

// With any_kind set, the kind argument is ignored: a destroyed or reloaded window counts in
// whichever round is open. Acknowledgements must match, so a late settle reply cannot complete an
// execute round.
void QuitRounds::answer_for(host::App& app, RoundKind kind, QuitReply reply, bool any_kind) {
  std::optional<Round> done;
  {
    auto lock = base::lock_or_none(round_mu_);
    if (!lock || !round_) return;
    if (!any_kind && round_->kind != kind) return;
    // One reply per window: a second answer, or one nobody waits for, is dropped.
    if (round_->waiting.erase(reply.label) == 0) return;
    round_->replies.push_back(std::move(reply));
    if (!round_->waiting.empty()) return;
    done = std::move(*round_);
    // Moving out of an optional leaves it engaged, so without the reset the round would still
    // count as open. finish runs after the lock is released because it takes the session lock.
    round_.reset();
  }
  finish(app, std::move(*done));
}

void QuitRounds::expire(host::App& app, uint64_t round_id) {
  std::optional<Round> done;
  std::vector<std::string> silent;
  {
    auto lock = base::lock_or_none(round_mu_);
    if (!lock || !round_ || round_->id != round_id) return;
    silent.assign(round_->waiting.begin(), round_->waiting.end());
    // Example: of targets a and b only a replied. The answer holds a's reply, then one for b with
    // ok and gone both false.
    for (const auto& label : silent) round_->replies.push_back(QuitReply::no_answer(label));
    round_->waiting.clear();
    // This timer has already fired; zero tells finish there is nothing to cancel.
    round_->timer = 0;
    done = std::move(*round_);
    round_.reset();
  }
  base::log_line("quit", "退出协调等待超时，未答复的窗口按失败处理: " + base::format_id_list(silent));
  finish(app, std::move(*done));
}

void QuitRounds::finish(host::App& app, Round round) {
  if (round.timer != 0) app.runtime().cancel(round.timer);
  if (round.kind == RoundKind::Settle) {
    auto lock = base::lock_or_none(session_mu_);
    // Only a settle round replaces the kept targets, so execute can be repeated on the same list.
    // The owner is compared because the session may have ended while the round was open. All
    // targets are kept, including those that never answered.
    if (lock && session_ && session_->owner == round.owner) {
      session_->kept = round.targets;
      session_->departed.clear();
    }
  }
  round.answer->resolve(replies_json(round.replies));
}

// A true result tells window_gone and page_reloaded to stop, since there is no session or round
// left for this label to be answered in.
bool QuitRounds::owner_lost(host::App& app, const std::string& label) {
  {
    auto lock = base::lock_or_none(session_mu_);
    if (!lock || !session_ || session_->owner != label) return false;
    session_.reset();
  }
  std::optional<Round> interrupted;
  {
    auto lock = base::lock_or_none(round_mu_);
    if (lock && round_ && round_->owner == label) {
      interrupted = std::move(*round_);
      // With the round emptied, late acknowledgements and an already queued expire find nothing,
      // so the parked call is answered just once, by the rejection below.
      round_.reset();
    }
  }
  if (interrupted) {
    if (interrupted->timer != 0) app.runtime().cancel(interrupted->timer);
    interrupted->answer->reject(kQuitInterrupted);
  }
  base::log_line("quit", "发起退出的窗口 " + label + " 已离开，退出协调结束");
  // Every window lets go of what it held for the session.
  bridge::events::emit_app_quit_abort(app, editor_window_labels(app, {}), {});
  return true;
}

// False means the caller should let the window close normally: no router, not an editor label, not
// marked ready, or the event could not be emitted.
bool hand_close_request_to_page(host::App& app, const std::string& label) {
  auto* router = app.state<WindowRouter>();
  if (!router || !is_editor_window_label(label)) return false;
  {
    auto lock = base::lock_or_none(router->ready_mu);
    if (!lock || router->ready_windows.count(label) == 0) return false;
  }
  return app.emit_to(label, kWindowCloseRequestedEvent, nullptr);
}

void cmd_app_quit_prepare(host::App& app, host::Invocation& inv) {
  auto* rounds = app.state<QuitRounds>();
  if (!rounds) return inv.responder->reject(kNoQuitRounds);
  // Opens the round on the main thread, where the window table lives, and
  // leaves the worker at once: the answer is parked in the round.
  app.run_on_main(
      [&app, rounds, caller = inv.window_label, answer = inv.responder] { rounds->prepare(app, caller, answer); });
}

// Arguments are decoded before anything is posted, so a malformed call is rejected without
// touching a round. The task captures its own values because it may run after this function has
// returned.
void cmd_app_quit_execute(host::App& app, host::Invocation& inv) {
  auto choice = bridge::text_arg(inv, "choice");
  if (!choice) return inv.responder->reject(choice.error());
  auto assigns = bridge::arg<Assigns>(inv, "assigns", read_assigns);
  if (!assigns) return inv.responder->reject(assigns.error());
  auto* rounds = app.state<QuitRounds>();
  if (!rounds) return inv.responder->reject(kNoQuitRounds);
  app.run_on_main([&app, rounds, caller = inv.window_label, choice = *choice, assigns = std::move(*assigns),
                   answer = inv.responder] { rounds->execute(app, caller, choice, assigns, answer); });
}

bridge::Answer cmd_ack_quit_settle(host::App& app, const host::Invocation& inv) {
  auto ok = bridge::bool_arg(inv, "ok");
  if (!ok) return err(ok.error());
  auto drafts = bridge::text_list_arg(inv, "draftIds");
  if (!drafts) return err(drafts.error());
  auto open = bridge::text_list_arg(inv, "openIds");
  if (!open) return err(open.error());
  auto* rounds = app.state<QuitRounds>();
  if (!rounds) return err(kNoQuitRounds);
  QuitReply reply;
  // The label comes from the invocation, not from an argument, so a page can only answer for its
  // own window. The command returns null even when the round drops the reply.
  reply.label = inv.window_label;
  reply.ok = *ok;
  reply.draft_ids = std::move(*drafts);
  reply.open_ids = std::move(*open);
  rounds->acknowledge(app, RoundKind::Settle, std::move(reply));
  return Json(nullptr);
}

bridge::Answer cmd_ack_quit_execute(host::App& app, const host::Invocation& inv) {
  auto ok = bridge::bool_arg(inv, "ok");
  if (!ok) return err(ok.error());
  auto failed = bridge::text_list_arg(inv, "failedIds");
  if (!failed) return err(failed.error());
  auto kept = bridge::text_list_arg(inv, "keptIds");
  if (!kept) return err(kept.error());
  auto changed = bridge::bool_arg(inv, "changed");
  if (!changed) return err(changed.error());
  auto* rounds = app.state<QuitRounds>();
  if (!rounds) return err(kNoQuitRounds);
  QuitReply reply;
  reply.label = inv.window_label;
  reply.ok = *ok;
  reply.failed_ids = std::move(*failed);
  reply.kept_ids = std::move(*kept);
  reply.changed = *changed;
  rounds->acknowledge(app, RoundKind::Execute, std::move(reply));
  return Json(nullptr);
}

bridge::Answer cmd_app_quit_abort(host::App& app, const host::Invocation& inv) {
  auto resolved = bridge::text_list_arg(inv, "resolved");
  if (!resolved) return err(resolved.error());
  auto* rounds = app.state<QuitRounds>();
  if (!rounds) return err(kNoQuitRounds);
  // A caller that does not own the session also gets null back, although nothing was ended.
  rounds->abort(app, inv.window_label, *resolved);
  return Json(nullptr);
}

void cmd_quit_app(host::App& app, host::Invocation& inv) {
  // Answered before the program is told to end, so the page hears it.
  inv.responder->resolve(nullptr);
  // Nothing is asked and nothing is saved: the page settled everything.
  app.exit(0);
}
