/*
 * A loopback HTTP/1.x client that writes the test's bytes unchanged and parses answers itself.
 * RawConnection owns one TCP socket, and pending_ buffers bytes that have been received but not
 * yet consumed. read_answer calls fill until a blank line ends the head, parses the status line
 * and headers into a RawAnswer, then waits for Content-Length body bytes. Anything past that
 * answer stays in pending_ for the next call, which is how pipelined answers are read one at a
 * time. closed_within reads and discards until the peer closes.
 */
#pragma once
// A raw TCP client for the transport tests: what is sent is exactly what the test
// writes (bad framing, trickled headers, pipelining), and answers are read as bytes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

namespace norvane::testing {

// One parsed answer, built only by read_answer; body holds exactly Content-Length bytes, or
// nothing for HEAD.
struct RawAnswer {
  int status = 0;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  // Parsing with exceptions off: an empty or malformed body yields a discarded json value instead
  // of throwing.
  nlohmann::json json() const { return nlohmann::json::parse(body, nullptr, false); }
  // The name must already be lower case; a missing header and an empty one both give "".
  std::string header(const std::string& lower_name) const {
    auto it = headers.find(lower_name);
    return it == headers.end() ? "" : it->second;
  }
};

class RawConnection {
 public:
  explicit RawConnection(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd_ < 0) throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
      throw std::runtime_error("connect failed");
    // Disabling Nagle makes each small send leave at once, so trickled header pieces reach the
    // service as separate segments.
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  ~RawConnection() {
    if (fd_ >= 0) ::close(fd_);
  }
  // The moved-from object gets -1 so its destructor, which closes only non-negative descriptors,
  // cannot close the socket twice.
  RawConnection(RawConnection&& other) noexcept : fd_(other.fd_), pending_(std::move(other.pending_)) {
    other.fd_ = -1;
  }
  // Copies would share one descriptor and both close it.
  RawConnection(const RawConnection&) = delete;

  // Sends everything; false when the peer closed or reset the connection.
  bool send(const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
      // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE ending
      // the test process; partial sends loop on the rest.
      ssize_t n = ::send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<std::size_t>(n);
    }
    return true;
  }

  // Whether an answer (or the close) is ready to read within `wait`.
  bool readable(std::chrono::milliseconds wait) {
    // Bytes buffered by an earlier read are invisible to poll, so they must count first.
    if (!pending_.empty()) return true;
    pollfd p{fd_, POLLIN, 0};
    // Timeout (0) and error (-1) both give false; a peer close is readable too.
    return ::poll(&p, 1, static_cast<int>(wait.count())) > 0;
  }

  // Whether the service closed the connection within `wait` (data before the close is dropped).
  bool closed_within(std::chrono::milliseconds wait) {
    auto deadline = std::chrono::steady_clock::now() + wait;
    char buffer[4096];
    while (std::chrono::steady_clock::now() < deadline) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd p{fd_, POLLIN, 0};
      // A sub-millisecond remainder is raised to 1 ms; poll timeouts and errors just loop until
      // the deadline.
      if (::poll(&p, 1, static_cast<int>(std::max<long>(1, left.count()))) <= 0) continue;
      ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      // recv returns 0 on an orderly close and a negative value on reset, and both count as
      // closed. Data is thrown away and reading goes on.
      if (n <= 0) return true;
    }
    return false;
  }

  // Reads one answer (Content-Length framed), waiting at most `wait`; nullopt when none came.
  // An answer to HEAD has no body whatever its Content-Length.
  std::optional<RawAnswer> read_answer(std::chrono::milliseconds wait = std::chrono::milliseconds(5000),
                                       bool head_only = false) {
    // One deadline covers head and body together, so `wait` bounds the whole answer, not each
    // recv.
    auto deadline = std::chrono::steady_clock::now() + wait;
    std::size_t header_end;
    while ((header_end = pending_.find("\r\n\r\n")) == std::string::npos)
      if (!fill(deadline)) return std::nullopt;
    RawAnswer answer;
    std::string head = pending_.substr(0, header_end);
    auto line_end = head.find("\r\n");
    std::string status_line = head.substr(0, line_end);
    // "HTTP/1.1 404 Not Found": the code sits at offsets 9 to 11, so a line under 12 characters
    // gives nullopt, leaving the head in pending_.
    if (status_line.size() < 12) return std::nullopt;
    answer.status = std::stoi(status_line.substr(9, 3));
    // A head that is only a status line leaves pos at head.size(), so no header is parsed.
    std::size_t pos = line_end == std::string::npos ? head.size() : line_end + 2;
    while (pos < head.size()) {
      auto end = head.find("\r\n", pos);
      if (end == std::string::npos) end = head.size();
      std::string line = head.substr(pos, end - pos);
      auto colon = line.find(':');
      if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        // Names are lowered so header() lookups ignore the case the service used.
        for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        // A repeated header keeps its last value.
        answer.headers[name] = value;
      }
      pos = end + 2;
    }
    // The head is dropped together with its 4-byte blank-line terminator.
    pending_.erase(0, header_end + 4);
    std::size_t length =
        !head_only && answer.headers.count("content-length") ? std::stoul(answer.headers["content-length"]) : 0;
    // Bytes beyond `length` stay buffered and begin the next answer.
    while (pending_.size() < length)
      if (!fill(deadline)) return std::nullopt;
    answer.body = pending_.substr(0, length);
    pending_.erase(0, length);
    return answer;
  }

  // The descriptor stays owned by this object, which closes it.
  int fd() const { return fd_; }

 private:
  // One recv of at most 64 KiB per call. It is false when the deadline has passed, poll times out
  // or fails, or the peer closed or reset, and callers treat that as no answer.
  bool fill(std::chrono::steady_clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[65536];
    ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    pending_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  // -1 means no open socket.
  int fd_ = -1;
  std::string pending_;
};

}  // namespace norvane::testing
