// The HTTP server of `fennow serve`, guarded against slow and greedy clients: a request's headers and
// its body each have a deadline to arrive in, a client (one remote address) holds a bounded number of
// connections at once, and every connection gets a thread of its own up to a bound, so that clients
// that send slowly never hold up those that do not.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace fennow_web {

struct ConnectionLimits {
  std::chrono::milliseconds headers{10000};  // from the request's first byte to the end of its headers
  std::chrono::milliseconds body{10000};     // from the end of the headers to the end of the body
  std::size_t perClient = 64;                // connections one remote address holds at once
  std::size_t threads = 256;                 // connections served at once; more wait for a thread
};

// A connection's stream, as the server reads requests from it.
class ConnectionStream : public httplib::Stream {
 public:
  using Clock = std::chrono::steady_clock;
  // Whether a next request begins within the timeout (false once the server stops); its reads have no
  // deadline until setDeadline.
  virtual bool waitForRequest(std::chrono::milliseconds timeout) = 0;
  // The time by which reads fail: the headers', then the body's.
  virtual void setDeadline(Clock::time_point deadline) = 0;
  // Bytes read from the stream so far.
  std::size_t consumed() const { return consumed_; }
  // A read failed because the deadline had passed.
  bool timedOut() const { return timedOut_; }

 protected:
  std::size_t consumed_ = 0;
  mutable bool timedOut_ = false;
};

class GuardedServer : public httplib::Server {
 public:
  explicit GuardedServer(const ConnectionLimits& limits = {});

  // The requests of one connection, read from and answered on stream, each within its deadlines:
  // what the server does with each accepted socket, and the fuzzer's way in.
  void serveConnection(ConnectionStream& stream);

 private:
  bool process_and_close_socket(socket_t sock) override;

  ConnectionLimits limits_;
  std::mutex mutex_;
  std::map<std::string, std::size_t> clients_;  // open connections by remote address
};

// A socket's stream: reads fail once the deadline has passed, and the wait for a next request ends
// early when the server stops.
class DeadlineStream : public ConnectionStream {
 public:
  DeadlineStream(socket_t sock, const std::atomic<socket_t>& listening, std::chrono::milliseconds readTimeout,
                 std::chrono::milliseconds writeTimeout);

  bool waitForRequest(std::chrono::milliseconds timeout) override;
  void setDeadline(Clock::time_point deadline) override { deadline_ = deadline; }
  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return sock_; }

 private:
  socket_t sock_;
  const std::atomic<socket_t>& listening_;
  std::chrono::milliseconds readTimeout_;
  std::chrono::milliseconds writeTimeout_;
  Clock::time_point deadline_ = Clock::time_point::max();
  // Reads come a byte at a time while the headers are read; a buffer keeps that to one call per chunk.
  char buffer_[4096];
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

}  // namespace fennow_web
