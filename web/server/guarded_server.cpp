#include "guarded_server.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <thread>
#include <utility>
#include <vector>

namespace fennow_web {
namespace {

using Clock = std::chrono::steady_clock;

// Threads started as connections come, up to a bound, and kept for the next ones: a connection that
// waits for a slow client holds only its own thread.
class ConnectionPool : public httplib::TaskQueue {
 public:
  explicit ConnectionPool(std::size_t limit) : limit_(limit) {}

  void enqueue(std::function<void()> fn) override {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      jobs_.push_back(std::move(fn));
      // Idle threads that have not woken yet are taken by the jobs queued before this one.
      if (jobs_.size() > idle_ && threads_.size() < limit_) {
        threads_.emplace_back([this] { work(); });
        return;
      }
    }
    ready_.notify_one();
  }

  void shutdown() override {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    ready_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }

 private:
  void work() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        ++idle_;
        ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        --idle_;
        if (jobs_.empty()) return;  // stopping, with nothing left to serve
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job();
    }
  }

  const std::size_t limit_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

// Waits until the socket is ready for events or the time has passed; false on a timeout or an error.
bool waitFor(socket_t sock, short events, std::chrono::milliseconds timeout) {
  pollfd entry{sock, events, 0};
  const int milliseconds = static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, timeout.count()));
  for (;;) {
    const int ready = ::poll(&entry, 1, milliseconds);
    if (ready < 0 && errno == EINTR) continue;
    return ready > 0 && (entry.revents & (events | POLLHUP | POLLERR)) != 0;
  }
}

std::string numericHost(const sockaddr_storage& address, socklen_t length, int& port) {
  char host[NI_MAXHOST];
  char service[NI_MAXSERV];
  if (::getnameinfo(reinterpret_cast<const sockaddr*>(&address), length, host, sizeof host, service, sizeof service,
                    NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
    port = 0;
    return std::string();
  }
  port = std::atoi(service);
  return host;
}

std::string peerAddress(socket_t sock, int& port) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getpeername(sock, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    port = 0;
    return std::string();
  }
  return numericHost(address, length, port);
}

// The answer to a connection beyond its client's bound, written before the connection is closed.
void refuseConnection(socket_t sock, const std::string& client, std::size_t bound) {
  const std::string body = "{\"error\":\"" + client + " holds " + std::to_string(bound) +
                           " connections to this server already; close some and try again\"}";
  const std::string answer = "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  if (waitFor(sock, POLLOUT, std::chrono::milliseconds(1000))) ::send(sock, answer.data(), answer.size(), MSG_NOSIGNAL);
}

}  // namespace

DeadlineStream::DeadlineStream(socket_t sock, const std::atomic<socket_t>& listening,
                               std::chrono::milliseconds readTimeout, std::chrono::milliseconds writeTimeout)
    : sock_(sock), listening_(listening), readTimeout_(readTimeout), writeTimeout_(writeTimeout) {}

bool DeadlineStream::waitForRequest(std::chrono::milliseconds timeout) {
  deadline_ = Clock::time_point::max();
  if (listening_ == INVALID_SOCKET) return false;  // the server stops: no further request
  if (begin_ < end_) return true;
  // In short slices, so that a stopping server is noticed.
  const auto until = Clock::now() + timeout;
  while (listening_ != INVALID_SOCKET) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) return false;
    if (waitFor(sock_, POLLIN, std::min(left, std::chrono::milliseconds(100)))) return true;
  }
  return false;
}

bool DeadlineStream::is_readable() const {
  if (begin_ < end_) return true;
  if (deadline_ == Clock::time_point::max()) return waitFor(sock_, POLLIN, readTimeout_);
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now());
  if (left.count() > 0 && waitFor(sock_, POLLIN, std::min(left, readTimeout_))) return true;
  // The wait ended at the deadline (or the deadline had passed): the request is too slow.
  if (left <= readTimeout_) timedOut_ = true;
  return false;
}

bool DeadlineStream::is_writable() const { return waitFor(sock_, POLLOUT, writeTimeout_); }

ssize_t DeadlineStream::read(char* ptr, size_t size) {
  if (begin_ == end_) {
    if (!is_readable()) return -1;
    ssize_t got = 0;
    do {
      got = ::recv(sock_, buffer_, sizeof buffer_, 0);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) return got;
    begin_ = 0;
    end_ = static_cast<std::size_t>(got);
  }
  const std::size_t n = std::min(size, end_ - begin_);
  std::memcpy(ptr, buffer_ + begin_, n);
  begin_ += n;
  consumed_ += n;
  return static_cast<ssize_t>(n);
}

ssize_t DeadlineStream::write(const char* ptr, size_t size) {
  if (!is_writable()) return -1;
  ssize_t sent = 0;
  do {
    sent = ::send(sock_, ptr, size, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  return sent;
}

void DeadlineStream::get_remote_ip_and_port(std::string& ip, int& port) const { ip = peerAddress(sock_, port); }

void DeadlineStream::get_local_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getsockname(sock_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ip.clear();
    port = 0;
    return;
  }
  ip = numericHost(address, length, port);
}

GuardedServer::GuardedServer(const ConnectionLimits& limits) : limits_(limits) {
  new_task_queue = [threads = limits_.threads] { return new ConnectionPool(threads); };
}

void GuardedServer::serveConnection(ConnectionStream& stream) {
  const std::chrono::milliseconds idle(keep_alive_timeout_sec_ * 1000);
  for (std::size_t left = keep_alive_max_count_; left > 0; --left) {
    if (!stream.waitForRequest(idle)) break;
    stream.setDeadline(Clock::now() + limits_.headers);
    bool closed = false;
    std::size_t bodyStart = 0;
    std::size_t bodyBytes = 0;  // at least this much of a body follows the headers
    // Called once the headers are in: the body has a deadline of its own.
    const auto headersRead = [&](httplib::Request& req) {
      stream.setDeadline(Clock::now() + limits_.body);
      bodyStart = stream.consumed();
      const std::string length = req.get_header_value("Content-Length");
      bodyBytes = req.has_header("Transfer-Encoding") ? 1 : std::strtoull(length.c_str(), nullptr, 10);
    };
    // A request that missed its deadline is answered (400) and its connection closed.
    if (!process_request(stream, left == 1, closed, headersRead) || closed || stream.timedOut()) break;
    // An answer given without reading the body (a refused request) ends the connection: the body
    // would be read as the next request.
    if (stream.consumed() - bodyStart < bodyBytes) break;
  }
}

bool GuardedServer::process_and_close_socket(socket_t sock) {
  int port = 0;
  const std::string client = peerAddress(sock, port);
  bool admitted = false;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::size_t& open = clients_[client];
    admitted = open < limits_.perClient;
    if (admitted) ++open;
  }
  if (admitted) {
    DeadlineStream stream(sock, svr_sock_, std::chrono::milliseconds(read_timeout_sec_ * 1000 + read_timeout_usec_ / 1000),
                          std::chrono::milliseconds(write_timeout_sec_ * 1000 + write_timeout_usec_ / 1000));
    serveConnection(stream);
    const std::lock_guard<std::mutex> lock(mutex_);
    if (--clients_[client] == 0) clients_.erase(client);
  } else {
    refuseConnection(sock, client, limits_.perClient);
    const std::lock_guard<std::mutex> lock(mutex_);
    if (clients_[client] == 0) clients_.erase(client);
  }
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return true;
}

}  // namespace fennow_web
