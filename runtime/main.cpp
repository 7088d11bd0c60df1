/*
 * Sets up a datagram socket to localhost for the debug drawing, reads the options, then connects,
 * runs the agent and returns its status. Failures before the run end the process with a status of
 * their own: 2 when no socket could be made, 1 otherwise.
 */
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "debugdraw/roboviz.h"
#include "runtime/connection.h"
#include "runtime/process.h"

int main(int argc, char** argv) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* destinations = nullptr;
  const int status = ::getaddrinfo("localhost", "32769", &hints, &destinations);
  if (status != 0) {
    std::fprintf(stderr, "getaddrinfo: %s\n", ::gai_strerror(status));
    return 1;
  }
  for (const addrinfo* entry = destinations; entry != nullptr; entry = entry->ai_next) {
    const int fd = ::socket(entry->ai_family, entry->ai_socktype, entry->ai_protocol);
    if (fd < 0) {
      std::perror("socket");
      continue;
    }
    roboviz_sockfd = fd;
    // Points into the list getaddrinfo allocated, so that list is freed only after Run.
    roboviz_p = entry;
    break;
  }
  if (roboviz_p == nullptr) {
    std::fprintf(stderr, "failed to bind roboviz_socket\n");
    ::freeaddrinfo(destinations);
    return 2;
  }

  std::signal(SIGINT, handler);
  if (!AsksForParamsTable(argc, argv)) PrintGreeting();
  ReadOptions(argc, argv);
  // Connects to gHost and gPort, which ReadOptions may just have changed.
  if (!Init()) return 1;
  const int run_status = Run();
  Done();
  ::freeaddrinfo(destinations);
  ::close(roboviz_sockfd);
  return run_status;
}
