// The command line of vandrel-practice.
#pragma once

#include <string>

#include "practice/server.h"

namespace practice {

struct CommandLine {
  ServerOptions server;
  bool duration_given = false, kickoff_given = false;
  std::string scenario_path, trace_path, svg_path, replay_path;
  bool help = false;
};

extern const char* const kUsage;

// Reads "--name value" and "--name=value" options; false with a reason on a bad one.
bool parse_command_line(int argc, const char* const* argv, CommandLine& out, std::string& error);

}  // namespace practice
