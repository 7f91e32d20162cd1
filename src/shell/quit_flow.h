#pragma once
// Quit rounds across editor windows. The asking window opens a quit session
// with app_quit_prepare and owns it until its app_quit_abort; each round
// sends one event to every other editor window of the session and collects
// exactly one reply per window. The call that opened a round is parked, not
// waited on: the acknowledgement, the window-destroyed hook or the round's
// deadline completes it, so no worker thread sits in a round.
//
// Nothing lets a round or a session outlive what it waits for: a window
// destroyed meanwhile is answered as gone (also when it left between the
// settle and the execute round), a window that does not answer within the
// deadline is answered as not ok, and when the owner is destroyed or its page
// loads again every editor window is told the session ended.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/json.h"
#include "bridge/dispatcher.h"
#include "host/host.h"

// How long a round waits for a window that has not answered. Settling is
// quick work of the page; carrying out "save" may wait for the user to pick
// a location for a new document in that window, so it gets longer.
inline constexpr std::chrono::milliseconds kSettleRoundDeadline{10000};
inline constexpr std::chrono::milliseconds kExecuteRoundDeadline{120000};

inline constexpr const char* kQuitInProgress = "退出协调已在进行中";
inline constexpr const char* kQuitInterrupted = "退出协调被中断";

enum class RoundKind { Settle, Execute };

// One window's share of a round; JSON keys in the order the page reads them.
struct QuitReply {
  std::string label;
  bool gone = false;
  bool ok = false;
  std::vector<std::string> draft_ids, open_ids, failed_ids, kept_ids;
  bool changed = false;

  Json to_json() const;
  // The window was destroyed before it answered.
  static QuitReply gone_window(const std::string& label);
  // The window did not answer (deadline passed, or its page went away).
  static QuitReply no_answer(const std::string& label);
};

// Managed state: the quit session with its kept targets, and the open round.
// Two locks, never held together.
class QuitRounds {
 public:
  explicit QuitRounds(std::chrono::milliseconds settle_deadline = kSettleRoundDeadline,
                      std::chrono::milliseconds execute_deadline = kExecuteRoundDeadline)
      : settle_deadline_(settle_deadline), execute_deadline_(execute_deadline) {}

  // The command bodies. Each answers through `answer`; prepare and execute
  // answer when their round completes.
  void prepare(host::App& app, const std::string& caller, std::shared_ptr<host::Responder> answer);
  void execute(host::App& app, const std::string& caller, const std::string& choice,
               const std::map<std::string, std::vector<std::string>>& assigns, std::shared_ptr<host::Responder> answer);
  // An acknowledgement; dropped unless the open round is of this kind and
  // still waits for the reply's window.
  void acknowledge(host::App& app, RoundKind kind, QuitReply reply);
  void abort(host::App& app, const std::string& caller, const std::vector<std::string>& resolved);

  // A window was destroyed.
  void window_gone(host::App& app, const std::string& label);
  // A window's page started loading again: the page that was asked is gone.
  void page_reloaded(host::App& app, const std::string& label);

  // For tests and diagnostics.
  std::optional<std::string> session_owner();
  std::vector<std::string> kept_targets();
  bool round_open();

 private:
  struct Round {
    uint64_t id = 0;
    RoundKind kind = RoundKind::Settle;
    std::string owner;
    std::vector<std::string> targets;
    std::set<std::string> waiting;
    std::vector<QuitReply> replies;
    std::shared_ptr<host::Responder> answer;
    uint64_t timer = 0;
  };
  struct Session {
    std::string owner;
    std::vector<std::string> kept;
    // Kept targets destroyed since their settle round.
    std::vector<std::string> departed;
  };

  // Opens a round over the live targets, whose first replies may already be
  // known; false (the caller answered) when another round is open.
  bool open_round(host::App& app, RoundKind kind, const std::string& owner, std::vector<std::string> targets,
                  std::vector<QuitReply> known, std::shared_ptr<host::Responder> answer);
  // Hands a closed round's replies to its caller.
  void finish(host::App& app, Round round);
  void expire(host::App& app, uint64_t round_id);
  // When `label` owns the session: ends it everywhere and answers true.
  bool owner_lost(host::App& app, const std::string& label);
  // Adds the reply when the round waits for its window; answers the round
  // when that was the last one.
  void answer_for(host::App& app, RoundKind kind, QuitReply reply, bool any_kind);

  std::chrono::milliseconds settle_deadline_;
  std::chrono::milliseconds execute_deadline_;
  std::mutex session_mu_;
  std::optional<Session> session_;
  std::mutex round_mu_;
  std::optional<Round> round_;
  uint64_t next_round_ = 1;
};

// Sent to an editor window's page in place of closing the window: the page
// settles its documents, then hides or destroys the window itself.
inline constexpr const char* kWindowCloseRequestedEvent = "window-close-requested";

// Labels of the existing editor windows other than `except`, byte-wise ascending.
std::vector<std::string> editor_window_labels(host::App& app, const std::string& except);

// A close request of an editor window: true when its page takes it over.
// A page does once it is listening (it listens for close requests before it
// collects its queued files, which marks it ready in the router); a page that
// never got that far, or is loading anew, lets its window close as usual.
bool hand_close_request_to_page(host::App& app, const std::string& label);

// Commands. The first two run as tasks that only open their round and
// return: the round answers when it completes. quit_app answers, then ends
// the program. The rest return their answer.
void cmd_app_quit_prepare(host::App& app, host::Invocation& inv);
void cmd_app_quit_execute(host::App& app, host::Invocation& inv);
bridge::Answer cmd_ack_quit_settle(host::App& app, const host::Invocation& inv);
bridge::Answer cmd_ack_quit_execute(host::App& app, const host::Invocation& inv);
bridge::Answer cmd_app_quit_abort(host::App& app, const host::Invocation& inv);
void cmd_quit_app(host::App& app, host::Invocation& inv);
