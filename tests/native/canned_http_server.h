/*
 * Lets tests talk to a real HTTP peer without leaving the machine. The constructor binds a port
 * and starts one thread, which handles one connection at a time: it reads a request, records it,
 * looks up the reply, waits out the delay, sends and closes. Setting routes and reading the
 * recorded requests share a mutex with that thread, so a test may do both while the server runs.
 */
#pragma once
// Test helper: a plain HTTP/1.1 server on 127.0.0.1 that answers each path
// with a canned reply and records every request it was sent.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct FakeReply {
  int status = 200;
  std::string body;
  std::vector<std::string> headers;  // "Name: value"
  // Waited out on the only serving thread, so a slow reply also holds up the connections after it.
  std::chrono::milliseconds delay{0};
};

struct SeenRequest {
  std::string method;
  // Kept with its query; only the route lookup cuts it off.
  std::string target;
  // The whole head, including the request line, without the blank line that ends it.
  std::string headers;
  std::string body;
};

class FakeHttpServer {
 public:
  FakeHttpServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, and getsockname below finds out which one.
    addr.sin_port = 0;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 16);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Started last, because the thread accepts on fd_ at once.
    thread_ = std::thread([this] { serve(); });
  }
  ~FakeHttpServer() {
    // Set before the shutdown, which wakes a blocked accept. The join also waits for a request in
    // progress, including its delay.
    stopping_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }

  int port() const { return port_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

  void route(const std::string& path, FakeReply reply) {
    std::lock_guard lock(mu_);
    routes_[path] = std::move(reply);
  }
  std::vector<SeenRequest> requests() {
    std::lock_guard lock(mu_);
    return seen_;
  }

 private:
  void serve() {
    while (!stopping_) {
      int conn = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (conn < 0) return;
      handle(conn);
      ::close(conn);
    }
  }

  static bool read_request(int conn, SeenRequest& req) {
    std::string data;
    char buf[8192];
    size_t header_end = std::string::npos;
    // A read may end anywhere in the request, so bytes are gathered until the blank line; what
    // came after it already belongs to the body.
    while ((header_end = data.find("\r\n\r\n")) == std::string::npos) {
      ssize_t n = ::read(conn, buf, sizeof buf);
      if (n <= 0) return false;
      data.append(buf, static_cast<size_t>(n));
    }
    std::string head = data.substr(0, header_end);
    std::string body = data.substr(header_end + 4);
    size_t length = 0;
    for (const char* name : {"Content-Length:", "content-length:"}) {
      auto at = head.find(name);
      if (at != std::string::npos) length = std::stoul(head.substr(at + std::string(name).size()));
    }
    while (body.size() < length) {
      ssize_t n = ::read(conn, buf, sizeof buf);
      if (n <= 0) return false;
      body.append(buf, static_cast<size_t>(n));
    }
    auto sp1 = head.find(' ');
    auto sp2 = head.find(' ', sp1 + 1);
    req.method = head.substr(0, sp1);
    req.target = head.substr(sp1 + 1, sp2 - sp1 - 1);
    req.headers = head;
    req.body = body;
    return true;
  }

  void handle(int conn) {
    SeenRequest req;
    if (!read_request(conn, req)) return;
    // The answer for a path without a route. Such a request is still recorded.
    FakeReply reply{404, "not found", {}, std::chrono::milliseconds(0)};
    {
      // The reply is copied under the lock, so the delay and the sending do not hold it.
      std::lock_guard lock(mu_);
      seen_.push_back(req);
      std::string path = req.target.substr(0, req.target.find('?'));
      if (auto it = routes_.find(path); it != routes_.end()) reply = it->second;
    }
    if (reply.delay.count() > 0) std::this_thread::sleep_for(reply.delay);
    std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " X\r\nConnection: close\r\n";
    for (const auto& h : reply.headers) out += h + "\r\n";
    out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n\r\n" + reply.body;
    size_t sent = 0;
    while (sent < out.size()) {
      // send may take only a part, hence the loop. MSG_NOSIGNAL turns a client that has gone into
      // an error instead of a SIGPIPE that would end the test process.
      ssize_t n = ::send(conn, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += static_cast<size_t>(n);
    }
  }

  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  std::mutex mu_;
  std::map<std::string, FakeReply> routes_;
  std::vector<SeenRequest> seen_;
};
