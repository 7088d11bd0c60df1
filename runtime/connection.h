// The TCP connection to the simulation server and its length-prefixed framing: every message,
// in both directions, is a 4-byte big-endian length followed by the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A plain POSIX TCP socket (IPv4), in place of the simulator's network library.
class TCPSocket {
 public:
  TCPSocket() = default;
  ~TCPSocket() { close(); }
  TCPSocket(const TCPSocket&) = delete;
  TCPSocket& operator=(const TCPSocket&) = delete;

  // Each returns false with the system's reason in `error`.
  bool bind(unsigned short port, unsigned int address, std::string& error);
  bool connect(unsigned short port, const std::string& host, std::string& error);
  long send(const char* data, size_t length);
  long recv(char* data, size_t length);
  int getFD() const { return fd_; }
  // A recv waits at most this long (SO_RCVTIMEO), set again only when it changes.
  void limitReceiveWait(int milliseconds);
  // Takes over an already connected descriptor (a socket pair in tests and fuzzing).
  void attach(int fd) {
    close();
    fd_ = fd;
  }
  // Differs for each descriptor the socket has held (what was read from one is not another's).
  unsigned long connection() const { return connection_; }
  void close();

 private:
  bool open(std::string& error);
  int fd_ = -1;
  int receive_wait_ms_ = -1;  // the receive time-out set on fd_, -1 for none yet
  unsigned long connection_ = 0;
  static unsigned long connections_;
};

extern TCPSocket gSocket;
extern std::string gHost;
extern int gPort;

// Longest payload a frame may announce: the receive buffer holds the prefix and the payload.
constexpr size_t kReceiveBufferSize = 16384;
constexpr size_t kMaxPayload = kReceiveBufferSize - 4;

bool Init();
void Done();
// Waits until the connection has data; ends the process when none comes for 60 seconds. (The
// frame reader waits in its reads instead, with the same limit.)
bool SelectInput();
void PutMessage(const std::string& msg);
enum class FrameResult { kMessage, kClosed, kTooLong };
// Receives one frame into `msg`: kClosed once the server has closed the connection or it is
// gone (reset, not connected), kTooLong for an announced payload beyond kMaxPayload; `msg`
// changes only with kMessage.
FrameResult ReceiveFrame(std::string& msg);
// As ReceiveFrame, but an oversized frame ends the process; false once the connection ended.
bool GetMessage(std::string& msg);

// For tests only: the time SelectInput waits before it gives up (60 seconds).
void SetSelectTimeoutForTesting(int milliseconds);
