// A scripted server on loopback for tests of the connection and of the whole binary: it accepts
// one client and exchanges raw bytes or length-prefixed frames with it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

class FakeServer {
 public:
  // Port 0 picks a free port.
  explicit FakeServer(unsigned short port = 0) {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listen_fd_, 4) != 0) {
      throw std::runtime_error(std::string("fake server: ") + std::strerror(errno));
    }
    socklen_t length = sizeof address;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~FakeServer() {
    CloseClient();
    ::close(listen_fd_);
  }
  FakeServer(const FakeServer&) = delete;
  FakeServer& operator=(const FakeServer&) = delete;

  int port() const { return port_; }

  bool Accept(int timeout_ms = 5000) {
    if (!Readable(listen_fd_, timeout_ms)) return false;
    client_fd_ = ::accept(listen_fd_, nullptr, nullptr);
    return client_fd_ >= 0;
  }

  void SendRaw(const std::string& bytes) {
    ::send(client_fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  }
  static std::string Prefix(uint32_t length) {
    const uint32_t network = htonl(length);
    return std::string(reinterpret_cast<const char*>(&network), 4);
  }
  static std::string Frame(const std::string& text) { return Prefix(text.size()) + text; }
  void SendFrame(const std::string& text) { SendRaw(Frame(text)); }

  // Reads one frame from the client; false on time-out or a closed connection.
  bool ReadFrame(std::string& text, int timeout_ms = 5000) {
    std::string prefix;
    if (!ReadExactly(prefix, 4, timeout_ms)) return false;
    uint32_t length;
    std::memcpy(&length, prefix.data(), 4);
    return ReadExactly(text, ntohl(length), timeout_ms);
  }

  // True when the client has closed its end (or sends nothing more before the time-out).
  bool ClientClosed(int timeout_ms = 5000) {
    if (!Readable(client_fd_, timeout_ms)) return false;
    char byte;
    return ::recv(client_fd_, &byte, 1, MSG_PEEK) == 0;
  }

  // Ends the stream towards the client (it reads end of stream) while its answers still arrive.
  void ShutdownWrite() { ::shutdown(client_fd_, SHUT_WR); }
  void CloseClient() {
    if (client_fd_ >= 0) ::close(client_fd_);
    client_fd_ = -1;
  }
  // Closes with a reset instead of an orderly end of stream.
  void ResetClient() {
    linger hard{1, 0};
    ::setsockopt(client_fd_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    CloseClient();
  }

 private:
  static bool Readable(int fd, int timeout_ms) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, timeout_ms) == 1;
  }
  bool ReadExactly(std::string& out, size_t length, int timeout_ms) {
    out.assign(length, '\0');
    size_t got = 0;
    while (got < length) {
      if (!Readable(client_fd_, timeout_ms)) return false;
      const long n = ::recv(client_fd_, &out[got], length - got, 0);
      if (n <= 0) return false;
      got += static_cast<size_t>(n);
    }
    return true;
  }

  int listen_fd_ = -1;
  int client_fd_ = -1;
  int port_ = 0;
};
