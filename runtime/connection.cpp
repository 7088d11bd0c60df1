#include "runtime/connection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

TCPSocket gSocket;
std::string gHost = "127.0.0.1";
int gPort = 3100;

namespace {
int select_timeout_ms = 60 * 1000;

// Errors after which the connection cannot deliver data any more; retrying them would spin.
bool ConnectionGone(int error) {
  return error != EINTR && error != EAGAIN && error != EWOULDBLOCK;
}

enum class ReadResult { kData, kRetry, kClosed };

[[noreturn]] void WaitLimitPassed(int error) {
  std::cerr << "(SelectInput) select failed " << std::strerror(error) << std::endl;
  std::exit(EXIT_FAILURE);
}

// One recv into `data`; says whether bytes arrived, the read should be retried, or the
// connection has ended (reported once on standard error). The recv itself waits, at most the
// wait limit (the socket's receive time-out): a select before each read cost a player about
// as much as the read, twice a message.
ReadResult ReadSome(char* data, size_t wanted, size_t& got) {
  gSocket.limitReceiveWait(select_timeout_ms);
  const long n = gSocket.recv(data, wanted);
  if (n > 0) {
    got += static_cast<size_t>(n);
    return ReadResult::kData;
  }
  if (n == 0) {
    std::cerr << "server closed the connection" << std::endl;
    return ReadResult::kClosed;
  }
  const int error = errno;
  if (error == EAGAIN || error == EWOULDBLOCK) {
    // A socket that blocks says so when the wait limit has passed; one that does not (a test's
    // descriptor) is waited for as before.
    const int flags = ::fcntl(gSocket.getFD(), F_GETFL);
    if (flags >= 0 && !(flags & O_NONBLOCK)) WaitLimitPassed(ETIMEDOUT);
    SelectInput();
    return ReadResult::kRetry;
  }
  if (!ConnectionGone(error)) return ReadResult::kRetry;
  std::cerr << "connection lost: " << std::strerror(error) << std::endl;
  return ReadResult::kClosed;
}
}  // namespace

unsigned long TCPSocket::connections_ = 0;

void TCPSocket::limitReceiveWait(int milliseconds) {
  if (fd_ < 0 || milliseconds == receive_wait_ms_) return;
  const timeval limit{milliseconds / 1000, (milliseconds % 1000) * 1000};
  if (::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) == 0) {
    receive_wait_ms_ = milliseconds;
  }
}

bool TCPSocket::open(std::string& error) {
  if (fd_ >= 0) return true;
  receive_wait_ms_ = -1;
  connection_ = ++connections_;
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd_ < 0) error = std::strerror(errno);
  return fd_ >= 0;
}

bool TCPSocket::bind(unsigned short port, unsigned int address, std::string& error) {
  if (!open(error)) return false;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(port);
  local.sin_addr.s_addr = htonl(address);
  if (::bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0) return true;
  error = std::strerror(errno);
  return false;
}

bool TCPSocket::connect(unsigned short port, const std::string& host, std::string& error) {
  if (!open(error)) return false;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int status = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (status != 0) {
    error = ::gai_strerror(status);
    return false;
  }
  sockaddr_in remote = *reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  ::freeaddrinfo(found);
  remote.sin_port = htons(port);
  if (::connect(fd_, reinterpret_cast<const sockaddr*>(&remote), sizeof remote) == 0) return true;
  error = std::strerror(errno);
  return false;
}

// MSG_NOSIGNAL: a server that has gone away must end the run loop, not kill the process.
long TCPSocket::send(const char* data, size_t length) {
  return ::send(fd_, data, length, MSG_NOSIGNAL);
}

long TCPSocket::recv(char* data, size_t length) {
  return ::recv(fd_, data, length, 0);
}

void TCPSocket::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  receive_wait_ms_ = -1;
  connection_ = ++connections_;
}

bool Init() {
  std::cout << "connecting to TCP " << gHost << ":" << gPort << "\n";
  std::string error;
  if (!gSocket.bind(0, INADDR_ANY, error)) {
    std::cerr << "failed to bind socket with '" << error << "'" << std::endl;
    gSocket.close();
    return false;
  }
  if (!gSocket.connect(static_cast<unsigned short>(gPort), gHost, error)) {
    std::cerr << "connection failed with: '" << error << "'" << std::endl;
    gSocket.close();
    return false;
  }
  return true;
}

void Done() {
  gSocket.close();
  std::cout << "closed connection to " << gHost << ":" << gPort << "\n";
}

void SetSelectTimeoutForTesting(int milliseconds) { select_timeout_ms = milliseconds; }

bool SelectInput() {
  timeval timeout{select_timeout_ms / 1000, (select_timeout_ms % 1000) * 1000};
  for (;;) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(gSocket.getFD(), &readable);
    // Linux leaves the remaining time in `timeout`, so a resumed wait keeps the same deadline.
    const int result = ::select(gSocket.getFD() + 1, &readable, nullptr, nullptr, &timeout);
    if (result == 1) return true;
    if (result < 0 && errno == EINTR) continue;
    WaitLimitPassed(result == 0 ? ETIMEDOUT : errno);  // select sets none for a time-out
  }
}

void PutMessage(const std::string& msg) {
  if (msg.empty()) return;
  static std::string block;
  const uint32_t length = htonl(static_cast<uint32_t>(msg.size()));
  block.assign(reinterpret_cast<const char*>(&length), 4);
  block += msg;
  gSocket.send(block.data(), block.size());
}

FrameResult ReceiveFrame(std::string& msg) {
  // What has been read and not yet taken: a read takes whatever has arrived, so that a message
  // usually comes in one read with its prefix; a frame (at most kReceiveBufferSize bytes with its
  // prefix) and the start of the next may come in one. A new connection starts afresh.
  static char buffer[kReceiveBufferSize];
  static size_t start = 0, end = 0;
  static unsigned long connection = 0;
  if (gSocket.connection() != connection) {
    connection = gSocket.connection();
    start = end = 0;
  }
  // Reads until `wanted` bytes from `start` are in; false once the connection has ended.
  auto have = [&](size_t wanted) {
    while (end - start < wanted) {
      if (end == sizeof buffer) {  // the frame's start is not at the buffer's: move it there
        std::memmove(buffer, buffer + start, end - start);
        end -= start;
        start = 0;
      }
      if (ReadSome(buffer + end, sizeof buffer - end, end) == ReadResult::kClosed) return false;
    }
    return true;
  };
  if (!have(4)) return FrameResult::kClosed;
  uint32_t announced;
  std::memcpy(&announced, buffer + start, 4);
  const size_t length = ntohl(announced);
  if (length > kMaxPayload) return FrameResult::kTooLong;
  if (!have(4 + length)) return FrameResult::kClosed;
  const char* text = buffer + start + 4;
  msg.assign(text, strnlen(text, length));
  start += 4 + length;
  if (start == end) start = end = 0;
  return FrameResult::kMessage;
}

bool GetMessage(std::string& msg) {
  switch (ReceiveFrame(msg)) {
    case FrameResult::kMessage:
      return true;
    case FrameResult::kClosed:
      return false;
    case FrameResult::kTooLong:
      break;
  }
  std::cerr << "message too long; aborting" << std::endl;
  std::exit(EXIT_FAILURE);
}
