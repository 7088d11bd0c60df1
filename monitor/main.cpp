// vandrel-monitor: prints the server's ground truth as JSON lines and sends the lines of standard
// input to the server as trainer commands.
#include <arpa/inet.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "monitor/json_line.h"
#include "monitor/scene.h"
#include "runtime/connection.h"

namespace {

// Far beyond a full scene of two teams; a larger announced frame means the stream is broken.
constexpr size_t kMaxFrame = 64 * 1024 * 1024;

struct Options {
  std::string host = "127.0.0.1";
  int port = 3200;
  long every = 1;
};

[[noreturn]] void Fail(const std::string& line) {
  std::cerr << "vandrel-monitor: " << line << std::endl;
  std::exit(1);
}

// Accepts plain digits only, so signs and spaces are refused. Nine digits at most keep std::stol
// from overflowing even where long has 32 bits. A number out of range is still stored in value, so
// callers must look at the result first.
bool ReadCount(const std::string& text, long low, long high, long& value) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  value = std::stol(text);
  return value >= low && value <= high;
}

Options ReadOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // The text behind the first '=': "--port=3100" gives "3100". An argument without '=' gives an
    // empty string, because the substring then starts at its end.
    const std::string value =
        arg.substr(arg.find('=') == std::string::npos ? arg.size() : arg.find('=') + 1);
    long number = 0;
    if (arg == "--help") {
      std::cout << "usage: vandrel-monitor [--host=IP] [--port=3200] [--every=N]\n";
      std::exit(0);
    } else if (arg.rfind("--host=", 0) == 0 && !value.empty()) {
      // An empty host does not get here; it falls through to the unknown argument message.
      options.host = value;
    } else if (arg.rfind("--port=", 0) == 0) {
      if (!ReadCount(value, 1, 65535, number)) Fail("bad --port value '" + value + "'");
      options.port = static_cast<int>(number);
    } else if (arg.rfind("--every=", 0) == 0) {
      if (!ReadCount(value, 1, 1000000, number)) Fail("bad --every value '" + value + "'");
      options.every = number;
    } else {
      Fail("unknown argument '" + arg + "' (see --help)");
    }
  }
  return options;
}

// Sends a four-byte length in network byte order, then the text: "abc" goes out as 0 0 0 3 a b c.
// One send may take only part of the block, so the loop continues from the first unsent byte, and
// an interrupted call is repeated. After a false result part of the frame may already be out, so
// the stream cannot be used for another one.
bool SendFrame(TCPSocket& socket, const std::string& text) {
  const uint32_t length = htonl(static_cast<uint32_t>(text.size()));
  std::string block(reinterpret_cast<const char*>(&length), 4);
  block += text;
  for (size_t sent = 0; sent < block.size();) {
    const long n = socket.send(block.data() + sent, block.size() - sent);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// Splits complete lines off `pending` and sends each non-empty one as a trainer command.
void SendCommandLines(TCPSocket& socket, std::string& pending) {
  // Text behind the last newline stays in pending until a later read completes it.
  for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
    std::string line = pending.substr(0, end);
    pending.erase(0, end + 1);
    // Lines ending in CR LF lose the CR too, so a bare CR LF counts as empty.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && !SendFrame(socket, line)) Fail("sending a command failed");
  }
}

class FramePrinter {
 public:
  explicit FramePrinter(long every) : every_(every) {}

  // Applies and prints every complete frame at the front of `pending`.
  void Consume(std::string& pending) {
    // One read can bring several frames or part of one. The length is only peeked at here: a frame
    // announcing 10 bytes stays in pending, length included, until all 14 bytes have arrived.
    while (pending.size() >= 4) {
      uint32_t announced;
      std::memcpy(&announced, pending.data(), 4);
      const size_t length = ntohl(announced);
      // This must come before the wait for the rest, or a broken length would let pending grow
      // towards 4 GB.
      if (length > kMaxFrame) Fail("a frame of " + std::to_string(length) + " bytes; aborting");
      if (pending.size() < 4 + length) return;
      Apply(pending.substr(4, length));
      pending.erase(0, 4 + length);
    }
  }

 private:
  void Apply(const std::string& frame) {
    std::string error;
    // Frames that will not be printed are applied as well, since later updates build on the scene
    // they leave.
    if (!scene_.Apply(frame, error)) {
      std::cerr << "vandrel-monitor: frame refused: " << error << std::endl;
      return;
    }
    // Refused frames are not counted. With every_ at 3, the first, fourth and seventh accepted
    // frames are printed.
    if (applied_++ % every_ != 0) return;
    // The environment goes out with the first printed line only. std::endl flushes, so a reader on
    // a pipe gets each line at once.
    std::cout << monitor::JsonLine(scene_, !printed_any_) << std::endl;
    printed_any_ = true;
  }

  monitor::Scene scene_;
  long every_;
  long applied_ = 0;
  bool printed_any_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  const Options options = ReadOptions(argc, argv);
  TCPSocket socket;
  std::string error;
  if (!socket.connect(static_cast<unsigned short>(options.port), options.host, error)) {
    Fail("cannot connect to " + options.host + ":" + std::to_string(options.port) + ": " + error);
  }
  FramePrinter printer(options.every);
  std::string from_server, from_input;
  bool input_open = true;
  char chunk[65536];
  for (;;) {
    pollfd fds[2] = {{socket.getFD(), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    // Once input has ended, only the socket is watched; standard input at its end would make poll
    // return immediately every time.
    if (::poll(fds, input_open ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      Fail(std::string("poll failed: ") + std::strerror(errno));
    }
    // Any event leads to recv, not just POLLIN, so that a hang-up or an error shows up as its
    // result.
    if (fds[0].revents != 0) {
      const long n = socket.recv(chunk, sizeof chunk);
      if (n == 0) {
        std::cerr << "vandrel-monitor: server closed the connection" << std::endl;
        return 0;
      }
      // An interrupted recv is no failure: neither branch runs and the next poll reports the data
      // again.
      if (n < 0 && errno != EINTR) Fail(std::string("connection lost: ") + std::strerror(errno));
      if (n > 0) {
        from_server.append(chunk, static_cast<size_t>(n));
        printer.Consume(from_server);
      }
    }
    if (input_open && fds[1].revents != 0) {
      const long n = ::read(STDIN_FILENO, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // End of input: no more commands, but the ground truth keeps coming.
        input_open = false;
        // Completes a last command that had no newline. If there was none, this only adds an empty
        // line, which is skipped.
        from_input += '\n';
      } else {
        from_input.append(chunk, static_cast<size_t>(n));
      }
      SendCommandLines(socket, from_input);
    }
  }
}
