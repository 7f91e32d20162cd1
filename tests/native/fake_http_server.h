/*
 * The constructor binds and listens before it starts the thread, so port() and base() hold as soon
 * as it returns, and an early client waits in the backlog. That thread takes one connection at a
 * time: serve() accepts, and handle() parses the request, records it, calls the handler and sends
 * the reply. The test thread shares requests_ with it under mu_ and ends the loop through the
 * atomic stop_. Handlers run on the server thread, so whatever they capture must outlive the
 * server and needs its own guard if the test touches it too.
 */
#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests of outbound requests: each
// request is answered by a scripted handler and recorded; every connection
// carries one request and is closed after the reply.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testing_http {

struct FakeRequest {
  std::string method;
  std::string path;                            // without the query
  std::string query;                           // the raw text after "?", or empty
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
};

struct FakeReply {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // Send no Content-Length: the body ends when the connection closes.
  bool without_length = false;
};

class FakeHttpServer {
 public:
  using Handler = std::function<FakeReply(const FakeRequest&)>;

  explicit FakeHttpServer(Handler handler) : handler_(std::move(handler)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname() below reads the choice back in
    // network byte order.
    addr.sin_port = 0;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listener_, 16);
    socklen_t len = sizeof addr;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Started in the body, when every member exists: mu_ and requests_ are declared after thread_,
    // so a thread started in the initialiser list could use them too early.
    thread_ = std::thread([this] { serve(); });
  }
  ~FakeHttpServer() {
    // The order matters: raise the flag, wait for the thread, then close the listener, so that
    // serve() never polls a closed descriptor.
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }
  FakeHttpServer(const FakeHttpServer&) = delete;
  FakeHttpServer& operator=(const FakeHttpServer&) = delete;

  uint16_t port() const { return port_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Hands out a copy made under the lock, so a test may look through it while the server goes on
  // recording.
  std::vector<FakeRequest> requests() const {
    std::lock_guard lock(mu_);
    return requests_;
  }

  // A port nothing listens on (bound, then released).
  static uint16_t dead_port() {
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(s);
    return ntohs(addr.sin_port);
  }

 private:
  void serve() {
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      // The 50 ms limit bounds how long an idle server takes to notice stop_.
      if (::poll(&p, 1, 50) <= 0) continue;
      int conn = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (conn < 0) continue;
      handle(conn);
      ::close(conn);
    }
  }

  // Appends whatever one read yields, up to 64 KiB. False means five seconds of silence, end of
  // stream or an error; handle() then gives up with no reply and no record.
  static bool read_more(int conn, std::string& into) {
    char buf[65536];
    pollfd p{conn, POLLIN, 0};
    if (::poll(&p, 1, 5000) <= 0) return false;
    ssize_t n = ::read(conn, buf, sizeof buf);
    if (n <= 0) return false;
    into.append(buf, static_cast<size_t>(n));
    return true;
  }

  void handle(int conn) {
    std::string data;
    size_t head_end;
    // The head may come in pieces. Searching the whole buffer each time also finds a blank line
    // split between two reads.
    while ((head_end = data.find("\r\n\r\n")) == std::string::npos)
      if (!read_more(conn, data)) return;
    FakeRequest req;
    std::string head = data.substr(0, head_end);
    size_t line_end = head.find("\r\n");
    std::string first = head.substr(0, line_end);
    size_t sp1 = first.find(' ');
    size_t sp2 = first.find(' ', sp1 + 1);
    req.method = first.substr(0, sp1);
    std::string target = first.substr(sp1 + 1, sp2 - sp1 - 1);
    size_t q = target.find('?');
    req.path = target.substr(0, q);
    if (q != std::string::npos) req.query = target.substr(q + 1);
    // A request line with no headers has no line break left in head, so pos starts at the end and
    // the loop is skipped.
    size_t pos = line_end == std::string::npos ? head.size() : line_end + 2;
    while (pos < head.size()) {
      size_t end = head.find("\r\n", pos);
      if (end == std::string::npos) end = head.size();
      std::string line = head.substr(pos, end - pos);
      size_t colon = line.find(':');
      if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        // The cast to unsigned char is needed because tolower is undefined for negative values.
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        size_t v = colon + 1;
        while (v < line.size() && line[v] == ' ') ++v;
        // A repeated header keeps its last value.
        req.headers[name] = line.substr(v);
      }
      pos = end + 2;
    }
    size_t length = 0;
    if (auto it = req.headers.find("content-length"); it != req.headers.end()) length = std::stoul(it->second);
    // Bytes read past the blank line already belong to the body. With a length of 10 and 4 bytes
    // here, the loop reads on until at least 10 are present, and any surplus is cut off.
    std::string body = data.substr(head_end + 4);
    while (body.size() < length)
      if (!read_more(conn, body)) return;
    req.body = body.substr(0, length);
    {
      // Recorded before the reply goes out, so a client that has its answer finds its request in
      // requests(). The lock ends before the handler runs, which lets a handler call requests()
      // itself.
      std::lock_guard lock(mu_);
      requests_.push_back(req);
    }
    FakeReply reply = handler_(req);
    std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " Scripted\r\nConnection: close\r\n";
    for (const auto& [name, value] : reply.headers) out += name + ": " + value + "\r\n";
    if (!reply.without_length) out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    out += "\r\n";
    out += reply.body;
    size_t sent = 0;
    while (sent < out.size()) {
      // send() may take only part of the data, hence the loop. MSG_NOSIGNAL turns a vanished
      // client into an error return instead of a SIGPIPE that would end the test process.
      ssize_t n = ::send(conn, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += static_cast<size_t>(n);
    }
    ::shutdown(conn, SHUT_WR);
  }

  Handler handler_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  mutable std::mutex mu_;
  std::vector<FakeRequest> requests_;
};

}  // namespace testing_http
