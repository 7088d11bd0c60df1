// Runs a program, or a function in a forked copy of the test, as a child process with its output
// captured, for tests of the binaries and of the whole run loop.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

class ChildProcess {
 public:
  ChildProcess(const std::string& program, const std::vector<std::string>& args,
               const std::string& working_directory = ".") {
    Start([&] {
      if (::chdir(working_directory.c_str()) != 0) ::_exit(127);
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(program.c_str()));
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    });
  }
  // Runs `body` in a fork of this process; its result is the exit status. The fork ends through
  // exit(), so the sanitizers' checks at exit still run. Fork before starting any thread.
  explicit ChildProcess(const std::function<int()>& body) {
    Start([&] {
      const int status = body();
      std::cout.flush();
      std::exit(status);
    });
  }
  ~ChildProcess() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      int status;
      ::waitpid(pid_, &status, 0);
    }
    if (out_fd_ >= 0) ::close(out_fd_);
    if (err_fd_ >= 0) ::close(err_fd_);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  void Signal(int sig) { ::kill(pid_, sig); }

  // Waits for the exit, collecting the output; returns the exit status, or -1 on time-out
  // (the child is then killed) or when it died from a signal.
  int Wait(int timeout_ms = 10000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
      Drain(20);
      int status;
      rusage usage{};
      if (::wait4(pid_, &status, WNOHANG, &usage) == pid_) {
        exited_ = true;
        cpu_seconds_at_exit_ = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
        while (Drain(0)) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
    }
    return -1;
  }

  // Processor time (user and system) the running child has used so far, from /proc, in steps of
  // a clock tick; -1 if it cannot be read.
  double CpuSeconds() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return -1;
    // The fields after the command name, which is in parentheses and may hold spaces.
    const size_t name_end = line.rfind(')');
    if (name_end == std::string::npos) return -1;
    std::vector<std::string> fields;
    std::string field;
    for (size_t i = name_end + 2; i <= line.size(); ++i) {
      if (i == line.size() || line[i] == ' ') {
        fields.push_back(field);
        field.clear();
      } else {
        field += line[i];
      }
    }
    // utime and stime are fields 14 and 15 of the line, 12 and 13 after the name.
    if (fields.size() < 13) return -1;
    const double ticks = std::stod(fields[11]) + std::stod(fields[12]);
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
  }
  // The child's whole processor time, known once Wait has seen it exit.
  double cpu_seconds_at_exit() const { return cpu_seconds_at_exit_; }

  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }

 private:
  template <typename Launch>
  void Start(Launch launch) {
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) return;
    // Whatever the test has buffered must not be written a second time by the child.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::dup2(err[1], 2);
      ::close(out[0]);
      ::close(err[0]);
      launch();
    }
    ::close(out[1]);
    ::close(err[1]);
    out_fd_ = out[0];
    err_fd_ = err[0];
  }

  static double Seconds(const timeval& t) { return t.tv_sec + t.tv_usec * 1e-6; }

  // Reads what the pipes hold; true when something was read.
  bool Drain(int timeout_ms) {
    pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
    if (::poll(fds, 2, timeout_ms) <= 0) return false;
    bool read_some = false;
    char buffer[4096];
    for (int i = 0; i < 2; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
      const long n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) (i == 0 ? out_ : err_).append(buffer, static_cast<size_t>(n));
      read_some = read_some || n > 0;
    }
    return read_some;
  }

  pid_t pid_ = -1;
  int out_fd_ = -1, err_fd_ = -1;
  bool exited_ = false;
  double cpu_seconds_at_exit_ = -1;
  std::string out_, err_;
};
