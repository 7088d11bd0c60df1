// The frame reader on an arbitrary byte stream from a socket pair.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/connection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return 0;
  const int buffer = 1 << 20;
  setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
  if (size > 0 && write(ends[0], data, size) < 0) return 0;
  close(ends[0]);  // the peer has said everything: the reader must end, not spin
  gSocket.attach(ends[1]);
  std::string message;
  while (ReceiveFrame(message) == FrameResult::kMessage) {
  }
  gSocket.close();
  return 0;
}
