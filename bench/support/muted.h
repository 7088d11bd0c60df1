// Quiets the agent while a benchmark runs.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

// Sends standard error (and, with `out`, standard output) to /dev/null while it lives: the
// agent's start-up lines and load reports, and the shot traces of its behaviours, would bury the
// table. Writing them still costs what it costs the player.
class Muted {
 public:
  explicit Muted(bool out = false) : out_(out) {
    Flush();
    const int devnull = ::open("/dev/null", O_WRONLY);
    saved_err_ = ::dup(2);
    ::dup2(devnull, 2);
    if (out_) {
      saved_out_ = ::dup(1);
      ::dup2(devnull, 1);
    }
    ::close(devnull);
  }
  ~Muted() {
    Flush();
    ::dup2(saved_err_, 2);
    ::close(saved_err_);
    if (out_) {
      ::dup2(saved_out_, 1);
      ::close(saved_out_);
    }
  }
  Muted(const Muted&) = delete;
  Muted& operator=(const Muted&) = delete;

 private:
  static void Flush() {
    std::fflush(stdout);
    std::fflush(stderr);
  }
  bool out_;
  int saved_err_ = -1, saved_out_ = -1;
};
